#include "narration_audio.h"

#include "loudness.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace yd::data {

namespace {

constexpr int kEncodeAttempts = 3;
constexpr int kEncodeTimeoutMs = 60'000;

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

void encodeAttempt(const std::shared_ptr<Encoding>& job)
{
    const std::vector<float> level = voice::withShortLeadIn(
        voice::normalizeLoudness(job->mono, kNarrationRate, job->headroomDb));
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
    runProgram(
        job->lame, mp3EncodeArguments(output), pcm16(level), kEncodeTimeoutMs,
        [job, output](const QByteArray&, const QString& error) {
            if (!error.isEmpty()) {
                job->done({}, error);
                return;
            }
            QFile file(output);
            if (!file.open(QIODevice::ReadOnly)) {
                job->done({}, QStringLiteral("the encoder wrote no mp3: ") + file.errorString());
                return;
            }
            const QByteArray mp3 = file.readAll();
            QString why;
            const std::optional<float> peak = voice::decodedPeak(mp3, &why);
            if (!peak) {
                job->done({}, QStringLiteral("the encoder's mp3 does not decode: ") + why);
                return;
            }
            if (*peak <= voice::kDecodedPeakLimit) {
                job->done(mp3, {});
                return;
            }
            if (++job->attempt >= kEncodeAttempts) {
                job->done({}, QStringLiteral("the mp3 clips however it is levelled"));
                return;
            }
            job->headroomDb += 20 * std::log10(double(*peak) / voice::kDecodedPeakLimit) + 0.2;
            encodeAttempt(job);
        });
}

} // namespace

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
