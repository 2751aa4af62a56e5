#include "take_sounds.h"

#include "companion.h"
#include "verse_check.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <SoundTouch.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>

namespace yd::bench {

std::optional<MonoSound> speak(const QString& ssml, const QStringList& voiceArguments)
{
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return std::nullopt;
    const QString wav = scratch.filePath(QStringLiteral("line.wav"));
    QProcess espeak;
    espeak.start(QStringLiteral("espeak-ng"),
                 voiceArguments + QStringList{QStringLiteral("-m"), QStringLiteral("--stdin"),
                                              QStringLiteral("-w"), wav});
    if (!espeak.waitForStarted(10'000))
        return std::nullopt;
    espeak.write(ssml.toUtf8());
    espeak.closeWriteChannel();
    if (!espeak.waitForFinished(60'000) || espeak.exitCode() != 0) {
        qWarning("espeak-ng: %s %s", qPrintable(espeak.errorString()),
                 espeak.readAllStandardError().constData());
        return std::nullopt;
    }
    auto sound = listening::readMonoSound(wav);
    if (!sound)
        qWarning("espeak-ng's sound unreadable");
    return sound;
}

MonoSound shiftVoice(const MonoSound& sound, double ratio)
{
    if (std::abs(ratio - 1.0) < 1e-3)
        return sound;
    soundtouch::SoundTouch touch;
    touch.setSampleRate(uint(sound.rate));
    touch.setChannels(1);
    touch.setPitch(ratio);
    touch.setSetting(SETTING_SEQUENCE_MS, 40);
    touch.setSetting(SETTING_SEEKWINDOW_MS, 15);
    touch.setSetting(SETTING_OVERLAP_MS, 8);
    touch.putSamples(sound.samples.data(), uint(sound.samples.size()));
    touch.flush();
    MonoSound out;
    out.rate = sound.rate;
    out.samples.resize(touch.numSamples());
    out.samples.resize(touch.receiveSamples(out.samples.data(), uint(out.samples.size())));
    return out;
}

bool writeSound(const QString& path, const MonoSound& sound)
{
    SF_INFO info{};
    info.samplerate = sound.rate;
    info.channels = 1;
    info.format = path.endsWith(u".flac") ? (SF_FORMAT_FLAC | SF_FORMAT_PCM_16)
                                          : (SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    // Clipping as a sound card would, rather than wrapping around.
    std::vector<float> clipped(sound.samples.size());
    for (size_t i = 0; i < clipped.size(); ++i)
        clipped[i] = std::clamp(sound.samples[i], -1.0f, 1.0f);
    const sf_count_t written = sf_writef_float(file, clipped.data(), sf_count_t(clipped.size()));
    sf_close(file);
    return written == sf_count_t(clipped.size());
}

std::optional<MonoSound> soxEffects(const MonoSound& sound, const QStringList& effects)
{
    if (effects.isEmpty())
        return sound;
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return std::nullopt;
    const QString in = scratch.filePath(QStringLiteral("in.wav"));
    const QString out = scratch.filePath(QStringLiteral("out.wav"));
    // Float, so that nothing clips between the effects.
    SF_INFO info{};
    info.samplerate = sound.rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(QFile::encodeName(in).constData(), SFM_WRITE, &info);
    if (!file)
        return std::nullopt;
    sf_writef_float(file, sound.samples.data(), sf_count_t(sound.samples.size()));
    sf_close(file);
    QProcess sox;
    sox.start(QStringLiteral("sox"),
              QStringList{in, QStringLiteral("-e"), QStringLiteral("floating-point"), out} +
                  effects);
    if (!sox.waitForFinished(120'000) || sox.exitCode() != 0)
        return std::nullopt;
    return listening::readMonoSound(out, 600);
}

double speechPower(std::span<const float> sound, int rate)
{
    const size_t window = size_t(rate / 50);
    std::vector<double> powers;
    for (size_t at = 0; at + window <= sound.size(); at += window) {
        double sum = 0;
        for (size_t i = at; i < at + window; ++i)
            sum += double(sound[i]) * sound[i];
        powers.push_back(sum / double(window));
    }
    if (powers.empty())
        return 0;
    const double loudest = *std::max_element(powers.begin(), powers.end());
    double sum = 0;
    int count = 0;
    for (const double p : powers) {
        if (p >= loudest * 1e-4) {
            sum += p;
            ++count;
        }
    }
    return count > 0 ? sum / count : 0;
}

std::vector<float> whiteNoise(size_t count, std::mt19937& random)
{
    std::normal_distribution<float> normal(0.0f, 1.0f);
    std::vector<float> noise(count);
    for (float& n : noise)
        n = normal(random);
    return noise;
}

std::vector<float> pinkNoise(size_t count, std::mt19937& random)
{
    // Paul Kellet's filter over white noise: within 0.05 dB of -3 dB per octave above 10 Hz.
    std::normal_distribution<float> normal(0.0f, 1.0f);
    std::vector<float> noise(count);
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    for (float& n : noise) {
        const double white = normal(random);
        b0 = 0.99886 * b0 + white * 0.0555179;
        b1 = 0.99332 * b1 + white * 0.0750759;
        b2 = 0.96900 * b2 + white * 0.1538520;
        b3 = 0.86650 * b3 + white * 0.3104856;
        b4 = 0.55000 * b4 + white * 0.5329522;
        b5 = -0.7616 * b5 - white * 0.0168980;
        n = float(b0 + b1 + b2 + b3 + b4 + b5 + b6 + white * 0.5362);
        b6 = white * 0.115926;
    }
    return noise;
}

std::vector<Piece> loadPieces(const QString& sourceFolder, QString* error)
{
    std::vector<Piece> pieces;
    for (const int volume : {1, 2}) {
        const QString name = data::volumeName(volume);
        const QString versePath =
            QDir(sourceFolder).filePath(QStringLiteral("verse/") + name + u".txt");
        const std::optional<QString> verseText = data::readSourceFile(versePath, error);
        if (!verseText)
            return {};
        const data::VolumeCheck verse = data::checkVolumeText(*verseText, name);
        const std::optional<QString> pinyinText =
            data::readSourceFile(data::companionPath(versePath), error);
        if (!verse.ok() || !pinyinText) {
            if (error && !verse.ok())
                *error = verse.problems.join(u'\n');
            return {};
        }
        const data::CompanionCheck pinyin = data::checkCompanion(verse.pieces, *pinyinText, name);
        if (!pinyin.ok()) {
            if (error)
                *error = pinyin.problems.join(u'\n');
            return {};
        }
        for (qsizetype p = 0; p < verse.pieces.size(); ++p)
            pieces.push_back({volume, int(p + 1), verse.pieces.at(p), pinyin.pieces.at(p)});
    }
    return pieces;
}

QString lineSpeech(const Piece& piece, int field)
{
    // The narration's own text maker, handed a pair whose other line is empty.
    QStringList verse = piece.verse;
    QStringList pinyin = piece.pinyin;
    if (field == 1) {
        verse[2] = verse[1];
        pinyin[2] = pinyin[1];
        field = 2;
    }
    const int pair = field / 2;
    const int other = field % 2 == 0 ? field + 1 : field - 1;
    verse[other].clear();
    pinyin[other].clear();
    return data::narrationSpeech(verse, pinyin, pair);
}

int syllableCount(const QString& verseLine)
{
    int count = 0;
    for (const char32_t c : verseLine.toUcs4())
        if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) ||
            (c >= 0x20000 && c <= 0x2A6DF))
            ++count;
    return count;
}

} // namespace yd::bench
