// Makes the reader's cue sounds at build time: short, soft chimes of sine tones with smooth
// edges, levelled below the narration. Nothing is copied from anywhere; each run writes the same
// bytes.
//
//   yd-cue-synth OUTPUT_FOLDER

#include "core/recorder/wave_file.h"
#include "core/voice/loudness.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QtEndian>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

namespace {

constexpr int kRate = 48000;
// The narration stands at -16 LUFS; a cue is a nudge, well under a voice.
constexpr double kCueLufs = -22.0;

struct Note
{
    double hertz;
    double seconds;
};

// Each note a sine with a little of its octave, a 10 ms rise and an exponential fall, so it
// sounds like a soft bell rather than a beep; notes overlap a little.
std::vector<float> chime(const std::vector<Note>& notes)
{
    double total = 0;
    for (const Note& n : notes)
        total += n.seconds;
    std::vector<float> sound(size_t((total + 0.4) * kRate), 0.0f);
    size_t start = 0;
    for (const Note& n : notes) {
        const size_t length = size_t((n.seconds + 0.35) * kRate);
        for (size_t i = 0; i < length && start + i < sound.size(); ++i) {
            const double t = double(i) / kRate;
            const double rise = std::min(1.0, t / 0.010);
            const double fall = std::exp(-t / (n.seconds * 0.9));
            const double phase = 2 * std::numbers::pi * n.hertz * t;
            sound[start + i] += float(rise * fall * (std::sin(phase) + 0.25 * std::sin(2 * phase)));
        }
        start += size_t(n.seconds * kRate);
    }
    // A clean end: the last 20 ms fade to nothing.
    const size_t fade = kRate / 50;
    for (size_t i = 0; i < fade; ++i)
        sound[sound.size() - 1 - i] *= float(double(i) / double(fade));
    return sound;
}

// Loudness of a sound too short for a 400 ms measurement: measured as it would be heard looped.
double loudnessOf(const std::vector<float>& sound)
{
    std::vector<float> looped;
    while (looped.size() < size_t(2 * kRate))
        looped.insert(looped.end(), sound.begin(), sound.end());
    return yd::voice::measureLoudness(looped, kRate).lufs;
}

bool write(const QString& path, std::vector<float> sound)
{
    const double gain = std::pow(10.0, (kCueLufs - loudnessOf(sound)) / 20.0);
    QByteArray pcm(qsizetype(sound.size() * 2), Qt::Uninitialized);
    for (size_t i = 0; i < sound.size(); ++i) {
        const double v = std::clamp(double(sound[i]) * gain, -1.0, 1.0);
        qToLittleEndian<qint16>(qint16(std::lround(v * 32767)), pcm.data() + 2 * i);
    }
    yd::WaveFormat format;
    format.channels = 1;
    format.bitsPerSample = 16;
    format.samplesPerSec = kRate;
    format.alignment = 2;
    format.bytesPerSec = kRate * 2;
    return bool(yd::writeWaveFile(path, format, pcm));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: yd-cue-synth OUTPUT_FOLDER\n", stderr);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    // Your turn: two notes going up, a question. The end: three notes coming down to rest.
    // 背会: a bright arpeggio up to the octave.
    const bool ok =
        write(folder + QStringLiteral("/turn.wav"), chime({{659.3, 0.12}, {880.0, 0.2}})) &&
        write(folder + QStringLiteral("/end.wav"),
              chime({{784.0, 0.13}, {659.3, 0.13}, {523.3, 0.25}})) &&
        write(folder + QStringLiteral("/celebrate.wav"),
              chime({{523.3, 0.09}, {659.3, 0.09}, {784.0, 0.09}, {1046.5, 0.35}}));
    if (!ok) {
        std::fputs("yd-cue-synth: could not write the cues\n", stderr);
        return 1;
    }
    return 0;
}
