#pragma once

#include <QString>

#include <algorithm>
#include <chrono>
#include <vector>

namespace yd::bench {

// A monotonic clock reading, for the gaps the benchmarks report.
inline qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Milliseconds as bench/run prints them: the median first, then the spread and the count.
inline QString figures(std::vector<double> values)
{
    if (values.empty())
        return QStringLiteral("n/a");
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return QStringLiteral("%1 ms (min %2, max %3, n=%4)")
        .arg(median, 0, 'f', 1)
        .arg(values.front(), 0, 'f', 1)
        .arg(values.back(), 0, 'f', 1)
        .arg(n);
}

} // namespace yd::bench
