#include "speech.h"

#include <QProcess>
#include <QTimer>

#include <memory>

namespace yd::data {

namespace {

// A reading of two lines takes well under a second to make; anything stuck this long is hung.
constexpr int kJobTimeoutMs = 60'000;

struct Pipeline
{
    std::unique_ptr<QProcess> speak = std::make_unique<QProcess>();
    std::unique_ptr<QProcess> encode = std::make_unique<QProcess>();
    QTimer watchdog;
    Synthesizer::Done done;
    int exited = 0;
    bool reported = false;
    QString error;

    void fail(const QString& why)
    {
        if (error.isEmpty())
            error = why;
        speak->kill();
        encode->kill();
    }
};

void finishWhenBothExited(const std::shared_ptr<Pipeline>& p)
{
    if (p->exited < 2 || p->reported)
        return;
    p->reported = true;
    p->watchdog.stop();
    QByteArray mp3 = p->encode->readAllStandardOutput();
    QString error = p->error;
    if (error.isEmpty()) {
        if (p->speak->exitStatus() != QProcess::NormalExit || p->speak->exitCode() != 0)
            error = QStringLiteral("espeak-ng failed: ") +
                    QString::fromLocal8Bit(p->speak->readAllStandardError()).trimmed();
        else if (p->encode->exitStatus() != QProcess::NormalExit || p->encode->exitCode() != 0)
            error = QStringLiteral("lame failed: ") +
                    QString::fromLocal8Bit(p->encode->readAllStandardError()).trimmed();
        else if (mp3.isEmpty())
            error = QStringLiteral("no audio came out");
    }
    if (!error.isEmpty())
        mp3.clear();
    const Synthesizer::Done done = std::move(p->done);
    // The connections keep the pipeline alive. They are cut once control is back in the event
    // loop, since deleting the processes from inside their own signal is not allowed.
    QTimer::singleShot(0, [p]() {
        p->speak->disconnect();
        p->encode->disconnect();
        p->watchdog.disconnect();
    });
    done(mp3, error);
}

} // namespace

EspeakSynthesizer::EspeakSynthesizer(QString espeak, QString lame)
    : m_espeak(std::move(espeak)), m_lame(std::move(lame))
{}

QStringList EspeakSynthesizer::speakArguments() const
{
    // Slow and a little higher than the default voice: the listeners are small children.
    return {QStringLiteral("-v"),      QStringLiteral("cmn"), QStringLiteral("-s"),
            QStringLiteral("110"),     QStringLiteral("-p"),  QStringLiteral("55"),
            QStringLiteral("-g"),      QStringLiteral("4"),   QStringLiteral("--stdin"),
            QStringLiteral("--stdout")};
}

QStringList EspeakSynthesizer::encodeArguments() const
{
    return {QStringLiteral("--quiet"), QStringLiteral("-m"), QStringLiteral("m"),
            QStringLiteral("-b"),      QStringLiteral("64"), QStringLiteral("-"),
            QStringLiteral("-")};
}

QString EspeakSynthesizer::identity() const
{
    return QStringLiteral("espeak-ng ") + speakArguments().join(u' ') + QStringLiteral(" | lame ") +
           encodeArguments().join(u' ');
}

void EspeakSynthesizer::start(const QString& text, Done done)
{
    auto p = std::make_shared<Pipeline>();
    p->done = std::move(done);
    p->speak->setStandardOutputProcess(p->encode.get());

    for (QProcess* process : {p->speak.get(), p->encode.get()}) {
        QObject::connect(
            process, &QProcess::errorOccurred, process, [p, process](QProcess::ProcessError error) {
                if (error != QProcess::FailedToStart)
                    return;
                p->fail(process->program() + QStringLiteral(" could not be started: ") +
                        process->errorString());
                // A program that never started never finishes.
                ++p->exited;
                finishWhenBothExited(p);
            });
        QObject::connect(process, &QProcess::finished, process, [p]() {
            ++p->exited;
            finishWhenBothExited(p);
        });
    }
    p->watchdog.setSingleShot(true);
    QObject::connect(&p->watchdog, &QTimer::timeout, &p->watchdog,
                     [p]() { p->fail(QStringLiteral("timed out")); });
    p->watchdog.start(kJobTimeoutMs);

    p->encode->start(m_lame, encodeArguments());
    if (!p->error.isEmpty()) {
        // Without the encoder the speech would have nowhere to go.
        ++p->exited;
        finishWhenBothExited(p);
        return;
    }
    p->speak->start(m_espeak, speakArguments());
    if (p->speak->state() != QProcess::NotRunning) {
        p->speak->write(text.toUtf8());
        p->speak->closeWriteChannel();
    }
}

} // namespace yd::data
