#include "narration_audio.h"

#include "loudness.h"

#include "common/sound_io.h"
#include "reader/audio_convert.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace yd::data {

namespace {

// The mp3 decoder's overshoot is what the true-peak ceiling leaves room for; a decoded sample
// above this counts as too close to clipping.
constexpr double kDecodedPeakLimit = 0.944; // -0.5 dBFS
constexpr int kEncodeAttempts = 3;
constexpr int kEncodeTimeoutMs = 60'000;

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

QByteArray pcm16(const std::vector<float>& mono)
{
    QByteArray bytes;
    bytes.reserve(qsizetype(mono.size() * 2));
    for (const float s : mono) {
        const double scaled = std::nearbyint(std::clamp(double(s), -1.0, 1.0) * 32767.0);
        const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(scaled));
        // Little-endian, as the encoder is told, whatever the machine.
        bytes.append(char(v & 0xFF));
        bytes.append(char(v >> 8));
    }
    return bytes;
}

struct Encoding
{
    QString lame;
    std::vector<float> mono;
    Mp3Done done;
    int attempt = 0;
    double headroomDb = 0;
    QTemporaryDir scratch; // the encoder writes its mp3 here
};

// The sound from kLeadInMs before its first sound on.
std::vector<float> withShortLeadIn(std::vector<float> sound)
{
    const auto first = std::find_if(sound.begin(), sound.end(),
                                    [](float s) { return std::fabs(s) >= kLeadInSilence; });
    const auto lead = std::ptrdiff_t(kNarrationRate * kLeadInMs / 1000);
    if (first - sound.begin() > lead)
        sound.erase(sound.begin(), first - lead);
    return sound;
}

void encodeAttempt(const std::shared_ptr<Encoding>& job)
{
    const std::vector<float> level =
        withShortLeadIn(normalizeLoudness(job->mono, kNarrationRate, job->headroomDb));
    if (level.empty()) {
        QTimer::singleShot(0, [job]() { job->done({}, QStringLiteral("the sound is silent")); });
        return;
    }
    if (!job->scratch.isValid()) {
        QTimer::singleShot(0, [job]() {
            job->done({}, QStringLiteral("no temporary folder for the encoder: ") +
                              job->scratch.errorString());
        });
        return;
    }
    const QString output = job->scratch.filePath(QStringLiteral("narration.mp3"));
    QFile::remove(output);
    runProgram(job->lame, mp3EncodeArguments(output), pcm16(level), kEncodeTimeoutMs,
               [job, output](const QByteArray&, const QString& error) {
                   if (!error.isEmpty()) {
                       job->done({}, error);
                       return;
                   }
                   QFile file(output);
                   if (!file.open(QIODevice::ReadOnly)) {
                       job->done({},
                                 QStringLiteral("the encoder wrote no mp3: ") + file.errorString());
                       return;
                   }
                   const QByteArray mp3 = file.readAll();
                   const DecodeResult decoded = decodeSoundBytes(mp3, 3600);
                   if (!decoded.sound) {
                       job->done({}, QStringLiteral("the encoder's mp3 does not decode: ") +
                                         decoded.reason);
                       return;
                   }
                   float peak = 0;
                   for (const float s : decoded.sound->samples)
                       peak = std::max(peak, std::fabs(s));
                   if (peak <= kDecodedPeakLimit) {
                       job->done(mp3, {});
                       return;
                   }
                   if (++job->attempt >= kEncodeAttempts) {
                       job->done({}, QStringLiteral("the mp3 clips however it is levelled"));
                       return;
                   }
                   job->headroomDb += 20 * std::log10(double(peak) / kDecodedPeakLimit) + 0.2;
                   encodeAttempt(job);
               });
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

void runProgram(const QString& program, const QStringList& arguments, const QByteArray& input,
                int timeoutMs, ProgramDone done)
{
    auto* process = new QProcess;
    auto* watchdog = new QTimer(process);
    auto reported = std::make_shared<bool>(false);
    auto finish = [process, reported, done](const QByteArray& output, const QString& error) {
        if (*reported)
            return;
        *reported = true;
        process->disconnect();
        // Deleting the process from inside its own signal is not allowed, and a program that
        // fails to start says so inside start(): the answer always comes from the event loop.
        process->deleteLater();
        QTimer::singleShot(0, [done, output, error]() { done(output, error); });
    };
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, program, finish](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart)
                             finish({}, program + QStringLiteral(" could not be started: ") +
                                            process->errorString());
                     });
    QObject::connect(
        process, &QProcess::finished, process,
        [process, program, finish](int code, QProcess::ExitStatus status) {
            if (status != QProcess::NormalExit || code != 0) {
                finish({}, program + QStringLiteral(" failed: ") +
                               QString::fromLocal8Bit(process->readAllStandardError()).trimmed());
                return;
            }
            finish(process->readAllStandardOutput(), {});
        });
    watchdog->setSingleShot(true);
    QObject::connect(watchdog, &QTimer::timeout, process, [process, program, finish]() {
        process->kill();
        finish({}, program + QStringLiteral(" timed out"));
    });
    watchdog->start(timeoutMs);
    process->start(program, arguments);
    if (process->state() != QProcess::NotRunning) {
        process->write(input);
        process->closeWriteChannel();
    }
}

QStringList mp3EncodeArguments(const QString& output)
{
    return {QStringLiteral("--quiet"),    QStringLiteral("-r"),
            QStringLiteral("-s"),         QStringLiteral("22.05"),
            QStringLiteral("--bitwidth"), QStringLiteral("16"),
            QStringLiteral("--signed"),   QStringLiteral("--little-endian"),
            QStringLiteral("-m"),         QStringLiteral("m"),
            QStringLiteral("-b"),         QStringLiteral("64"),
            QStringLiteral("-"),          output};
}

void encodeNarration(const QString& lame, std::vector<float> mono, Mp3Done done)
{
    auto job = std::make_shared<Encoding>();
    job->lame = lame;
    job->mono = std::move(mono);
    job->done = std::move(done);
    encodeAttempt(job);
}

} // namespace yd::data
