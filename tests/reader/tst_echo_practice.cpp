// Echo practice with a clock that moves only when told and devices a test plays the part of:
// every step of the sequence, its timing and every way it ends, in a moment of test time.
#include "core/common/write_result.h"
#include "core/progress/journal_history.h"
#include "core/reader/echo_practice.h"
#include "support/practice_fakes.h"
#include "support/recording_media_player.h"
#include "support/sandbox_folder.h"
#include "support/system_faults.h"

#include <QAudioDevice>
#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <memory>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

using Phase = EchoPractice::Phase;
using Highlight = EchoPractice::Highlight;

namespace {

const QString kPlayer = u"2号选手"_s;

struct Rig
{
    Rig()
    {
        practice = std::make_unique<EchoPractice>(player, audio, clock);
        QObject::connect(practice.get(), &EchoPractice::changed, [this] { note(); });
        QObject::connect(practice.get(), &EchoPractice::notice,
                         [this](const QString& text) { notices << text; });
        QObject::connect(practice.get(), &EchoPractice::takeKept,
                         [this](const QString& path) { kept << path; });
        for (int k = 1; k <= 6; ++k)
            folder.writeBytes(narration(k), "mp3");
    }

    static QString narration(int k) { return u"\\mp3\\1\\%1\\12.mp3"_s.arg(k); }
    QString narrationPath(int k) const { return folder.file(narration(k)); }

    PracticeInputs inputs(const QString& group)
    {
        return {AppFolder(folder.path()), *Player::fromText(kPlayer),
                PieceAddress{Volume::Upper, 12, *GroupCode::fromText(group)}, &history};
    }

    // The timeline the window would show: one entry per change of phase, pair or highlight.
    void note()
    {
        static const char* phases[] = {"idle", "model", "turn", "playback", "retry", "done"};
        static const char* lights[] = {"-", "model", "attempt"};
        const QString entry = u"%1 %2 %3 %4"_s.arg(clock.now)
                                  .arg(QLatin1String(phases[int(practice->phase())]))
                                  .arg(practice->pair())
                                  .arg(QLatin1String(lights[int(practice->highlight())]));
        if (timeline.isEmpty() || timeline.last().section(u' ', 1) != entry.section(u' ', 1))
            timeline << entry;
    }

    // The narration that was asked for sounds for ms, then ends.
    void narrate(qint64 ms)
    {
        player.beginItem(0, ms);
        clock.advance(ms);
        player.finish();
    }

    QStringList takesOnDisk() const
    {
        return QDir(folder.file(u"\\wav\\1\\2\\practice\\12"_s)).entryList(QDir::Files, QDir::Name);
    }

    SandboxFolder folder;
    JournalHistory history{AppFolder(folder.path())};
    RecordingMediaPlayer player;
    FakePracticeAudio audio;
    FakePracticeClock clock;
    std::unique_ptr<EchoPractice> practice;
    QStringList timeline;
    QStringList notices;
    QStringList kept;
};

// Nothing is left running, nothing will run later, and nothing is shown.
void expectAtRest(Rig& rig)
{
    QVERIFY(!rig.audio.isCapturing());
    QVERIFY(!rig.audio.isPlaying());
    QCOMPARE(rig.player.state(), MediaPlayer::State::Stopped);
    QCOMPARE(rig.clock.pending(), 0);
    if (rig.practice) {
        QVERIFY(!rig.practice->isActive());
        QVERIFY(rig.practice->highlightedLines().isEmpty());
        QCOMPARE(rig.practice->cue(), QString());
        QCOMPARE(rig.practice->level(), 0.0);
    }
    const QStringList audioLog = rig.audio.log;
    const QStringList playerLog = rig.player.log;
    rig.clock.advance(60000);
    QCOMPARE(rig.audio.log, audioLog);
    QCOMPARE(rig.player.log, playerLog);
}

} // namespace

class TestEchoPractice : public QObject
{
    Q_OBJECT

private slots:
    void pairsPlayInOrderWithPauseAndPlayback_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QList<int>>("pairs");
        QTest::addColumn<qint64>("narrationMs");
        QTest::newRow("一/二字对") << u"1"_s << QList<int>{1} << qint64(2000);
        QTest::newRow("三/二字对") << u"3"_s << QList<int>{3} << qint64(1500);
        QTest::newRow("歌谣二") << u"8"_s << QList<int>{3, 4} << qint64(2000);
        QTest::newRow("全文") << u"10"_s << QList<int>{1, 2, 3, 4, 5, 6} << qint64(1800);
        // At 慢速 the player reports the length as heard; the pause follows it.
        QTest::newRow("slowed narration") << u"5"_s << QList<int>{5} << qint64(2667);
    }
    // For each pair: its narration with the lines lit in the model's colour, then a pause of
    // the narration's length and a second while the microphone records, then the attempt at
    // once, lit in the attempt's colour, then a breath and the next pair. Every attempt is kept.
    void pairsPlayInOrderWithPauseAndPlayback()
    {
        QFETCH(QString, group);
        QFETCH(QList<int>, pairs);
        QFETCH(qint64, narrationMs);
        Rig rig;
        const qint64 pauseMs = narrationMs + 1000;
        for (int i = 0; i < pairs.size(); ++i)
            rig.audio.attempts << FakePracticeAudio::voice(int(pauseMs) - 100 * i);
        QSignalSpy finished(rig.practice.get(), &EchoPractice::finished);
        rig.practice->start(rig.inputs(group));
        QCOMPARE(rig.practice->pairCount(), pairs.size());

        QStringList expected;
        qint64 begun = 0; // the pair shows as its turn comes, its narration after a breath
        for (int i = 0; i < pairs.size(); ++i) {
            const int k = pairs.at(i);
            const qint64 t = rig.clock.now;
            QCOMPARE(rig.player.log.last(), u"setUrl "_s + rig.narrationPath(k));
            QCOMPARE(rig.practice->pairNumber(), i + 1);
            rig.narrate(narrationMs);
            QVERIFY(rig.audio.isCapturing());
            QCOMPARE(rig.audio.log.last(), u"startCapture"_s);
            rig.clock.advance(pauseMs - 1);
            QVERIFY(rig.audio.isCapturing());
            rig.clock.advance(1);
            const qint64 attemptMs = pauseMs - 100 * i;
            QCOMPARE(rig.audio.log.mid(rig.audio.log.size() - 2),
                     (QStringList{u"stopCapture"_s, u"startPlayback %1"_s.arg(attemptMs)}));
            rig.clock.advance(attemptMs);
            rig.audio.finishPlayback();
            expected << u"%1 model %2 -"_s.arg(begun).arg(k) << u"%1 model %2 model"_s.arg(t).arg(k)
                     << u"%1 turn %2 attempt"_s.arg(t + narrationMs).arg(k)
                     << u"%1 playback %2 attempt"_s.arg(t + narrationMs + pauseMs).arg(k);
            begun = rig.clock.now;
            if (i + 1 < pairs.size()) {
                // A breath between the child's voice and the next narration.
                const qsizetype before = rig.player.log.size();
                rig.clock.advance(EchoPractice::kBetweenPairsMs - 1);
                QCOMPARE(rig.player.log.size(), before);
                rig.clock.advance(1);
            }
        }
        expected << u"%1 done 0 -"_s.arg(rig.clock.now);
        QCOMPARE(rig.timeline, expected);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(rig.practice->phase(), Phase::Done);
        QCOMPARE(rig.audio.played.size(), pairs.size());
        QVERIFY(rig.notices.isEmpty());

        // Each attempt as a dated take of its pair, noted in the journal.
        QCOMPARE(rig.kept.size(), pairs.size());
        QCOMPARE(rig.takesOnDisk().size(), pairs.size());
        const QString journal =
            QString::fromUtf8(rig.folder.readBytes(u"\\txt\\journal\\"_s + kPlayer + u".csv"_s));
        for (int i = 0; i < pairs.size(); ++i) {
            const QString name = QFileInfo(rig.kept.at(i)).fileName();
            QVERIFY2(name.startsWith(u"%1-20250314-1605"_s.arg(pairs.at(i))), qPrintable(name));
            QVERIFY2(journal.contains(u",practice,"_s +
                                      QString::number((pauseMs - 100 * i) / 1000.0) +
                                      u",wav\\1\\2\\practice\\12\\"_s + name),
                     qPrintable(journal));
        }
        expectAtRest(rig);
    }

    // While the child speaks: the lines stay lit, "轮到你了" shows with whole seconds left,
    // and the bar follows the microphone, on a decibel scale.
    void turnShowsCueCountdownAndLevel()
    {
        Rig rig;
        rig.audio.attempts << FakePracticeAudio::voice(3400);
        QSignalSpy levels(rig.practice.get(), &EchoPractice::levelChanged);
        rig.practice->start(rig.inputs(u"2"_s));
        rig.player.beginItem(0, 2400);
        QCOMPARE(rig.practice->highlightedLines(), (QList<int>{3, 4}));
        QCOMPARE(rig.practice->highlight(), Highlight::Model);
        QCOMPARE(rig.practice->cue(), QString());
        rig.audio.speak(0.5); // the narration, heard by the microphone: not the child
        QVERIFY(levels.isEmpty());
        rig.clock.advance(2400);
        rig.player.finish();

        QCOMPARE(rig.practice->cue(), u"轮到你了"_s);
        QCOMPARE(rig.practice->highlightedLines(), (QList<int>{3, 4}));
        QCOMPARE(rig.practice->highlight(), Highlight::Attempt);
        QList<int> countdown{rig.practice->countdownSeconds()};
        connect(rig.practice.get(), &EchoPractice::changed, this, [&] {
            if (rig.practice->phase() == Phase::YourTurn)
                countdown << rig.practice->countdownSeconds();
        });
        rig.audio.speak(std::pow(10.0, -30.0 / 20)); // -30 dBFS
        QCOMPARE(levels.size(), 2);
        QVERIFY(qAbs(levels.last().at(0).toDouble() - 0.5) < 1e-9);
        QVERIFY(qAbs(rig.practice->level() - 0.5) < 1e-9);
        rig.audio.speak(1.0);
        QCOMPARE(rig.practice->level(), 1.0);
        rig.audio.speak(0.0005);
        QCOMPARE(rig.practice->level(), 0.0);
        rig.audio.speak(0.2);
        for (int ms = 0; ms < 3400; ms += 100)
            rig.clock.advance(100);
        // 3.4 s: 4 at first, then 3, 2 and 1 on the whole seconds that are left.
        QCOMPARE(countdown, (QList<int>{4, 3, 2, 1}));
        QCOMPARE(rig.practice->phase(), Phase::Playback);
        QCOMPARE(rig.practice->countdownSeconds(), 0);
        QCOMPARE(rig.practice->level(), 0.0);
        QCOMPARE(rig.practice->cue(), QString());
    }

    void attemptLoudness_data()
    {
        QTest::addColumn<double>("rms");
        QTest::addColumn<bool>("playedBack");
        QTest::newRow("nothing") << 0.0 << false;
        QTest::newRow("just below the threshold") << EchoPractice::kSilenceRms * 0.9 << false;
        QTest::newRow("a whisper") << EchoPractice::kSilenceRms * 1.5 << true;
        QTest::newRow("speech") << 0.1 << true;
    }
    void attemptLoudness()
    {
        QFETCH(double, rms);
        QFETCH(bool, playedBack);
        Rig rig;
        rig.audio.attempts << FakePracticeAudio::voice(2000, rms);
        rig.practice->start(rig.inputs(u"4"_s));
        rig.narrate(1000);
        rig.clock.advance(2000);
        QCOMPARE(rig.practice->phase(), playedBack ? Phase::Playback : Phase::Retry);
        QCOMPARE(rig.audio.played.size(), playedBack ? 1 : 0);
    }

    void silentAttemptIsOfferedOnceMore_data()
    {
        QTest::addColumn<bool>("voiceOnSecondTry");
        QTest::newRow("heard on the second try") << true;
        QTest::newRow("silent twice") << false;
    }
    // A silent attempt is not played back: "再试一次" shows, and the same pair comes again,
    // narration and all. A second silent attempt moves on to the next pair.
    void silentAttemptIsOfferedOnceMore()
    {
        QFETCH(bool, voiceOnSecondTry);
        Rig rig;
        rig.audio.attempts << FakePracticeAudio::silence(3000)
                           << (voiceOnSecondTry ? FakePracticeAudio::voice(3000)
                                                : FakePracticeAudio::silence(3000));
        rig.practice->start(rig.inputs(u"7"_s));
        rig.narrate(2000);
        rig.clock.advance(3000);
        QCOMPARE(rig.practice->phase(), Phase::Retry);
        QCOMPARE(rig.practice->cue(), u"再试一次"_s);
        QCOMPARE(rig.practice->pair(), 1);
        QVERIFY(rig.practice->highlightedLines().isEmpty());
        QVERIFY(!rig.audio.log.join(u' ').contains(u"startPlayback"_s));
        const qsizetype requests = rig.player.log.count(u"setUrl "_s + rig.narrationPath(1));
        rig.clock.advance(EchoPractice::kRetryCueMs - 1);
        QCOMPARE(rig.player.log.count(u"setUrl "_s + rig.narrationPath(1)), requests);
        rig.clock.advance(1);
        QCOMPARE(rig.player.log.last(), u"setUrl "_s + rig.narrationPath(1));
        QCOMPARE(rig.practice->phase(), Phase::Model);

        rig.narrate(2000);
        rig.clock.advance(3000);
        if (voiceOnSecondTry) {
            QCOMPARE(rig.practice->phase(), Phase::Playback);
            QCOMPARE(rig.practice->pair(), 1);
            rig.audio.finishPlayback();
            QCOMPARE(rig.kept.size(), 1);
        } else {
            QCOMPARE(rig.audio.played.size(), 0);
            QVERIFY(rig.kept.isEmpty());
            QVERIFY(rig.takesOnDisk().isEmpty());
        }
        rig.clock.advance(EchoPractice::kBetweenPairsMs);
        QCOMPARE(rig.practice->pair(), 2);
        QCOMPARE(rig.player.log.last(), u"setUrl "_s + rig.narrationPath(2));
        // The next pair has a retry of its own.
        rig.narrate(2000);
        rig.clock.advance(3000);
        QCOMPARE(rig.practice->phase(), Phase::Retry);
    }

    void stopLeavesNothingRunning_data()
    {
        QTest::addColumn<QString>("when");
        QTest::addColumn<bool>("destroy");
        QTest::addColumn<int>("takesKept");
        for (const bool destroy : {false, true}) {
            const QString how = destroy ? u"window closed"_s : u"stop"_s;
            for (const QString& when :
                 {u"narration asked for"_s, u"narration sounding"_s, u"child's turn"_s,
                  u"playback"_s, u"retry cue"_s, u"between pairs"_s, u"done"_s}) {
                QTest::addRow("%s, %s", qPrintable(how), qPrintable(when))
                    << when << destroy
                    << (when == u"playback"_s || when == u"between pairs"_s || when == u"done"_s
                            ? 1
                            : 0);
            }
        }
    }
    // 跟读 pressed again, 上一首 / 下一首, a status marking, 返回首页 and Escape all stop practice
    // through stop(); closing the reader destroys it. Whatever it was doing, the microphone is
    // closed, nothing plays and nothing is left to run later. An attempt cut off is dropped;
    // one that was playing back is complete and kept, as are those heard before.
    void stopLeavesNothingRunning()
    {
        QFETCH(QString, when);
        QFETCH(bool, destroy);
        QFETCH(int, takesKept);
        Rig rig;
        rig.audio.attempts << (when == u"retry cue"_s ? FakePracticeAudio::silence(2000)
                                                      : FakePracticeAudio::voice(2000));
        rig.practice->start(rig.inputs(when == u"done"_s ? u"1"_s : u"7"_s));
        if (when != u"narration asked for"_s) {
            rig.player.beginItem(0, 1000);
            if (when != u"narration sounding"_s) {
                rig.clock.advance(1000);
                rig.player.finish();
                if (when != u"child's turn"_s) {
                    rig.clock.advance(2000);
                    if (when == u"between pairs"_s || when == u"done"_s)
                        rig.audio.finishPlayback();
                }
            }
        }
        const QMap<QString, Phase> phases{{u"narration asked for"_s, Phase::Model},
                                          {u"narration sounding"_s, Phase::Model},
                                          {u"child's turn"_s, Phase::YourTurn},
                                          {u"playback"_s, Phase::Playback},
                                          {u"retry cue"_s, Phase::Retry},
                                          {u"between pairs"_s, Phase::Model},
                                          {u"done"_s, Phase::Done}};
        QCOMPARE(rig.practice->phase(), phases.value(when));
        if (destroy) {
            rig.practice.reset();
        } else {
            rig.practice->stop();
            QCOMPARE(rig.practice->phase(), Phase::Idle);
            QCOMPARE(rig.practice->pair(), 0);
        }
        expectAtRest(rig);
        QCOMPARE(rig.takesOnDisk().size(), takesKept);
        QVERIFY(rig.notices.isEmpty());
    }

    // Practice starts over when started again, from the first pair, and a stopped practice can
    // be started again.
    void startAgainBeginsAnew()
    {
        Rig rig;
        rig.audio.attempts << FakePracticeAudio::voice(2000) << FakePracticeAudio::voice(2000);
        rig.practice->start(rig.inputs(u"9"_s));
        rig.narrate(1000);
        rig.clock.advance(2000);
        rig.audio.finishPlayback();
        rig.clock.advance(EchoPractice::kBetweenPairsMs);
        QCOMPARE(rig.practice->pair(), 6);
        rig.player.beginItem(0, 1000);
        rig.practice->start(rig.inputs(u"9"_s));
        QCOMPARE(rig.practice->pair(), 5);
        QCOMPARE(rig.player.log.mid(rig.player.log.size() - 2),
                 (QStringList{u"stop"_s, u"setUrl "_s + rig.narrationPath(5)}));
        QCOMPARE(rig.clock.pending(), 1); // only the new narration's start
        rig.practice->stop();
        rig.practice->start(rig.inputs(u"9"_s));
        QCOMPARE(rig.practice->phase(), Phase::Model);
    }

    void withoutMicrophoneTheModelStillPlays_data()
    {
        QTest::addColumn<bool>("microphone");
        QTest::newRow("no microphone") << false;
        QTest::newRow("microphone that cannot record") << true;
    }
    // No microphone: each pair's narration and pause, with the countdown, and nothing to hear
    // back; the child is told once that nothing can be recorded.
    void withoutMicrophoneTheModelStillPlays()
    {
        QFETCH(bool, microphone);
        Rig rig;
        rig.audio.microphone = microphone;
        rig.audio.refuseCapture = true;
        rig.practice->start(rig.inputs(u"7"_s));
        for (int k = 1; k <= 2; ++k) {
            QCOMPARE(rig.player.log.last(), u"setUrl "_s + rig.narrationPath(k));
            rig.narrate(1500);
            QCOMPARE(rig.practice->phase(), Phase::YourTurn);
            QCOMPARE(rig.practice->cue(), u"轮到你了"_s);
            QCOMPARE(rig.practice->countdownSeconds(), 3);
            rig.clock.advance(2499);
            QCOMPARE(rig.practice->phase(), Phase::YourTurn);
            rig.clock.advance(1);
        }
        QCOMPARE(rig.practice->phase(), Phase::Done);
        QCOMPARE(rig.notices, QStringList{u"没有麦克风，只能听，不能录。"_s});
        QVERIFY(!rig.practice->canRecord());
        // A microphone that refused once is not asked again in the same practice.
        QCOMPARE(rig.audio.log, microphone ? QStringList{u"startCapture"_s} : QStringList());
        QVERIFY(rig.takesOnDisk().isEmpty());
    }

    void deviceLostStopsWithNotice_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("takesKept");
        QTest::newRow("speaker gone during the narration") << u"player"_s << 0;
        QTest::newRow("microphone gone during the turn") << u"microphone"_s << 0;
        QTest::newRow("speaker refuses the attempt") << u"refused"_s << 1;
        QTest::newRow("speaker gone during the attempt") << u"speaker"_s << 1;
    }
    void deviceLostStopsWithNotice()
    {
        QFETCH(QString, what);
        QFETCH(int, takesKept);
        Rig rig;
        rig.audio.attempts << FakePracticeAudio::voice(2500);
        rig.audio.refusePlayback = what == u"refused"_s;
        rig.practice->start(rig.inputs(u"10"_s));
        rig.player.beginItem(0, 1500);
        if (what == u"player"_s) {
            emit rig.player.soundDeviceUnavailable();
        } else {
            rig.clock.advance(1500);
            rig.player.finish();
            if (what == u"microphone"_s) {
                rig.audio.loseDevice();
            } else {
                rig.clock.advance(2500);
                if (what == u"speaker"_s)
                    rig.audio.loseDevice();
            }
        }
        QCOMPARE(rig.practice->phase(), Phase::Idle);
        QCOMPARE(rig.notices, QStringList{noSoundDeviceNotice()});
        expectAtRest(rig);
        QCOMPARE(rig.takesOnDisk().size(), takesKept);
    }

    void pairsThatCannotPlayAreSkipped_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("narration file missing") << u"missing"_s;
        QTest::newRow("narration never starts") << u"silent"_s;
        QTest::newRow("narration refused at once") << u"refused"_s;
    }
    // 歌谣二 plays pairs 3 and 4; pair 3 cannot be heard, so practice goes on with pair 4.
    void pairsThatCannotPlayAreSkipped()
    {
        QFETCH(QString, fault);
        Rig rig;
        if (fault == u"missing"_s)
            rig.folder.remove(Rig::narration(3));
        rig.practice->start(rig.inputs(u"8"_s));
        if (fault == u"silent"_s) {
            QCOMPARE(rig.player.log.last(), u"setUrl "_s + rig.narrationPath(3));
            rig.clock.advance(EchoPractice::kStartTimeoutMs - 1);
            QCOMPARE(rig.practice->pair(), 3);
            rig.clock.advance(1);
            QCOMPARE(rig.player.log.mid(rig.player.log.size() - 2),
                     (QStringList{u"stop"_s, u"setUrl "_s + rig.narrationPath(4)}));
        } else if (fault == u"refused"_s) {
            rig.player.finish();
        }
        QCOMPARE(rig.practice->pair(), 4);
        QCOMPARE(rig.player.log.last(), u"setUrl "_s + rig.narrationPath(4));
        if (fault == u"missing"_s)
            QVERIFY(!rig.player.log.contains(u"setUrl "_s + rig.narrationPath(3)));
        QVERIFY(!rig.timeline.join(u'|').contains(u"model 3 model"_s));
        QVERIFY(rig.audio.log.isEmpty());
        QVERIFY(rig.notices.isEmpty());
    }

    void noNarrationAtAllEndsAtOnce()
    {
        Rig rig;
        for (int k = 1; k <= 6; ++k)
            rig.folder.remove(Rig::narration(k));
        QSignalSpy finished(rig.practice.get(), &EchoPractice::finished);
        rig.practice->start(rig.inputs(u"10"_s));
        QCOMPARE(rig.practice->phase(), Phase::Done);
        QCOMPARE(finished.size(), 1);
        expectAtRest(rig);
    }

    // A narration whose end is never reported, and an attempt whose playback never ends, are
    // taken as over some time after they should have been heard: practice never hangs.
    void soundsThatNeverEndDoNotHang()
    {
        Rig rig;
        rig.audio.attempts << FakePracticeAudio::voice(2000) << FakePracticeAudio::voice(2000);
        rig.practice->start(rig.inputs(u"7"_s));
        rig.player.beginItem(0, 1000);
        rig.clock.advance(1000 + EchoPractice::kEndGraceMs - 1);
        QCOMPARE(rig.practice->phase(), Phase::Model);
        rig.clock.advance(1);
        QCOMPARE(rig.practice->phase(), Phase::YourTurn);
        QCOMPARE(rig.player.log.last(), u"stop"_s);
        QCOMPARE(rig.player.state(), MediaPlayer::State::Stopped);
        QVERIFY(rig.audio.isCapturing());
        rig.clock.advance(2000);
        QCOMPARE(rig.practice->phase(), Phase::Playback);
        rig.clock.advance(2000 + EchoPractice::kEndGraceMs);
        QCOMPARE(rig.audio.log.last(), u"stopPlayback"_s);
        QCOMPARE(rig.kept.size(), 1);
        rig.clock.advance(EchoPractice::kBetweenPairsMs);
        QCOMPARE(rig.practice->pair(), 2);
        QCOMPARE(rig.player.log.last(), u"setUrl "_s + rig.narrationPath(2));
    }

    void levelScale_data()
    {
        QTest::addColumn<double>("rms");
        QTest::addColumn<double>("level");
        QTest::newRow("silence") << 0.0 << 0.0;
        QTest::newRow("-60 dBFS") << 0.001 << 0.0;
        QTest::newRow("-30 dBFS") << std::pow(10.0, -1.5) << 0.5;
        QTest::newRow("full scale") << 1.0 << 1.0;
        QTest::newRow("past full scale") << 2.0 << 1.0;
        QTest::newRow("not a number") << std::nan("") << 0.0;
    }
    void levelScale()
    {
        QFETCH(double, rms);
        QFETCH(double, level);
        QVERIFY(qAbs(EchoPractice::levelForRms(rms) - level) < 1e-9);
    }

    void takeLoudness_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("channels");
        QTest::addColumn<double>("amplitude"); // of the sine, in full scale
        QTest::addColumn<int>("silentMsAround");
        QTest::addColumn<double>("loudest");
        QTest::newRow("16-bit full-scale sine") << 16 << 1 << 1.0 << 0 << 0.707;
        QTest::newRow("16-bit stereo, half scale") << 16 << 2 << 0.5 << 0 << 0.354;
        QTest::newRow("8-bit silence") << 8 << 1 << 0.0 << 0 << 0.0;
        QTest::newRow("8-bit half scale") << 8 << 1 << 0.5 << 0 << 0.354;
        QTest::newRow("32-bit quiet") << 32 << 1 << 0.01 << 0 << 0.00707;
        // A short word in a long take counts as loud as it is, not as the take's average.
        QTest::newRow("a word in two seconds of silence") << 16 << 1 << 0.2 << 1000 << 0.141;
    }
    void takeLoudness()
    {
        QFETCH(int, bits);
        QFETCH(int, channels);
        QFETCH(double, amplitude);
        QFETCH(int, silentMsAround);
        QFETCH(double, loudest);
        PracticeTake take;
        const int bytes = bits / 8;
        take.format = {bytes * channels, bits, 16000, channels, bytes * channels * 16000};
        const int voiceFrames = 1600; // 100 ms
        const int silentFrames = 16 * silentMsAround;
        for (int f = -silentFrames; f < voiceFrames + silentFrames; ++f) {
            const double x = f < 0 || f >= voiceFrames
                                 ? 0.0
                                 : amplitude * std::sin(2 * 3.14159265358979 * 400 * f / 16000);
            for (int c = 0; c < channels; ++c) {
                if (bits == 8) {
                    take.pcm.append(char(quint8(std::lround(128 + 127 * x))));
                } else if (bits == 16) {
                    const auto v = qint16(std::lround(32767 * x));
                    take.pcm.append(reinterpret_cast<const char*>(&v), 2);
                } else {
                    const auto v = qint32(std::llround(2147483647.0 * x));
                    take.pcm.append(reinterpret_cast<const char*>(&v), 4);
                }
            }
        }
        const double got = loudestLevel(take);
        QVERIFY2(qAbs(got - loudest) <= 0.03 * loudest + 1e-6, qPrintable(QString::number(got)));
        QCOMPARE(loudestLevel(PracticeTake()), 0.0);
    }

    // A machine without sound hardware: no microphone, nothing recorded, nothing played, and
    // practice says so once and plays the model.
    void qtDevicesWithoutHardware()
    {
        QtPracticeAudio audio([] { return QAudioDevice(); }, [] { return QAudioDevice(); });
        QVERIFY(!audio.hasMicrophone());
        QVERIFY(!audio.startCapture());
        QVERIFY(!audio.isCapturing());
        QVERIFY(audio.stopCapture().isEmpty());
        QVERIFY(!audio.startPlayback(FakePracticeAudio::voice(500)));
        QVERIFY(!audio.isPlaying());

        Rig rig;
        EchoPractice practice(rig.player, audio, rig.clock);
        QSignalSpy notices(&practice, &EchoPractice::notice);
        practice.start(rig.inputs(u"1"_s));
        QCOMPARE(rig.player.log.last(), u"setUrl "_s + rig.narrationPath(1));
        rig.narrate(1000);
        QCOMPARE(practice.phase(), Phase::YourTurn);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), EchoPractice::noMicrophoneNotice());
    }

    // The program's own timers: each call once, in time order, and a cancelled one never.
    void qtClockCallsOnceInOrder()
    {
        QtPracticeClock clock;
        QStringList calls;
        clock.callAfter(60, [&] { calls << u"late"_s; });
        const int cancelled = clock.callAfter(30, [&] { calls << u"cancelled"_s; });
        clock.callAfter(10, [&] { calls << u"early"_s; });
        clock.cancel(cancelled);
        clock.cancel(12345);
        const qint64 from = clock.nowMs();
        QTRY_COMPARE(calls.size(), 2);
        QTest::qWait(100);
        QCOMPARE(calls, (QStringList{u"early"_s, u"late"_s}));
        QVERIFY(clock.nowMs() - from >= 60);
        QVERIFY(clock.localTime().isValid());
    }

    // Last: the file-size limit that stands for a full disk stays with the process.
    void fullDiskDropsTheTakeAndPracticeGoesOn()
    {
        YD_SKIP_WITHOUT_SYSTEM_FAULTS();
        Rig rig;
        rig.audio.attempts << FakePracticeAudio::voice(2000) << FakePracticeAudio::voice(2000);
        QVERIFY(limitFileSize(16 * 1024));
        rig.practice->start(rig.inputs(u"7"_s));
        rig.narrate(1000);
        rig.clock.advance(2000);
        rig.audio.finishPlayback();
        QCOMPARE(rig.notices, QStringList{u"磁盘已满，未能保存。"_s});
        QVERIFY(rig.kept.isEmpty());
        QVERIFY(rig.takesOnDisk().isEmpty());
        QVERIFY(!rig.folder.exists(u"\\txt\\journal\\"_s + kPlayer + u".csv"_s));
        rig.clock.advance(EchoPractice::kBetweenPairsMs);
        QCOMPARE(rig.practice->pair(), 2);
        QCOMPARE(rig.player.log.last(), u"setUrl "_s + rig.narrationPath(2));
        rig.narrate(1000);
        rig.clock.advance(2000);
        QCOMPARE(rig.practice->phase(), Phase::Playback);
    }
};

QTEST_GUILESS_MAIN(TestEchoPractice)
#include "tst_echo_practice.moc"
