#include "core/common/records.h"

namespace yd {

QString quotedRecord(std::initializer_list<RecordField> fields)
{
    QString out;
    bool first = true;
    for (const RecordField& field : fields) {
        if (!first)
            out += u',';
        first = false;
        if (const QString* text = std::get_if<QString>(&field))
            out += u'"' + *text + u'"';
        else
            out += QString::number(std::get<qint64>(field));
    }
    out += u"\r\n";
    return out;
}

QString plainLine(const QString& text)
{
    return text + u"\r\n";
}

QString printNumberLine(qint64 value)
{
    const QString digits = QString::number(value);
    return (value < 0 ? digits : u' ' + digits) + u" \r\n";
}

QString trimBlanks(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start) == u' ')
        ++start;
    while (end > start && text.at(end - 1) == u' ')
        --end;
    return text.mid(start, end - start).toString();
}

} // namespace yd
