#include "support/voice_takes.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace yd::test {

std::vector<float> spokenTake(const SpokenTake& take, int rate)
{
    const auto lead = size_t(take.leadSeconds * rate);
    const auto voice = size_t(take.voiceSeconds * rate);
    const auto tail = size_t(take.tailSeconds * rate);
    std::vector<float> samples(lead + voice + tail);
    QRandomGenerator noise(7);
    const double hiss = 0.000316; // -70 dBFS
    for (size_t i = 0; i < samples.size(); ++i) {
        double x = hiss * (noise.generateDouble() * 2 - 1) * std::numbers::sqrt3;
        if (i >= lead && i < lead + voice) {
            const double t = double(i - lead) / rate;
            // Syllables: four a second, each rising from nothing and falling back.
            const double envelope = std::pow(std::sin(std::numbers::pi * 4 * t), 2);
            x += take.peak * envelope * std::sin(2 * std::numbers::pi * take.hz * t);
        }
        samples[i] = static_cast<float>(x + take.offset);
    }
    return samples;
}

PracticeTake practiceTakeOf(const std::vector<float>& mono, int rate)
{
    PracticeTake take;
    take.format = {2, 16, rate, 1, 2 * rate};
    take.pcm.resize(qsizetype(mono.size()) * 2);
    for (size_t i = 0; i < mono.size(); ++i) {
        const auto v = static_cast<qint16>(
            std::clamp(std::lround(double(mono[i]) * 32768.0), -32768L, 32767L));
        std::memcpy(take.pcm.data() + i * 2, &v, 2);
    }
    return take;
}

double firstSoundMs(const std::vector<float>& mono, int rate, float level)
{
    const auto first =
        std::find_if(mono.begin(), mono.end(), [level](float s) { return std::fabs(s) >= level; });
    return first == mono.end() ? -1 : double(first - mono.begin()) * 1000.0 / rate;
}

} // namespace yd::test
