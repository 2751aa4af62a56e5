// Echo practice on the real sound server. The narration is a 660 Hz tone; the child at the
// microphone is a 1000 Hz tone played into the null sink during the pause, which the test
// microphone (the sink's monitor) records. The sink's monitor then hears the model, the child,
// and the child again as the attempt plays back.
#include "core/common/sound_streams.h"
#include "core/reader/audio_file_player.h"
#include "core/reader/echo_practice.h"
#include "core/reader/sound_file_reader.h"
#include "support/audio_probe.h"
#include "support/sandbox_folder.h"
#include "support/system_faults.h"

#include <QDir>
#include <QMediaDevices>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

using Phase = EchoPractice::Phase;

namespace {

constexpr double kModelHz = 660;
constexpr double kChildHz = 1000;
constexpr double kNarrationSeconds = 0.8;

struct Rig
{
    Rig()
    {
        if (!writeTone(folder.file(u"\\mp3\\1\\3\\4.mp3"_s), kModelHz, kNarrationSeconds, 44100, 1,
                       SoundFileKind::Mp3))
            qFatal("cannot write the narration");
        player.setVolume(100);
        QObject::connect(&practice, &EchoPractice::changed, [this] {
            if (phases.isEmpty() || phases.last() != practice.phase()) {
                phases << practice.phase();
                startedAt << monitor.sampleCount();
            }
        });
    }

    // Where in the monitor's recording the practice first entered the phase.
    double secondsAt(Phase phase) const
    {
        const qsizetype i = phases.indexOf(phase);
        return i < 0 ? -1 : double(startedAt.at(i)) / MonitorRecorder::kRate;
    }
    std::optional<ToneSpan> heard(double hz, double from, double to) const
    {
        const auto all = std::span<const float>(monitor.samples());
        const auto first = size_t(std::max(0.0, from) * MonitorRecorder::kRate);
        const auto last = std::min(all.size(), size_t(to * MonitorRecorder::kRate));
        if (first >= last)
            return std::nullopt;
        auto span = findTone(all.subspan(first, last - first), MonitorRecorder::kRate, hz);
        if (span) {
            span->startSeconds += from;
            span->endSeconds += from;
        }
        return span;
    }
    QStringList takes() const
    {
        return QDir(folder.file(u"\\wav\\1\\2\\practice\\4"_s)).entryList(QDir::Files);
    }

    SandboxFolder folder;
    AudioFilePlayer player;
    QtPracticeAudio audio;
    QtPracticeClock clock;
    EchoPractice practice{player, audio, clock};
    MonitorRecorder monitor;
    QList<Phase> phases;
    QList<qint64> startedAt;
    PracticeInputs inputs{AppFolder(folder.path()), Player::numbered(2),
                          PieceAddress{Volume::Upper, 4, *GroupCode::fromNumber(3)}};
};

} // namespace

class TestPracticeAudio : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(!QMediaDevices::defaultAudioOutput().isNull(),
                 "no audio output: these tests need the PulseAudio test server");
        QVERIFY2(captureDelivers(), "the test microphone delivers nothing");
    }

    void modelThenChildThenTheChildAgain()
    {
        Rig rig;
        std::unique_ptr<TonePlayer> child;
        connect(&rig.practice, &EchoPractice::changed, this, [&] {
            if (rig.practice.phase() == Phase::YourTurn && !child)
                child = std::make_unique<TonePlayer>(kChildHz, 1.0);
        });
        QVERIFY(rig.monitor.start());
        rig.practice.start(rig.inputs);
        QTRY_COMPARE_WITH_TIMEOUT(rig.practice.phase(), Phase::Done, 15000);
        QTest::qWait(200);
        rig.monitor.stop();
        child.reset();

        QCOMPARE(rig.phases,
                 (QList<Phase>{Phase::Model, Phase::YourTurn, Phase::Playback, Phase::Done}));
        const double turn = rig.secondsAt(Phase::YourTurn);
        const double playback = rig.secondsAt(Phase::Playback);
        // The pause lasts the narration and a second.
        QVERIFY2(qAbs(playback - turn - (kNarrationSeconds + 1.0)) < 0.1,
                 qPrintable(u"turn at %1 s, playback at %2 s"_s.arg(turn).arg(playback)));

        const auto model = rig.heard(kModelHz, 0, turn + 0.2);
        QVERIFY2(model, "the model was not heard");
        QVERIFY2(qAbs(model->endSeconds - model->startSeconds - kNarrationSeconds) < 0.05,
                 qPrintable(QString::number(model->endSeconds - model->startSeconds)));
        const double end = double(rig.monitor.sampleCount()) / MonitorRecorder::kRate;
        QVERIFY2(!rig.heard(kModelHz, turn + 0.2, end), "the model sounded again");
        QVERIFY2(!rig.heard(kChildHz, 0, turn), "the child was heard before its turn");
        const auto saying = rig.heard(kChildHz, turn, playback);
        QVERIFY2(saying, "the child was not heard during its turn");
        const auto hearing = rig.heard(kChildHz, playback, end);
        QVERIFY2(hearing, "the attempt was not played back");
        // The attempt holds the child's second of voice, not the model's.
        QVERIFY2(hearing->endSeconds - hearing->startSeconds > 0.7,
                 qPrintable(QString::number(hearing->endSeconds - hearing->startSeconds)));

        const QStringList takes = rig.takes();
        QCOMPARE(takes.size(), 1);
        QVERIFY2(takes.first().startsWith(u"3-"_s), qPrintable(takes.first()));
        int rate = 0;
        const std::vector<float> take =
            firstChannelOf(rig.folder.file(u"\\wav\\1\\2\\practice\\4\\"_s + takes.first()), &rate);
        const auto inTake = findTone(take, rate, kChildHz);
        QVERIFY2(inTake, "the kept take does not hold the child's voice");
        QVERIFY(!findTone(take, rate, kModelHz));
    }

    // Nothing at the microphone: "再试一次" instead of a playback, the pair once more, then
    // the end, and no take.
    void silenceAtTheMicrophoneAsksOnceMore()
    {
        Rig rig;
        QVERIFY(rig.monitor.start());
        rig.practice.start(rig.inputs);
        QTRY_COMPARE_WITH_TIMEOUT(rig.practice.phase(), Phase::Done, 20000);
        rig.monitor.stop();
        QCOMPARE(rig.phases, (QList<Phase>{Phase::Model, Phase::YourTurn, Phase::Retry,
                                           Phase::Model, Phase::YourTurn, Phase::Done}));
        QVERIFY(rig.takes().isEmpty());
        const double end = double(rig.monitor.sampleCount()) / MonitorRecorder::kRate;
        QVERIFY(rig.heard(kModelHz, rig.secondsAt(Phase::Retry), end));
    }

    // Last, since it takes the server away: the sound server gone while the child speaks ends
    // practice with a notice; nothing is left running or waiting.
    void serverLostDuringTheTurn()
    {
        if (!privateSoundServerAvailable())
            QSKIP("needs the private sound server of scripts/test, which it stops and restarts");
        Rig rig;
        QStringList notices;
        connect(&rig.practice, &EchoPractice::notice, this,
                [&](const QString& text) { notices << text; });
        std::unique_ptr<TonePlayer> child;
        bool stopped = false;
        connect(&rig.practice, &EchoPractice::changed, this, [&] {
            if (rig.practice.phase() == Phase::YourTurn && !child) {
                child = std::make_unique<TonePlayer>(kChildHz, 1.0);
                QTimer::singleShot(300, this, [&] { stopped = stopSoundServer(); });
            }
        });
        rig.practice.start(rig.inputs);
        QTRY_VERIFY_WITH_TIMEOUT(stopped, 10000);
        m_serverDown = true;
        QTRY_COMPARE_WITH_TIMEOUT(rig.practice.phase(), Phase::Idle, 15000);
        QCOMPARE(notices, QStringList{soundServerLostNotice()});
        QVERIFY(!rig.audio.isCapturing());
        QVERIFY(!rig.audio.isPlaying());
        QCOMPARE(rig.player.state(), MediaPlayer::State::Stopped);
        child.reset();
        QVERIFY(startSoundServer());
        m_serverDown = false;
    }

    void cleanup()
    {
        if (m_serverDown)
            QVERIFY(startSoundServer());
        m_serverDown = false;
    }

private:
    bool m_serverDown = false;
};

QTEST_GUILESS_MAIN(TestPracticeAudio)
#include "tst_practice_audio.moc"
