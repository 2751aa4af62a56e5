#include "core/recorder/capture_commands.h"
#include "core/recorder/mini_recorder.h"
#include "core/recorder/qt_capture_device.h"
#include "support/audio_probe.h"
#include "support/fakes.h"
#include "support/sandbox_folder.h"

#include <QAudioSink>
#include <QAudioSource>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sndfile.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace yd;
using namespace yd::test;

namespace {

// Relative power of one frequency in a block of samples (Goertzel).
double power(const std::vector<double>& x, double hz, double rate)
{
    const double w = 2 * std::numbers::pi * hz / rate;
    const double coeff = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (double v : x) {
        const double s0 = v + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return (s1 * s1 + s2 * s2 - coeff * s1 * s2) / double(x.size());
}

struct Take
{
    SF_INFO info{};
    std::vector<double> samples;
};

Take readTake(const QString& path)
{
    Take take;
    SNDFILE* sf = sf_open(QFile::encodeName(path).constData(), SFM_READ, &take.info);
    if (!sf)
        return take;
    take.samples.resize(size_t(take.info.frames * take.info.channels));
    sf_read_double(sf, take.samples.data(), sf_count_t(take.samples.size()));
    sf_close(sf);
    return take;
}

void expectTone(const std::vector<double>& samples, double rate, double hz)
{
    QVERIFY2(samples.size() > size_t(rate / 2), "too short to judge");
    // Skip the first quarter second, where the streams are still starting.
    const std::vector<double> body(samples.begin() + qsizetype(rate / 4), samples.end());
    const double tone = power(body, hz, rate);
    const double off1 = power(body, hz * 1.37, rate);
    const double off2 = power(body, hz * 2.71, rate);
    QVERIFY2(tone > 50 * off1 && tone > 50 * off2,
             qPrintable(QStringLiteral("tone %1 vs %2, %3").arg(tone).arg(off1).arg(off2)));
}

} // namespace

class TestCaptureAudio : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void nothingRecordedReadsZero();
    void recordsToneAtStoredRateAndPlaysItBack();
    void recorderSavesTheTakeWhereTheReaderPlaysIt();
};

void TestCaptureAudio::initTestCase()
{
    QVERIFY2(!QMediaDevices::defaultAudioInput().isNull(), "no audio input: is PulseAudio up?");
    QVERIFY2(!QMediaDevices::defaultAudioOutput().isNull(), "no audio output");
    // A freshly started sound server delivers nothing from a new source for up to a couple of
    // seconds; wait for the first data so the timed recordings below measure the device.
    QAudioFormat format;
    format.setSampleRate(110025);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    QAudioSource source(QMediaDevices::defaultAudioInput(), format);
    QIODevice* io = source.start();
    QVERIFY(io);
    qint64 received = 0;
    QTRY_VERIFY_WITH_TIMEOUT((received += io->readAll().size()) > 0, 10000);
    source.stop();
}

void TestCaptureAudio::nothingRecordedReadsZero()
{
    QtCaptureDevice device;
    Mdl_Sub capture(device);
    capture.OpenCapture();
    capture.SetCaptureFormat();
    capture.StopCapture();
    QCOMPARE(capture.GetCapturePosition(), 0);
}

void TestCaptureAudio::recordsToneAtStoredRateAndPlaysItBack()
{
    QtCaptureDevice device;
    Mdl_Sub capture(device);
    QCOMPARE(capture.CaptureRate, 110025);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wav/1/2/3 三/4.wav"));
    {
        TonePlayer tone(1000, 4, 12000.0 / 32767);
        QTest::qWait(300);
        capture.OpenCapture();
        QVERIFY(capture.SetCaptureFormat());
        capture.StartRecord();
        QTest::qWait(2000);
        capture.StopCapture();
    }
    const qint32 lengthMs = capture.GetCapturePosition();
    QVERIFY2(lengthMs > 1500 && lengthMs < 2600, qPrintable(QString::number(lengthMs)));
    capture.SaveCapture(path);

    const Take take = readTake(path);
    QCOMPARE(take.info.samplerate, 110025);
    QCOMPARE(take.info.channels, 1);
    QCOMPARE(take.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    QVERIFY(qAbs(take.info.frames * 1000 / 110025 - lengthMs) <= 1);
    expectTone(take.samples, 110025, 1000);

    // Playing the take sounds on the speaker: a second element records the speaker's monitor,
    // first a moment of silence, then the take.
    QTest::qWait(500);
    QtCaptureDevice listener;
    Mdl_Sub echo(listener);
    echo.CaptureRate = 48000;
    echo.OpenCapture();
    QVERIFY(echo.SetCaptureFormat());
    echo.StartRecord();
    QTest::qWait(400);
    capture.PlayCaptureFrom(0);
    QTest::qWait(1500);
    const qint32 playedMs = capture.GetCapturePosition();
    QVERIFY2(playedMs > 700 && playedMs <= lengthMs, qPrintable(QString::number(playedMs)));
    echo.StopCapture();
    capture.StopCapture();
    const QString heard = dir.filePath(QStringLiteral("heard.wav"));
    echo.SaveCapture(heard);
    const std::vector<double> echoSamples = readTake(heard).samples;
    QVERIFY(echoSamples.size() > 48000);
    const std::vector<double> before(echoSamples.begin() + 2400, echoSamples.begin() + 14400);
    const std::vector<double> after(echoSamples.begin() + 38400, echoSamples.end());
    QVERIFY2(power(after, 1000, 48000) > 100 * power(before, 1000, 48000),
             qPrintable(QStringLiteral("%1 vs %2")
                            .arg(power(after, 1000, 48000))
                            .arg(power(before, 1000, 48000))));
    expectTone(after, 48000, 1000);
}

// The three large buttons on the real device and clock: record, stop-and-listen, save.
void TestCaptureAudio::recorderSavesTheTakeWhereTheReaderPlaysIt()
{
    test::SandboxFolder app;
    // A group folder missing from the installed tree is created by the save.
    QVERIFY(QDir(app.file(QStringLiteral("\\wav\\2\\1\\5"))).removeRecursively());
    QVERIFY(!app.exists(QStringLiteral("\\wav\\2\\1\\5")));
    QtCaptureDevice device;
    Mdl_Sub capture(device);
    SystemClock clock;
    test::MemorySettingsStore settings;
    SessionState session;
    session.BookName = Volume::Lower;
    session.UserNo = QStringLiteral("1");
    session.player = yd::Player::numbered(1);
    session.flag = GroupCode::fromNumber(5);
    MiniRecorder recorder(capture, clock, settings, session, AppFolder(app.path()),
                          [] { return std::optional(45); });
    QTimer timer;
    timer.setInterval(300);
    QObject::connect(&timer, &QTimer::timeout, &recorder, &MiniRecorder::Timer1_Timer);
    timer.start();

    recorder.Form_Load();
    {
        TonePlayer tone(1000, 3, 12000.0 / 32767);
        QTest::qWait(300);
        recorder.Command1_Click();
        QTest::qWait(1600);
        recorder.Command1_Click();
    }
    const QString shown = recorder.lengthText().mid(5).chopped(1);
    QVERIFY2(shown.toDouble() >= 1.2 && shown.toDouble() <= 1.7, qPrintable(shown));
    QVERIFY(recorder.isPlaying());
    QTest::qWait(300);
    recorder.Command3_Click();
    recorder.Form_Unload();

    const Take take = readTake(app.file(QStringLiteral("\\wav\\2\\1\\5\\45.wav")));
    QCOMPARE(take.info.samplerate, 110025);
    QVERIFY2(qAbs(double(take.info.frames) / 110025 - shown.toDouble()) < 0.35,
             qPrintable(QString::number(take.info.frames)));
    expectTone(take.samples, 110025, 1000);
}

QTEST_GUILESS_MAIN(TestCaptureAudio)
#include "tst_capture_audio.moc"
