#include "core/voice/loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>

namespace yd::voice {

namespace {

double fromDb(double db)
{
    return std::pow(10.0, db / 20.0);
}

double toDb(double linear)
{
    return linear > 0 ? 20.0 * std::log10(linear) : -1000.0;
}

struct StateDeleter
{
    void operator()(ebur128_state* state) const { ebur128_destroy(&state); }
};

// Lowers the level only around samples above `threshold`. The gain at each sample is the
// average, over a window of 2h+1 samples, of the smallest gain any sample within h of it
// needs; every such window covers the sample itself, so no sample stays above the threshold,
// and the gain moves in ramps of h samples rather than jumping.
void limit(std::vector<float>& x, double threshold, int rate)
{
    const auto n = static_cast<std::ptrdiff_t>(x.size());
    const std::ptrdiff_t h = std::max(1, rate / 200); // 5 ms
    std::vector<double> need(x.size());
    bool any = false;
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        const double a = std::fabs(double(x[size_t(i)]));
        need[size_t(i)] = a > threshold ? threshold / a : 1.0;
        any = any || a > threshold;
    }
    if (!any)
        return;
    // Sliding minimum over [i-h, i+h].
    std::vector<double> least(x.size());
    std::deque<std::ptrdiff_t> window;
    for (std::ptrdiff_t i = 0; i < n + h; ++i) {
        if (i < n) {
            while (!window.empty() && need[size_t(window.back())] >= need[size_t(i)])
                window.pop_back();
            window.push_back(i);
        }
        const std::ptrdiff_t centre = i - h;
        if (centre < 0)
            continue;
        while (window.front() < centre - h)
            window.pop_front();
        least[size_t(centre)] = need[size_t(window.front())];
    }
    // Moving average over the same span.
    std::vector<double> sum(x.size() + 1, 0.0);
    for (std::ptrdiff_t i = 0; i < n; ++i)
        sum[size_t(i + 1)] = sum[size_t(i)] + least[size_t(i)];
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        const std::ptrdiff_t from = std::max<std::ptrdiff_t>(0, i - h);
        const std::ptrdiff_t to = std::min(n, i + h + 1);
        const double gain = (sum[size_t(to)] - sum[size_t(from)]) / double(to - from);
        x[size_t(i)] = static_cast<float>(double(x[size_t(i)]) * gain);
    }
}

} // namespace

Loudness measureLoudness(std::span<const float> mono, int rate)
{
    Loudness result;
    if (rate <= 0 || mono.empty())
        return result;
    std::unique_ptr<ebur128_state, StateDeleter> state(
        ebur128_init(1, static_cast<unsigned long>(rate), EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK));
    if (!state)
        return result;
    ebur128_set_channel(state.get(), 0, EBUR128_DUAL_MONO);
    if (ebur128_add_frames_float(state.get(), mono.data(), mono.size()) != EBUR128_SUCCESS)
        return result;
    double lufs = 0;
    if (ebur128_loudness_global(state.get(), &lufs) == EBUR128_SUCCESS && std::isfinite(lufs))
        result.lufs = lufs;
    double peak = 0;
    if (ebur128_true_peak(state.get(), 0, &peak) == EBUR128_SUCCESS)
        result.truePeakDbtp = toDb(peak);
    for (const float s : mono)
        result.samplePeak = std::max(result.samplePeak, double(std::fabs(s)));
    return result;
}

std::vector<float> normalizeLoudness(std::span<const float> mono, int rate, double headroomDb)
{
    const Loudness before = measureLoudness(mono, rate);
    if (before.lufs < kSilentLufs)
        return {};
    const double ceiling = kTruePeakCeilingDbtp - headroomDb;
    double gainDb = kTargetLufs - before.lufs;
    // A gain moves the loudness and the true peak by itself alone: when that keeps the peak
    // under the ceiling, no limiting and no second measurement are needed.
    if (before.truePeakDbtp + gainDb <= ceiling - 0.05) {
        const double gain = fromDb(gainDb);
        std::vector<float> y(mono.begin(), mono.end());
        for (float& s : y)
            s = static_cast<float>(double(s) * gain);
        return y;
    }
    // Samples a little under the ceiling leave room for the peaks between them.
    double thresholdDb = ceiling - 0.3;
    std::vector<float> y;
    Loudness last;
    for (int round = 0; round < 8; ++round) {
        const double gain = fromDb(gainDb);
        y.assign(mono.begin(), mono.end());
        for (float& s : y)
            s = static_cast<float>(double(s) * gain);
        limit(y, fromDb(thresholdDb), rate);
        last = measureLoudness(y, rate);
        const bool peakOk = last.truePeakDbtp <= ceiling;
        const bool levelOk = std::fabs(last.lufs - kTargetLufs) <= 0.2;
        if (peakOk && levelOk)
            break;
        if (!peakOk)
            thresholdDb -= last.truePeakDbtp - ceiling + 0.05;
        if (!levelOk && last.lufs > -1000)
            gainDb += kTargetLufs - last.lufs;
    }
    // Should the rounds not have settled, the peak still wins over the level.
    if (last.truePeakDbtp > ceiling) {
        const double cut = fromDb(ceiling - last.truePeakDbtp);
        for (float& s : y)
            s = static_cast<float>(double(s) * cut);
    }
    return y;
}

} // namespace yd::voice
