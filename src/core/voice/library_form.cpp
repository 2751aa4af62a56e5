#include "core/voice/library_form.h"

#include "core/common/sound_io.h"
#include "core/reader/audio_convert.h"
#include "core/voice/loudness.h"
#include "core/voice/speech_span.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace yd::voice {

namespace {

constexpr int kEncodeAttempts = 3;
// Where the search for a voice's first and last sound starts, beyond the windows found loud:
// a soft onset ("s", "f") or the fall of a syllable lies under the window threshold.
constexpr int kOnsetSearchMs = 50;
constexpr int kOffsetSearchMs = 120;
constexpr int kFadeOutMs = 10;
// The high-pass that takes out what the mean leaves of a drifting offset.
constexpr double kDcCutoffHz = 10.0;

DecodeResult decodeOpen(SNDFILE* file, const SF_INFO& info, double maxSeconds)
{
    DecodeResult result;
    if (info.samplerate < 1000 || info.samplerate > 768'000 || info.channels < 1 ||
        info.channels > 8) {
        sf_close(file);
        result.failure = DecodeFailure::Unreadable;
        result.reason = QStringLiteral("implausible sound format (%1 Hz, %2 channels)")
                            .arg(info.samplerate)
                            .arg(info.channels);
        return result;
    }
    DecodedSound sound;
    sound.rate = info.samplerate;
    sound.channels = info.channels;
    const auto limit = static_cast<sf_count_t>(maxSeconds * info.samplerate) + 1;
    constexpr sf_count_t kBlock = 4096;
    std::vector<float> block(size_t(kBlock) * size_t(info.channels));
    sf_count_t frames = 0;
    for (;;) {
        const sf_count_t read = sf_readf_float(file, block.data(), kBlock);
        if (read <= 0)
            break;
        frames += read;
        if (frames > limit)
            break;
        sound.samples.insert(sound.samples.end(), block.begin(),
                             block.begin() + read * info.channels);
    }
    sf_close(file);
    if (frames > limit) {
        result.failure = DecodeFailure::TooLong;
        result.reason = QStringLiteral("longer than %1 s").arg(maxSeconds);
        return result;
    }
    if (sound.samples.empty()) {
        result.failure = DecodeFailure::Unreadable;
        result.reason = QStringLiteral("holds no sound");
        return result;
    }
    result.sound = std::move(sound);
    return result;
}

// The file name extensions of the formats the decoder reads, as libsndfile lists them, with
// the other names those formats go by.
const QSet<QString>& knownExtensions()
{
    static const QSet<QString> known = [] {
        QSet<QString> set = {QStringLiteral("mp3"),  QStringLiteral("mp2"), QStringLiteral("ogg"),
                             QStringLiteral("opus"), QStringLiteral("aif"), QStringLiteral("wave")};
        int count = 0;
        sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
        for (int i = 0; i < count; ++i) {
            SF_FORMAT_INFO info{};
            info.format = i;
            if (sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof info) == 0 &&
                info.extension)
                set.insert(QString::fromLatin1(info.extension));
        }
        return set;
    }();
    return known;
}

// Why a sound could not be opened: a format the decoder does not know at all, or a file of a
// known format that is damaged.
DecodeResult openFailure(const QString& extension)
{
    DecodeResult result;
    const QString said = QString::fromLocal8Bit(sf_strerror(nullptr));
    if (!extension.isEmpty() && !knownExtensions().contains(extension.toLower())) {
        result.failure = DecodeFailure::Unsupported;
        result.reason = QStringLiteral(".%1 is not a format this tool reads (wav, flac, ogg, "
                                       "mp3, aiff and the other formats of libsndfile)")
                            .arg(extension);
    } else {
        result.failure = DecodeFailure::Unreadable;
        result.reason = said;
    }
    return result;
}

void removeOffset(std::vector<float>& x, int rate)
{
    if (x.empty())
        return;
    double sum = 0;
    for (const float s : x)
        sum += s;
    const double mean = sum / double(x.size());
    // A one-pole high-pass from the first sample on, so that it starts without a step.
    const double r = 1.0 - 2.0 * std::numbers::pi * kDcCutoffHz / std::max(rate, 1);
    double previousIn = double(x.front()) - mean;
    double previousOut = 0;
    for (float& s : x) {
        const double in = double(s) - mean;
        const double out = in - previousIn + r * previousOut;
        previousIn = in;
        previousOut = out;
        s = static_cast<float>(out);
    }
}

qsizetype samplesOf(int ms)
{
    return qsizetype(kNarrationRate) * ms / 1000;
}

// The voice and the short silences either side of it, faded in over its lead-in and out over
// its last milliseconds, so that the cut never clicks.
std::vector<float> trimToVoice(const std::vector<float>& x)
{
    const SpeechSpan span = findSpeech(x, kNarrationRate);
    const auto n = qsizetype(x.size());
    if (!span.heard())
        return x;
    const float sampleThreshold =
        std::max(kLeadInSilence, static_cast<float>(5.0 * std::min(span.floorRms, 0.01)));
    qsizetype onset = span.first;
    for (qsizetype i = std::max<qsizetype>(0, span.first - samplesOf(kOnsetSearchMs)); i < span.end;
         ++i) {
        if (std::fabs(x[size_t(i)]) >= sampleThreshold) {
            onset = i;
            break;
        }
    }
    qsizetype offset = span.end;
    for (qsizetype i = std::min(n, span.end + samplesOf(kOffsetSearchMs)) - 1; i >= span.first;
         --i) {
        if (std::fabs(x[size_t(i)]) >= sampleThreshold) {
            offset = i + 1;
            break;
        }
    }
    const qsizetype from = std::max<qsizetype>(0, onset - samplesOf(kLeadInMs));
    const qsizetype to = std::min(n, offset + samplesOf(kTailMs));
    std::vector<float> voice(x.begin() + from, x.begin() + to);
    const qsizetype fadeIn = std::min<qsizetype>(onset - from, qsizetype(voice.size()));
    for (qsizetype i = 0; i < fadeIn; ++i)
        voice[size_t(i)] *= static_cast<float>(double(i) / double(fadeIn));
    const qsizetype fadeOut = std::min<qsizetype>(samplesOf(kFadeOutMs), qsizetype(voice.size()));
    for (qsizetype i = 0; i < fadeOut; ++i)
        voice[voice.size() - 1 - size_t(i)] *= static_cast<float>(double(i) / double(fadeOut));
    return voice;
}

QByteArray encodeMp3(const std::vector<float>& mono)
{
    QBuffer memory;
    memory.open(QIODevice::ReadWrite);
    SF_INFO info{};
    info.samplerate = kNarrationRate;
    info.channels = 1;
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    SNDFILE* file = sf_open_virtual(&soundIo(), SFM_WRITE, &info, soundIoUser(memory));
    if (!file)
        return {};
    // libsndfile maps the compression level linearly onto the MPEG-2 layer III bit rates,
    // 160 kbit/s at 0 down to 8 at 1; the mode comes first, since it decides the mapping.
    int mode = SF_BITRATE_MODE_CONSTANT;
    double level = (160.0 - kNarrationKbps) / 152.0;
    sf_command(file, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
    sf_command(file, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);
    const auto frames = sf_count_t(mono.size());
    const sf_count_t written = sf_writef_float(file, mono.data(), frames);
    // Closing writes the last frames and goes back to write the header with the delays.
    if (sf_close(file) != 0 || written != frames)
        return {};
    return memory.data();
}

} // namespace

DecodeResult decodeSoundFile(const QString& path, double maxSeconds)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        DecodeResult result;
        result.failure = DecodeFailure::Unreadable;
        result.reason = QStringLiteral("cannot be opened: ") + file.errorString();
        return result;
    }
    if (file.size() == 0) {
        DecodeResult result;
        result.failure = DecodeFailure::Unreadable;
        result.reason = QStringLiteral("is empty");
        return result;
    }
    SF_INFO info{};
    SNDFILE* sound = sf_open_virtual(&soundIo(), SFM_READ, &info, soundIoUser(file));
    if (!sound)
        return openFailure(QFileInfo(path).suffix());
    return decodeOpen(sound, info, maxSeconds);
}

DecodeResult decodeSoundBytes(const QByteArray& bytes, double maxSeconds)
{
    QBuffer memory;
    memory.setData(bytes);
    memory.open(QIODevice::ReadOnly);
    SF_INFO info{};
    SNDFILE* sound = sf_open_virtual(&soundIo(), SFM_READ, &info, soundIoUser(memory));
    if (!sound)
        return openFailure(QString());
    return decodeOpen(sound, info, maxSeconds);
}

std::optional<SoundHeader> soundHeader(const QByteArray& bytes)
{
    QBuffer memory;
    memory.setData(bytes);
    memory.open(QIODevice::ReadOnly);
    SF_INFO info{};
    SNDFILE* sound = sf_open_virtual(&soundIo(), SFM_READ, &info, soundIoUser(memory));
    if (!sound)
        return std::nullopt;
    sf_close(sound);
    SoundHeader header;
    switch (info.format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_MPEG:
        header.container = SoundHeader::Container::Mp3;
        break;
    case SF_FORMAT_FLAC:
        header.container = SoundHeader::Container::Flac;
        break;
    default:
        break;
    }
    header.rate = info.samplerate;
    header.channels = info.channels;
    header.seconds = info.samplerate > 0 ? double(info.frames) / info.samplerate : 0;
    return header;
}

double soundFileSeconds(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return -1;
    SF_INFO info{};
    SNDFILE* sound = sf_open_virtual(&soundIo(), SFM_READ, &info, soundIoUser(file));
    if (!sound)
        return -1;
    sf_close(sound);
    return info.samplerate > 0 && info.frames >= 0 ? double(info.frames) / info.samplerate : -1;
}

std::vector<float> toNarrationForm(const DecodedSound& sound)
{
    std::vector<float> mono;
    mixChannels(sound.samples, sound.channels, 1, mono);
    if (sound.rate == kNarrationRate)
        return mono;
    Resampler resampler(sound.rate, kNarrationRate, 1);
    std::vector<float> out;
    resampler.push(mono, out);
    resampler.finish(out);
    return out;
}

std::vector<float> withShortLeadIn(std::vector<float> sound)
{
    const auto first = std::find_if(sound.begin(), sound.end(),
                                    [](float s) { return std::fabs(s) >= kLeadInSilence; });
    const auto lead = std::ptrdiff_t(samplesOf(kLeadInMs));
    if (first - sound.begin() > lead)
        sound.erase(sound.begin(), first - lead);
    return sound;
}

std::optional<PreparedVoice> prepareVoice(std::span<const float> frames, int rate, int channels)
{
    if (rate <= 0 || channels <= 0)
        return std::nullopt;
    DecodedSound sound{rate, 1, {}};
    mixChannels(frames, channels, 1, sound.samples);
    removeOffset(sound.samples, rate);
    // The silences around the voice are cut roughly before the rate changes, and exactly after:
    // most of a take can be the silence that ended it, and the resampler need not work on it.
    if (const SpeechSpan span = findSpeech(sound.samples, rate); span.heard()) {
        const auto margin = [rate](int ms) {
            return qsizetype(rate) * ms / 1000;
        };
        const qsizetype from = std::max<qsizetype>(0, span.first - margin(2 * kOnsetSearchMs));
        const qsizetype to = std::min(qsizetype(sound.samples.size()),
                                      span.end + margin(kOffsetSearchMs + kTailMs + 100));
        sound.samples =
            std::vector<float>(sound.samples.begin() + from, sound.samples.begin() + to);
    }
    PreparedVoice voice;
    voice.trimmed = trimToVoice(toNarrationForm(sound));
    voice.levelled = normalizeLoudness(voice.trimmed, kNarrationRate);
    if (voice.levelled.empty())
        return std::nullopt;
    return voice;
}

std::optional<float> decodedPeak(const QByteArray& mp3, QString* why)
{
    const DecodeResult decoded = decodeSoundBytes(mp3, 3600);
    if (!decoded.sound) {
        if (why)
            *why = decoded.reason;
        return std::nullopt;
    }
    float peak = 0;
    for (const float s : decoded.sound->samples)
        peak = std::max(peak, std::fabs(s));
    return peak;
}

Mp3Result encodeLibraryMp3(const PreparedVoice& voice)
{
    double headroomDb = 0;
    std::vector<float> levelled = voice.levelled;
    for (int attempt = 0; attempt < kEncodeAttempts; ++attempt) {
        if (attempt > 0)
            levelled = normalizeLoudness(voice.trimmed, kNarrationRate, headroomDb);
        if (levelled.empty())
            return {{}, QStringLiteral("the sound is silent")};
        QByteArray mp3 = encodeMp3(levelled);
        if (mp3.isEmpty())
            return {{},
                    QStringLiteral("the mp3 encoder failed: ") +
                        QString::fromLocal8Bit(sf_strerror(nullptr))};
        QString why;
        const std::optional<float> peak = decodedPeak(mp3, &why);
        if (!peak)
            return {{}, QStringLiteral("the encoder's mp3 does not decode: ") + why};
        if (*peak <= kDecodedPeakLimit)
            return {mp3, {}};
        headroomDb += 20 * std::log10(double(*peak) / kDecodedPeakLimit) + 0.2;
    }
    return {{}, QStringLiteral("the mp3 clips however it is levelled")};
}

QByteArray encodeFlac(std::span<const qint16> frames, int rate, int channels)
{
    if (rate <= 0 || channels <= 0 || frames.empty())
        return {};
    QBuffer memory;
    memory.open(QIODevice::ReadWrite);
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open_virtual(&soundIo(), SFM_WRITE, &info, soundIoUser(memory));
    if (!file)
        return {};
    const auto count = sf_count_t(frames.size()) / channels;
    const sf_count_t written = sf_writef_short(file, frames.data(), count);
    if (sf_close(file) != 0 || written != count)
        return {};
    return memory.data();
}

} // namespace yd::voice
