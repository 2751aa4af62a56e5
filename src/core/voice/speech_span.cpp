#include "core/voice/speech_span.h"

#include <algorithm>
#include <cmath>

namespace yd::voice {

double speechThreshold(double floorRms)
{
    return std::max(kMinSpeechRms, std::min(floorRms, kHighestFloorRms) * kSpeechOverFloor);
}

SpeechSpan findSpeech(std::span<const float> mono, int rate)
{
    SpeechSpan span;
    const auto window = static_cast<qsizetype>(std::max(1, rate * kSpeechWindowMs / 1000));
    const auto count = static_cast<qsizetype>(mono.size());
    double floor = kHighestFloorRms;
    for (qsizetype at = 0; at + window <= count; at += window) {
        double sum = 0;
        for (qsizetype i = at; i < at + window; ++i)
            sum += double(mono[size_t(i)]) * double(mono[size_t(i)]);
        const double rms = std::sqrt(sum / double(window));
        span.windowRms.push_back(rms);
        floor = std::min(floor, rms);
    }
    span.floorRms = floor;
    span.thresholdRms = speechThreshold(floor);
    for (size_t w = 0; w < span.windowRms.size(); ++w) {
        if (span.windowRms[w] < span.thresholdRms)
            continue;
        const qsizetype at = qsizetype(w) * window;
        if (span.first < 0)
            span.first = at;
        span.end = at + window;
    }
    return span;
}

bool SpeechGate::isSpeech(double windowRms)
{
    m_floor = std::min(m_floor, windowRms);
    return windowRms >= speechThreshold(m_floor);
}

} // namespace yd::voice
