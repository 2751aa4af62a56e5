// The sound server goes away in the middle of a recording and stays away for ten seconds, far
// longer than Qt's own back end waits for it, and later goes away again in the middle of a
// narration; each time it comes back, as when the audio service crashes and is restarted. The
// take recorded so far is saved, the program never crashes, the window in front says that the
// sound is gone and then that it is back, and once the server is back the next narration is
// heard, a new take records and echo practice works, all without restarting the program.
//
// What is heard, and the child's voice, go through clients of the server's own (SinkListener,
// SinkTone), so that nothing here leans on the connection under test.
#include "core/app/session.h"
#include "core/common/sound_streams.h"
#include "core/reader/audio_file_player.h"
#include "core/reader/echo_practice.h"
#include "core/reader/practice_takes.h"
#include "core/recorder/qt_capture_device.h"
#include "gui/app/app_controller.h"
#include "gui/common/notice.h"
#include "gui/reader/reader_window.h"
#include "gui/recorder/recorder_window.h"
#include "support/audio_probe.h"
#include "support/fakes.h"
#include "support/sandbox_folder.h"
#include "support/system_faults.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>
#include <span>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

namespace {

constexpr double kVoiceHz = 1000;
constexpr double kNarrationHz = 660;
constexpr int kServerGoneMs = 10000;
// How soon after the server is back the next narration must sound.
constexpr int kBackWithinMs = 2000;

void click(QWidget* window, const QString& name)
{
    auto* button = window ? window->findChild<QPushButton*>(name) : nullptr;
    QVERIFY2(button && button->isEnabled(), qPrintable(name));
    QTest::mouseClick(button, Qt::LeftButton);
}

// What the window's notice shows now; empty while it shows nothing.
QString noticeOf(QWidget* window)
{
    auto* notice = window ? window->findChild<QLabel*>(u"notice"_s) : nullptr;
    return notice && notice->isVisible() ? notice->text() : QString();
}

std::optional<ToneSpan> heardSince(SinkListener& monitor, qint64 from, double hz)
{
    const std::vector<float>& all = monitor.samples();
    const auto first = size_t(std::clamp<qint64>(from, 0, qint64(all.size())));
    return findTone(std::span<const float>(all).subspan(first), SinkListener::kRate, hz, 0.02);
}

// A reader on piece 1 of 上卷, line group 1, with the real player, recorder and practice devices.
struct Lesson
{
    explicit Lesson(int pieces, double narrationSeconds = 1.0)
    {
        folder.writeGbk(u"\\txt\\韵对晨读上卷.txt"_s, SandboxFolder::syntheticVolume());
        for (int piece = 1; piece <= pieces; ++piece)
            if (!writeTone(folder.file(u"\\mp3\\1\\1\\%1.mp3"_s.arg(piece)), kNarrationHz,
                           narrationSeconds, 44100, 1, SoundFileKind::Mp3))
                qFatal("cannot write the narration");
        SessionState& state = session.state();
        state.UserNo = u"1"_s;
        state.BookName = Volume::Upper;
        state.TextGroupFlag = 3;
        state.player = yd::Player::numbered(1);
        AppServices services{clock, launcher, settings, player, capture};
        services.sound = &platformSoundSystem();
        app = std::make_unique<AppController>(session, services);
        player.setVolume(100);
    }

    SandboxFolder folder;
    FakeClock clock;
    RecordingPageLauncher launcher;
    MemorySettingsStore settings;
    AudioFilePlayer player;
    QtCaptureDevice capture;
    Session session{{yd::AppFolder(folder.path()), QString()}, clock, launcher};
    std::unique_ptr<AppController> app;
};

} // namespace

class TestSoundServerLoss : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!privateSoundServerAvailable())
            QSKIP("needs the private sound server of scripts/test, which it stops and restarts");
    }

    void cleanup()
    {
        // Whatever happened, the tests after this one find the server running.
        if (m_serverDown)
            QVERIFY(startSoundServer());
        m_serverDown = false;
    }

    void serverGoneTenSecondsThenBack()
    {
        Lesson lesson(3, 4.0);
        AppController& app = *lesson.app;
        QSignalSpy started(&lesson.player, &MediaPlayer::itemStarted);
        QVERIFY(captureDelivers());

        app.OpenGroup(u"1"_s);
        lwdy* reader = app.readerWindow();
        QTRY_VERIFY_WITH_TIMEOUT(!started.isEmpty(), 3000);
        click(reader, u"Command8"_s); // 我要录音
        newrecorder* recorder = app.recorderWindow();
        QVERIFY(recorder);

        // 录  音 while the child reads; the server dies in the middle of it.
        QElapsedTimer gone;
        {
            SinkTone voice(kVoiceHz, 3);
            QTest::qWait(300);
            click(recorder, u"Command1"_s);
            QTest::qWait(1500);
            QVERIFY(stopSoundServer());
            gone.start();
            m_serverDown = true;
        }
        QTRY_COMPARE_WITH_TIMEOUT(noticeOf(recorder), u"声音服务断开了，正在重新连接…"_s, 2000);
        click(recorder, u"Command1"_s); // 停  止, which plays the take back: there is no server
        click(recorder, u"Command2"_s); // 试  听
        click(recorder, u"Command3"_s); // 保  存
        QVERIFY(!app.recorderWindow());
        // A narration asked for while the server is gone: nothing sounds, the child is told why,
        // the reader goes on.
        QTest::qWait(Notice::kShownMs + 200);
        QCOMPARE(noticeOf(reader), QString());
        click(reader, u"Command2"_s); // 下一首: piece 2
        QTRY_COMPARE_WITH_TIMEOUT(noticeOf(reader), u"声音服务断开了，正在重新连接…"_s, 2000);

        // The part of the take captured before the loss was kept.
        int rate = 0;
        const std::vector<float> take =
            firstChannelOf(lesson.folder.file(u"\\wav\\1\\1\\1\\1.wav"_s), &rate);
        QCOMPARE(rate, 110025);
        const double seconds = double(take.size()) / rate;
        QVERIFY2(seconds > 0.8 && seconds < 2.5, qPrintable(QString::number(seconds)));
        QVERIFY(findTone(take, rate, kVoiceHz, 0.1));

        QTest::qWait(int(std::max<qint64>(0, kServerGoneMs - gone.elapsed())));
        QVERIFY(startSoundServer());
        QElapsedTimer back;
        back.start();
        m_serverDown = false;

        // The next 下一首, pressed at once, plays with no restart of the program, and the window
        // says the sound is back. A listener started now hears nothing for a second or more (a
        // restarted null sink's monitor is slow to deliver), so the narration is long enough to
        // be heard after that, and the time is taken from the server playing it: the player's
        // position moves only as the server plays.
        started.clear();
        click(reader, u"Command2"_s); // 下一首: piece 3
        qint64 playingAt = -1;
        qint64 toldAt = -1;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            if (playingAt < 0 && lesson.player.positionMs() > 200)
                playingAt = back.elapsed();
            if (toldAt < 0 && noticeOf(reader) == u"声音恢复了。"_s)
                toldAt = back.elapsed();
        });
        watch.start(10);
        SinkListener monitor;
        QVERIFY(monitor.start());
        QTRY_VERIFY_WITH_TIMEOUT(playingAt >= 0 && toldAt >= 0, kBackWithinMs + 3000);
        watch.stop();
        QVERIFY2(playingAt <= kBackWithinMs, qPrintable(u"playing %1 ms after"_s.arg(playingAt)));
        QVERIFY2(toldAt <= kBackWithinMs, qPrintable(u"told %1 ms after"_s.arg(toldAt)));
        QTRY_VERIFY_WITH_TIMEOUT(heardSince(monitor, 0, kNarrationHz).has_value(), 3000);
        QCOMPARE(started.last().at(1).toString(), lesson.folder.file(u"\\mp3\\1\\1\\3.mp3"_s));

        // A new take records the child.
        click(reader, u"Command8"_s); // 我要录音
        recorder = app.recorderWindow();
        QVERIFY(recorder);
        {
            SinkTone voice(kVoiceHz, 2.5);
            QTest::qWait(300);
            click(recorder, u"Command1"_s); // 录  音
            QTest::qWait(1200);
            click(recorder, u"Command1"_s); // 停  止
        }
        click(recorder, u"Command3"_s); // 保  存
        QVERIFY(!app.recorderWindow());
        const std::vector<float> newTake =
            firstChannelOf(lesson.folder.file(u"\\wav\\1\\1\\1\\3.wav"_s), &rate);
        QVERIFY2(double(newTake.size()) / rate > 0.9, qPrintable(QString::number(newTake.size())));
        QVERIFY(findTone(newTake, rate, kVoiceHz, 0.1));

        // 跟读: the model is heard, the child's try is recorded and then heard.
        const EchoPractice& practice = app.readerModel().practice();
        qint64 playbackFrom = -1;
        QList<EchoPractice::Phase> phases;
        SinkTone child;
        connect(&practice, &EchoPractice::changed, this, [&] {
            if (!phases.isEmpty() && phases.last() == practice.phase())
                return;
            phases << practice.phase();
            if (practice.phase() == EchoPractice::Phase::YourTurn)
                child.play(kVoiceHz, 1.0);
            if (practice.phase() == EchoPractice::Phase::Playback)
                playbackFrom = monitor.sampleCount();
        });
        const qint64 practiceFrom = monitor.sampleCount();
        click(reader, u"cmdPractice"_s); // 跟读
        QTRY_COMPARE_WITH_TIMEOUT(practice.phase(), EchoPractice::Phase::Done, 25000);
        QTest::qWait(200);
        using Phase = EchoPractice::Phase;
        QCOMPARE(phases,
                 (QList<Phase>{Phase::Model, Phase::YourTurn, Phase::Playback, Phase::Done}));
        QVERIFY(heardSince(monitor, practiceFrom, kNarrationHz));
        QVERIFY(heardSince(monitor, playbackFrom, kVoiceHz));
        const QStringList tries =
            practiceTakes(AppFolder(lesson.folder.path()), Volume::Upper, Player::numbered(1), 3);
        QCOMPARE(tries.size(), 1);
        const std::vector<float> attempt = firstChannelOf(tries.first(), &rate);
        QVERIFY(findTone(attempt, rate, kVoiceHz, 0.1));
    }

    // The narration is playing when the server dies, the second time in this process: the
    // player stops, the window says why, and the next 下一首 is heard once the server is back.
    void serverLostWhileNarrationPlays()
    {
        Lesson lesson(2, 6.0);
        AppController& app = *lesson.app;
        QSignalSpy started(&lesson.player, &MediaPlayer::itemStarted);

        app.OpenGroup(u"1"_s);
        lwdy* reader = app.readerWindow();
        QTRY_COMPARE_WITH_TIMEOUT(lesson.player.state(), MediaPlayer::State::Playing, 3000);
        QTest::qWait(500);
        QVERIFY(stopSoundServer());
        m_serverDown = true;
        QTRY_COMPARE_WITH_TIMEOUT(noticeOf(reader), u"声音服务断开了，正在重新连接…"_s, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(lesson.player.state(), MediaPlayer::State::Stopped, 2000);
        QVERIFY(startSoundServer());
        m_serverDown = false;
        QTRY_COMPARE_WITH_TIMEOUT(noticeOf(reader), u"声音恢复了。"_s, kBackWithinMs);

        SinkListener monitor;
        QVERIFY(monitor.start());
        started.clear();
        click(reader, u"Command2"_s); // 下一首
        QTRY_VERIFY_WITH_TIMEOUT(!started.isEmpty(), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(heardSince(monitor, 0, kNarrationHz).has_value(), 3000);
    }

private:
    bool m_serverDown = false;
};

QTEST_MAIN(TestSoundServerLoss)
#include "tst_sound_server_loss.moc"
