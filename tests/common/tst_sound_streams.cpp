// The platform's sound streams on the test server, heard and fed through clients of the
// server's own: what is written is heard at its pitch and at the gain asked for in every sample
// format, a take shorter than the device's buffer is heard to its end, and the input records
// what the sink plays.
#include "core/common/sound_streams.h"
#include "support/audio_probe.h"
#include "support/system_faults.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#include <span>

using namespace yd;
using namespace yd::test;

Q_DECLARE_METATYPE(QAudioFormat::SampleFormat)

namespace {

constexpr double kToneHz = 440;

// A sine of the given amplitude in the format, every channel alike.
QByteArray tone(const QAudioFormat& format, double seconds, double amplitude)
{
    const int frames = int(std::lround(seconds * format.sampleRate()));
    QByteArray bytes(qsizetype(frames) * format.bytesPerFrame(), Qt::Uninitialized);
    char* out = bytes.data();
    for (int f = 0; f < frames; ++f) {
        const double x =
            amplitude * std::sin(2 * std::numbers::pi * kToneHz * f / format.sampleRate());
        for (int c = 0; c < format.channelCount(); ++c) {
            switch (format.sampleFormat()) {
            case QAudioFormat::UInt8:
                *out = char(std::lround(128 + 127 * x));
                break;
            case QAudioFormat::Int16: {
                const auto v = qint16(std::lround(32767 * x));
                std::memcpy(out, &v, sizeof v);
                break;
            }
            case QAudioFormat::Int32: {
                const auto v = qint32(std::lround(2147483647.0 * x));
                std::memcpy(out, &v, sizeof v);
                break;
            }
            default: {
                const auto v = float(x);
                std::memcpy(out, &v, sizeof v);
                break;
            }
            }
            out += format.bytesPerSample();
        }
    }
    return bytes;
}

QAudioFormat formatOf(QAudioFormat::SampleFormat sampleFormat, int rate, int channels)
{
    QAudioFormat format;
    format.setSampleFormat(sampleFormat);
    format.setSampleRate(rate);
    format.setChannelCount(channels);
    return format;
}

} // namespace

class TestSoundStreams : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(platformSoundSystem().output().present,
                 "no audio output: these tests need the PulseAudio test server");
        QVERIFY2(captureDelivers(), "the test microphone delivers nothing");
    }

    void pushedSoundIsHeardAtItsPitchAndGain_data()
    {
        QTest::addColumn<QAudioFormat::SampleFormat>("sampleFormat");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<double>("gain");
        QTest::newRow("16-bit stereo, full") << QAudioFormat::Int16 << 48000 << 2 << 1.0;
        QTest::newRow("16-bit stereo, a quarter") << QAudioFormat::Int16 << 48000 << 2 << 0.25;
        QTest::newRow("8-bit mono, half") << QAudioFormat::UInt8 << 22050 << 1 << 0.5;
        QTest::newRow("32-bit mono, full") << QAudioFormat::Int32 << 16000 << 1 << 1.0;
        QTest::newRow("float mono, half") << QAudioFormat::Float << 44100 << 1 << 0.5;
    }

    void pushedSoundIsHeardAtItsPitchAndGain()
    {
        QFETCH(QAudioFormat::SampleFormat, sampleFormat);
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(double, gain);
        const QAudioFormat format = formatOf(sampleFormat, rate, channels);
        SoundSystem& sound = platformSoundSystem();
        std::unique_ptr<SoundOutput> output = sound.openOutput(sound.output(), format);
        QVERIFY(output);
        output->setBufferSize(format.bytesForDuration(200000));
        output->setVolume(gain);
        SinkListener monitor;
        QVERIFY(monitor.start());
        const qint64 from = monitor.sampleCount();
        QIODevice* io = output->start();
        QVERIFY(io);

        // A second of tone, then silence until it has been heard, as the player feeds it.
        const QByteArray second = tone(format, 1.0, 0.5);
        const QByteArray silence = tone(format, 0.05, 0.0);
        qsizetype written = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const qint64 room = output->bytesFree();
                if (written < second.size() && room > 0)
                    written += io->write(second.constData() + written,
                                         std::min<qint64>(room, second.size() - written));
                else if (room >= silence.size())
                    io->write(silence);
                return written == second.size() &&
                       output->processedUSecs() >= format.durationForBytes(second.size());
            }(),
            5000);
        QTest::qWait(100);
        output->stop();

        const std::vector<float>& all = monitor.samples();
        const auto heard = std::span<const float>(all).subspan(size_t(from));
        const std::optional<ToneSpan> span = findTone(heard, SinkListener::kRate, kToneHz, 0.05);
        QVERIFY(span);
        QVERIFY2(std::abs(span->endSeconds - span->startSeconds - 1.0) < 0.1,
                 qPrintable(QString::number(span->endSeconds - span->startSeconds)));
        const auto middle = heard.subspan(size_t((span->startSeconds + 0.3) * SinkListener::kRate),
                                          size_t(0.4 * SinkListener::kRate));
        QVERIFY(std::abs(dominantFrequency(middle, SinkListener::kRate, 300, 600) - kToneHz) < 2);
        const double amplitude = toneAmplitude(middle, kToneHz, SinkListener::kRate);
        QVERIFY2(std::abs(amplitude - 0.5 * gain) < 0.05 * gain + 0.01,
                 qPrintable(QString::number(amplitude)));
    }

    // The recorder's 试听 plays a take from memory; one shorter than the device's buffer must
    // still be heard, and whole.
    void pulledTakeShorterThanTheBufferIsHeardWhole()
    {
        const QAudioFormat format = formatOf(QAudioFormat::Int16, 48000, 1);
        SoundSystem& sound = platformSoundSystem();
        std::unique_ptr<SoundOutput> output = sound.openOutput(sound.output(), format);
        QVERIFY(output);
        output->setBufferSize(format.bytesForDuration(500000));
        QByteArray take = tone(format, 0.1, 0.5);
        QBuffer source(&take);
        source.open(QIODevice::ReadOnly);
        SinkListener monitor;
        QVERIFY(monitor.start());
        const qint64 from = monitor.sampleCount();
        output->start(&source);
        QTRY_COMPARE_WITH_TIMEOUT(output->state(), QAudio::IdleState, 3000);
        QTest::qWait(600);
        output->stop();

        const std::vector<float>& all = monitor.samples();
        const std::optional<ToneSpan> span = findTone(
            std::span<const float>(all).subspan(size_t(from)), SinkListener::kRate, kToneHz, 0.1);
        QVERIFY(span);
        QVERIFY2(std::abs(span->endSeconds - span->startSeconds - 0.1) < 0.04,
                 qPrintable(QString::number(span->endSeconds - span->startSeconds)));
    }

    void inputRecordsWhatTheSinkPlays()
    {
        const QAudioFormat format = formatOf(QAudioFormat::Int16, 48000, 1);
        SoundSystem& sound = platformSoundSystem();
        std::unique_ptr<SoundInput> input = sound.openInput(sound.input(), format);
        QVERIFY(input);
        input->setBufferSize(format.bytesForDuration(20000));
        QIODevice* io = input->start();
        QVERIFY(io);
        QByteArray captured;
        connect(io, &QIODevice::readyRead, this, [&] { captured += io->readAll(); });
        {
            SinkTone child(1000, 1.0);
            QTest::qWait(1500);
        }
        input->stop();

        std::vector<float> samples(size_t(captured.size() / 2));
        for (size_t i = 0; i < samples.size(); ++i) {
            qint16 v = 0;
            std::memcpy(&v, captured.constData() + 2 * i, 2);
            samples[i] = float(v) / 32768.0f;
        }
        const std::optional<ToneSpan> span = findTone(samples, 48000, 1000, 0.1);
        QVERIFY(span);
        QVERIFY2(span->endSeconds - span->startSeconds > 0.9,
                 qPrintable(QString::number(span->endSeconds - span->startSeconds)));
    }
};

QTEST_GUILESS_MAIN(TestSoundStreams)
#include "tst_sound_streams.moc"
