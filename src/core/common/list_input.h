#pragma once

#include <QString>

#include <optional>

namespace yd {

// One field of a data file as the list-input rule reads it.
struct ListField
{
    QString text;
    bool quoted = false;
};

// Reads fields one after another: a field ends at a line end or an ASCII comma, blanks and tabs
// before it are skipped, and a field that starts with a double quote runs to the next double
// quote (quotes dropped, commas and line ends inside kept).
class ListInput
{
public:
    explicit ListInput(QString text);

    // True once no further field can be read; trailing blanks and line ends do not count as one.
    bool atEnd() const;

    // The next field, or nothing at the end of the text.
    std::optional<ListField> nextField();

    // The next field read as a whole number; nothing at the end or when the field is no number.
    // A field that is no number is consumed all the same, so the reader stays in step.
    std::optional<qint64> nextNumber();

private:
    void skipBlanks();
    void skipDelimiter();

    QString m_text;
    qsizetype m_pos = 0;
};

} // namespace yd
