#pragma once

#include <QString>

#include <variant>

namespace yd {

// A field of a quoted record: text is written in double quotes, a number bare.
using RecordField = std::variant<QString, qint64>;

// Fields joined by ASCII commas, ended by CR LF.
QString quotedRecord(std::initializer_list<RecordField> fields);

// The text unchanged, ended by CR LF.
QString plainLine(const QString& text);

// A number as a print statement writes it: a sign place (blank for positive), the digits, a
// trailing blank, CR LF. So 2 gives " 2 " CR LF and -2 gives "-2 " CR LF.
QString printNumberLine(qint64 value);

// Without leading and trailing blanks (U+0020 only; tabs and other spaces stay).
QString trimBlanks(QStringView text);

} // namespace yd
