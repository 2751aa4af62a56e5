#pragma once

#include <QString>
#include <QStringView>

#include <limits>
#include <optional>

namespace yd {

// Numbers as the data files and the settings store hold them: the text around them may carry
// blanks, and anything else in the text makes it no number.

// A whole number: an optional sign and decimal digits.
std::optional<qint64> parseWholeNumber(QStringView text);

// A whole number that must also fit the given type.
template <typename Int> std::optional<Int> parseWholeNumberAs(QStringView text)
{
    const std::optional<qint64> value = parseWholeNumber(text);
    if (!value || *value < std::numeric_limits<Int>::min() ||
        *value > std::numeric_limits<Int>::max())
        return std::nullopt;
    return static_cast<Int>(*value);
}

// A finite decimal number, a fraction allowed ("1000", "12.5").
std::optional<double> parseDecimalNumber(QStringView text);

} // namespace yd
