#include "core/common/numbers.h"

#include <cmath>

namespace yd {

std::optional<qint64> parseWholeNumber(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    // More digits than a 64-bit number holds is no number of ours.
    if (trimmed.isEmpty() || trimmed.size() > 19)
        return std::nullopt;
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<double> parseDecimalNumber(QStringView text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace yd
