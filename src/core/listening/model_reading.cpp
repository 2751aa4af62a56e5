#include "core/listening/model_reading.h"

#include "core/listening/sound_features.h"
#include "core/reader/audio_convert.h"
#include "core/reader/sound_file_reader.h"

#include <algorithm>
#include <cmath>

namespace yd::listening {

namespace {

// A pause this short is a closure inside a word, not a break between lines.
constexpr int kShortestLinePauseFrames = 8;

} // namespace

std::optional<MonoSound> readMonoSound(const QString& path, double maxSeconds)
{
    SoundFileReader reader(path);
    if (!reader.isOpen())
        return std::nullopt;
    MonoSound sound;
    sound.rate = reader.sampleRate();
    const auto limit = qint64(maxSeconds * sound.rate);
    std::vector<float> block;
    while (reader.read(block, 8192) > 0) {
        mixChannels(block, reader.channels(), 1, sound.samples);
        if (qint64(sound.samples.size()) > limit)
            return std::nullopt;
    }
    if (sound.samples.empty())
        return std::nullopt;
    return sound;
}

ModelReading ModelReading::fromLines(std::span<const MonoSound> lines, int firstLine)
{
    ModelReading model;
    int number = firstLine;
    for (const MonoSound& line : lines)
        model.add(number++, toFeatureRate(line.samples, line.rate));
    return model;
}

ModelReading ModelReading::fromPairs(std::span<const PairReading> pairs)
{
    ModelReading model;
    for (const PairReading& pair : pairs) {
        const std::vector<float> sound = toFeatureRate(pair.sound.samples, pair.sound.rate);
        const std::optional<qsizetype> cut = splitPair(pair);
        const int first = 2 * pair.pair - 1;
        if (!cut) {
            // No pause to cut at: the pair cannot stand for either line on its own.
            model.m_silent.append({first, first + 1});
            continue;
        }
        const auto at =
            std::min(sound.size(), size_t(double(*cut) * kFeatureRate / pair.sound.rate));
        model.add(first, std::span(sound).first(at));
        model.add(first + 1, std::span(sound).subspan(at));
    }
    return model;
}

void ModelReading::add(int number, std::span<const float> featureRateSound)
{
    const Spectrogram spectra = spectrogram(featureRateSound);
    const VoiceFrames voice = findVoice(spectra);
    const std::vector<int> kept = keptFrames(voice, true);
    if (voice.voicedCount == 0 || kept.empty()) {
        m_silent.append(number);
        return;
    }
    const std::vector<float> all = melBands(spectra, 1.0);
    Line line;
    line.number = number;
    line.frames = int(kept.size());
    line.bands.reserve(kept.size() * kMelBands);
    for (const int f : kept)
        line.bands.insert(line.bands.end(), all.begin() + ptrdiff_t(f) * kMelBands,
                          all.begin() + ptrdiff_t(f + 1) * kMelBands);
    line.voiceDb = voice.voiceDb;
    line.voicedSeconds = voice.voicedCount * kFrameSeconds;
    m_lines.push_back(std::move(line));
}

double ModelReading::voicedSeconds() const
{
    double seconds = 0;
    for (const Line& line : m_lines)
        seconds += line.voicedSeconds;
    return seconds;
}

std::optional<qsizetype> splitPair(const PairReading& pair)
{
    const std::vector<float> sound = toFeatureRate(pair.sound.samples, pair.sound.rate);
    const Spectrogram spectra = spectrogram(sound);
    const VoiceFrames voice = findVoice(spectra);
    int first = 0;
    int last = spectra.frames - 1;
    while (first <= last && !voice.voiced[size_t(first)])
        ++first;
    while (last >= first && !voice.voiced[size_t(last)])
        --last;
    if (first >= last)
        return std::nullopt;
    const double share =
        pair.firstSyllables > 0 && pair.secondSyllables > 0
            ? double(pair.firstSyllables) / (pair.firstSyllables + pair.secondSyllables)
            : 0.5;
    const double expected = first + share * (last - first);
    const double span = last - first;
    double bestScore = 0;
    int bestAt = -1;
    for (int f = first; f <= last;) {
        if (voice.voiced[size_t(f)]) {
            ++f;
            continue;
        }
        const int start = f;
        while (f <= last && !voice.voiced[size_t(f)])
            ++f;
        const int length = f - start;
        if (length < kShortestLinePauseFrames)
            continue;
        const double middle = start + length / 2.0;
        // Half the weight a third of the voice away from the expected place: the rhyme drawn
        // out and a reader's own pace move the line's end, but never by that much.
        const double offset = (middle - expected) / (span / 3);
        const double score = length / (1 + offset * offset);
        if (score > bestScore) {
            bestScore = score;
            bestAt = int(middle);
        }
    }
    if (bestAt < 0)
        return std::nullopt;
    // Back to the sound's own rate: the frame's centre.
    const double seconds = (double(bestAt) * kFrameHop + kFrameLength / 2.0) / kFeatureRate;
    return qsizetype(std::lround(seconds * pair.sound.rate));
}

} // namespace yd::listening
