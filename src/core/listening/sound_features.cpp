#include "core/listening/sound_features.h"

#include "core/reader/audio_convert.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>

namespace yd::listening {

namespace {

constexpr double kPreEmphasis = 0.97;
// Frames this far below a full-scale sine count as silence whatever else is heard: digital
// silence would otherwise give minus infinity.
constexpr double kLevelFloorDb = -100;
// A voiced frame stands this far above the background at least, and a third of the way from it
// to the loud end of the sound: near the background in a noisy take, far above it in a quiet one.
constexpr double kVoiceOverFloorDb = 6;
constexpr double kVoiceShareOfRange = 0.35;

// An iterative radix-2 transform of kFftSize points, its twiddles computed once.
class Fft
{
public:
    Fft()
    {
        for (int i = 0; i < kFftSize / 2; ++i)
            m_twiddle[size_t(i)] = std::polar(1.0f, float(-2 * std::numbers::pi * i / kFftSize));
        for (int i = 0; i < kFftSize; ++i) {
            int reversed = 0;
            for (int bit = 1, r = kFftSize >> 1; bit < kFftSize; bit <<= 1, r >>= 1)
                if (i & bit)
                    reversed |= r;
            m_reversed[size_t(i)] = reversed;
        }
    }

    void transform(std::array<std::complex<float>, kFftSize>& x) const
    {
        for (int i = 0; i < kFftSize; ++i)
            if (i < m_reversed[size_t(i)])
                std::swap(x[size_t(i)], x[size_t(m_reversed[size_t(i)])]);
        for (int half = 1; half < kFftSize; half <<= 1) {
            const int step = kFftSize / (2 * half);
            for (int start = 0; start < kFftSize; start += 2 * half) {
                for (int k = 0; k < half; ++k) {
                    const std::complex<float> t =
                        m_twiddle[size_t(k * step)] * x[size_t(start + k + half)];
                    x[size_t(start + k + half)] = x[size_t(start + k)] - t;
                    x[size_t(start + k)] += t;
                }
            }
        }
    }

private:
    std::array<std::complex<float>, kFftSize / 2> m_twiddle;
    std::array<int, kFftSize> m_reversed;
};

double hzToMel(double hz)
{
    return 2595.0 * std::log10(1.0 + hz / 700.0);
}

double melToHz(double mel)
{
    return 700.0 * (std::pow(10.0, mel / 2595.0) - 1.0);
}

// One triangular band over the spectrum's bins: its first bin and its weights from there.
struct Band
{
    int first = 0;
    std::vector<float> weights;
};

std::vector<Band> melBank(double warp)
{
    std::array<double, kMelBands + 2> edges{};
    const double low = hzToMel(kBankLowHz);
    const double high = hzToMel(kBankHighHz);
    for (int i = 0; i < kMelBands + 2; ++i)
        edges[size_t(i)] = melToHz(low + (high - low) * i / (kMelBands + 1)) * warp;
    const double binHz = double(kFeatureRate) / kFftSize;
    std::vector<Band> bank(kMelBands);
    for (int b = 0; b < kMelBands; ++b) {
        const double left = edges[size_t(b)];
        const double centre = edges[size_t(b) + 1];
        const double right = edges[size_t(b) + 2];
        Band& band = bank[size_t(b)];
        band.first = std::max(0, int(std::ceil(left / binHz)));
        const int last = std::min(kSpectrumBins - 1, int(std::floor(right / binHz)));
        for (int bin = band.first; bin <= last; ++bin) {
            const double hz = bin * binHz;
            const double w =
                hz <= centre ? (hz - left) / (centre - left) : (right - hz) / (right - centre);
            band.weights.push_back(float(std::max(0.0, w)));
        }
        // A band narrower than a bin (the lowest ones, at a small warp) still hears its bin.
        if (band.weights.empty()) {
            band.first = std::min(kSpectrumBins - 1, int(std::lround(centre / binHz)));
            band.weights.push_back(1.0f);
        }
        // Wider bands gather more bins; each band is weighed as if it were as wide as the
        // model's, so a warp changes which sound a band hears and not how loud it is.
        float sum = 0;
        for (const float w : band.weights)
            sum += w;
        for (float& w : band.weights)
            w /= sum;
    }
    return bank;
}

} // namespace

std::vector<float> toFeatureRate(std::span<const float> mono, int rate)
{
    std::vector<float> out;
    if (rate <= 0 || mono.empty())
        return out;
    if (rate == kFeatureRate)
        return {mono.begin(), mono.end()};
    Resampler resampler(rate, kFeatureRate, 1);
    out.reserve(size_t(double(mono.size()) * kFeatureRate / rate) + 64);
    resampler.push(mono, out);
    resampler.finish(out);
    return out;
}

Spectrogram spectrogram(std::span<const float> sound)
{
    static const Fft fft;
    static const std::vector<float> window = [] {
        std::vector<float> w(kFrameLength);
        for (int i = 0; i < kFrameLength; ++i)
            w[size_t(i)] =
                float(0.54 - 0.46 * std::cos(2 * std::numbers::pi * i / (kFrameLength - 1)));
        return w;
    }();
    // A full-scale sine through the window, so that levels read as dBFS.
    static const double fullScale = [] {
        double sum = 0;
        for (const float w : window)
            sum += double(w) * w;
        return sum / 2;
    }();

    Spectrogram spectra;
    const auto count = ptrdiff_t(sound.size());
    if (count < kFrameLength)
        return spectra;
    spectra.frames = int((count - kFrameLength) / kFrameHop + 1);
    spectra.power.resize(size_t(spectra.frames) * kSpectrumBins);
    spectra.levelDb.resize(size_t(spectra.frames));
    std::array<std::complex<float>, kFftSize> x;
    for (int f = 0; f < spectra.frames; ++f) {
        const ptrdiff_t at = ptrdiff_t(f) * kFrameHop;
        float previous = at > 0 ? sound[size_t(at - 1)] : sound[size_t(at)];
        // The frame's own mean goes first, so an offset never leaks through the window.
        double mean = 0;
        for (int i = 0; i < kFrameLength; ++i)
            mean += sound[size_t(at + i)];
        mean /= kFrameLength;
        // The level is the sound's as heard, before the pre-emphasis lifts the hiss.
        double heard = 0;
        for (int i = 0; i < kFftSize; ++i) {
            if (i < kFrameLength) {
                const float s = sound[size_t(at + i)];
                const double plain = (s - mean) * window[size_t(i)];
                heard += plain * plain;
                const float emphasised =
                    float(s - kPreEmphasis * previous - (1 - kPreEmphasis) * mean);
                previous = s;
                x[size_t(i)] = {emphasised * window[size_t(i)], 0.0f};
            } else {
                x[size_t(i)] = {0.0f, 0.0f};
            }
        }
        fft.transform(x);
        float* row = spectra.power.data() + size_t(f) * kSpectrumBins;
        for (int bin = 0; bin < kSpectrumBins; ++bin)
            row[bin] = std::norm(x[size_t(bin)]);
        spectra.levelDb[size_t(f)] =
            std::max(kLevelFloorDb, 10 * std::log10(heard / fullScale + 1e-12));
    }
    return spectra;
}

std::vector<float> melBands(const Spectrogram& spectra, double warp)
{
    const std::vector<Band> bank = melBank(warp);
    std::vector<float> bands(size_t(spectra.frames) * kMelBands);
    for (int f = 0; f < spectra.frames; ++f) {
        const float* row = spectra.power.data() + size_t(f) * kSpectrumBins;
        for (int b = 0; b < kMelBands; ++b) {
            const Band& band = bank[size_t(b)];
            float sum = 0;
            for (size_t i = 0; i < band.weights.size(); ++i)
                sum += band.weights[i] * row[size_t(band.first) + i];
            bands[size_t(f) * kMelBands + size_t(b)] = sum;
        }
    }
    return bands;
}

VoiceFrames findVoice(const Spectrogram& spectra)
{
    VoiceFrames voice;
    voice.voiced.assign(size_t(spectra.frames), false);
    if (spectra.frames == 0)
        return voice;
    std::vector<float> sorted = spectra.levelDb;
    std::sort(sorted.begin(), sorted.end());
    const auto at = [&sorted](double share) {
        return double(sorted[std::min(sorted.size() - 1, size_t(share * double(sorted.size())))]);
    };
    voice.floorDb = at(0.1);
    const double loud = at(0.95);
    const double threshold =
        voice.floorDb + std::max(kVoiceOverFloorDb, kVoiceShareOfRange * (loud - voice.floorDb));
    const double quietest = at(0.2);
    std::vector<float> voicedLevels;
    double voicedPower = 0;
    double backgroundPower = 0;
    int background = 0;
    for (int f = 0; f < spectra.frames; ++f) {
        const double level = spectra.levelDb[size_t(f)];
        if (level >= threshold) {
            voice.voiced[size_t(f)] = true;
            voicedLevels.push_back(float(level));
            voicedPower += std::pow(10.0, level / 10);
        } else if (level <= quietest) {
            backgroundPower += std::pow(10.0, level / 10);
            ++background;
        }
    }
    voice.voicedCount = int(voicedLevels.size());
    if (!voicedLevels.empty()) {
        std::nth_element(voicedLevels.begin(),
                         voicedLevels.begin() + ptrdiff_t(voicedLevels.size() / 2),
                         voicedLevels.end());
        voice.voiceDb = voicedLevels[voicedLevels.size() / 2];
        voicedPower /= double(voicedLevels.size());
        backgroundPower =
            background > 0 ? backgroundPower / background : std::pow(10.0, kLevelFloorDb / 10);
        voice.snrDb =
            10 * std::log10(std::max(voicedPower - backgroundPower, backgroundPower * 1e-3) /
                            backgroundPower);
    }
    return voice;
}

std::vector<int> keptFrames(const VoiceFrames& voice, bool trim)
{
    std::vector<int> kept;
    const int count = int(voice.voiced.size());
    int first = 0;
    int end = count;
    if (trim) {
        while (first < count && !voice.voiced[size_t(first)])
            ++first;
        while (end > first && !voice.voiced[size_t(end - 1)])
            --end;
    }
    int pause = 0;
    for (int f = first; f < end; ++f) {
        if (voice.voiced[size_t(f)]) {
            pause = 0;
            kept.push_back(f);
        } else if (++pause <= kKeptPauseFrames) {
            kept.push_back(f);
        }
    }
    return kept;
}

} // namespace yd::listening
