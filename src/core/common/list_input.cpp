#include "core/common/list_input.h"

#include "core/common/numbers.h"

#include <utility>

namespace yd {

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool isLineEnd(QChar c)
{
    return c == u'\r' || c == u'\n';
}

} // namespace

ListInput::ListInput(QString text) : m_text(std::move(text)) {}

bool ListInput::atEnd() const
{
    for (qsizetype i = m_pos; i < m_text.size(); ++i) {
        const QChar c = m_text.at(i);
        if (!isBlank(c) && !isLineEnd(c))
            return false;
    }
    return true;
}

void ListInput::skipBlanks()
{
    while (m_pos < m_text.size() && isBlank(m_text.at(m_pos)))
        ++m_pos;
}

void ListInput::skipDelimiter()
{
    // Trailing blanks, then one comma or one line end (CR LF, LF or CR).
    skipBlanks();
    if (m_pos >= m_text.size())
        return;
    const QChar c = m_text.at(m_pos);
    if (c == u',') {
        ++m_pos;
    } else if (c == u'\r') {
        ++m_pos;
        if (m_pos < m_text.size() && m_text.at(m_pos) == u'\n')
            ++m_pos;
    } else if (c == u'\n') {
        ++m_pos;
    }
}

std::optional<ListField> ListInput::nextField()
{
    if (atEnd())
        return std::nullopt;
    skipBlanks();
    ListField field;
    if (m_pos < m_text.size() && m_text.at(m_pos) == u'"') {
        field.quoted = true;
        const qsizetype close = m_text.indexOf(u'"', m_pos + 1);
        const qsizetype end = close < 0 ? m_text.size() : close;
        field.text = m_text.mid(m_pos + 1, end - m_pos - 1);
        m_pos = close < 0 ? m_text.size() : close + 1;
        // Whatever stands between the closing quote and the delimiter is dropped.
        while (m_pos < m_text.size() && m_text.at(m_pos) != u',' && !isLineEnd(m_text.at(m_pos)))
            ++m_pos;
    } else {
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && m_text.at(m_pos) != u',' && !isLineEnd(m_text.at(m_pos)))
            ++m_pos;
        qsizetype end = m_pos;
        while (end > start && isBlank(m_text.at(end - 1)))
            --end;
        field.text = m_text.mid(start, end - start);
    }
    skipDelimiter();
    return field;
}

std::optional<qint64> ListInput::nextNumber()
{
    const std::optional<ListField> field = nextField();
    if (!field)
        return std::nullopt;
    return parseWholeNumber(field->text);
}

} // namespace yd
