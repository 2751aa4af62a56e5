// 背一背 on the real sound server, pressed in the reader window as a child would: F8 hides the
// text, F5 starts. The monitor of the null sink hears the turn cue, the child (a 250 Hz tone
// played into the sink, which the test microphone records), after two seconds of silence the
// child again as the attempt plays back, then the model (a 2600 Hz narration), then the end cue;
// B then sounds the celebration. The tones stand well apart from the cues' notes (523 to
// 1047 Hz and their octaves), which a 10 ms window tells apart.
#include "core/app/session.h"
#include "core/reader/audio_file_player.h"
#include "core/reader/recitation.h"
#include "core/voice/loudness.h"
#include "gui/app/app_controller.h"
#include "gui/reader/reader_window.h"
#include "support/audio_probe.h"
#include "support/fake_capture_device.h"
#include "support/fakes.h"
#include "support/sandbox_folder.h"

#include <QDir>
#include <QMediaDevices>
#include <QTest>

#include <memory>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

using Phase = EchoPractice::Phase;

namespace {

constexpr double kChildHz = 250;
constexpr double kModelHz = 2600;
constexpr double kChildSeconds = 1.0;
// The cues' highest notes: the turn cue rises to 880 Hz, the end cue comes down to 523 Hz.
constexpr double kTurnCueHz = 880;
constexpr double kEndCueHz = 523.3;
// The celebration of 背会 ends on the octave above.
constexpr double kCelebrateHz = 1046.5;

std::vector<float> monoOf(const PracticeTake& take)
{
    std::vector<float> mono;
    const auto* pcm = reinterpret_cast<const qint16*>(take.pcm.constData());
    for (qsizetype i = 0; i < take.pcm.size() / 2; i += take.format.channels)
        mono.push_back(float(pcm[i]) / 32768.0f);
    return mono;
}

} // namespace

class TestReciteAudio : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(!QMediaDevices::defaultAudioOutput().isNull(),
                 "no audio output: these tests need the PulseAudio test server");
        QVERIFY2(captureDelivers(), "the test microphone delivers nothing");
    }

    // The cues as made by the build: soft (below the narration's -16 LUFS, far from clipping),
    // and each a chime of its own notes.
    void theCuesAreSoftChimes()
    {
        const CueSounds cues = CueSounds::load(u":/cues"_s);
        for (const auto& [name, cue, hz] :
             {std::tuple{"turn", cues.turn, kTurnCueHz}, std::tuple{"end", cues.end, kEndCueHz},
              std::tuple{"celebrate", cues.celebrate, kCelebrateHz}}) {
            QVERIFY2(!cue.isEmpty(), name);
            const std::vector<float> mono = monoOf(cue);
            std::vector<float> looped;
            while (looped.size() < size_t(2 * cue.format.samplesPerSec))
                looped.insert(looped.end(), mono.begin(), mono.end());
            const voice::Loudness loudness =
                voice::measureLoudness(looped, cue.format.samplesPerSec);
            QVERIFY2(loudness.lufs <= -18 && loudness.lufs > -30,
                     qPrintable(u"%1: %2 LUFS"_s.arg(QLatin1StringView(name)).arg(loudness.lufs)));
            QVERIFY(loudness.samplePeak < 0.7);
            QVERIFY2(cue.durationMs() < 1200, name);
            QVERIFY2(toneAmplitude(mono, hz, cue.format.samplesPerSec) > 0.01, name);
        }
    }

    void reciteCycleHeardOnTheMonitor()
    {
        SandboxFolder folder;
        folder.writeGbk(AppFolder::volumeName(Volume::Upper), SandboxFolder::syntheticVolume());
        QVERIFY(writeTone(folder.file(u"\\mp3\\1\\1\\1.mp3"_s), kModelHz, 1.0, 44100, 1,
                          SoundFileKind::Mp3));
        FakeClock clock;
        RecordingPageLauncher launcher;
        MemorySettingsStore settings;
        AudioFilePlayer player;
        player.setVolume(100);
        FakeCaptureDevice capture;
        Session session({AppFolder(folder.path()), QString()}, clock, launcher);
        SessionState& state = session.state();
        state.UserNo = u"1"_s;
        state.BookName = Volume::Upper;
        state.TextGroupFlag = 3;
        state.player = yd::Player::numbered(1);
        AppController app(session, {clock, launcher, settings, player, capture});
        app.OpenGroup(u"1"_s);
        lwdy* reader = app.readerWindow();
        reader->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(reader));
        QTRY_COMPARE_WITH_TIMEOUT(player.state(), MediaPlayer::State::Stopped, 5000);

        MonitorRecorder monitor;
        QList<Phase> phases;
        QList<qint64> startedAt;
        std::unique_ptr<TonePlayer> child;
        const EchoPractice& practice = app.readerModel().practice();
        connect(&app.readerModel(), &ReaderModel::practiceChanged, this, [&] {
            if (phases.isEmpty() || phases.last() != practice.phase()) {
                phases << practice.phase();
                startedAt << monitor.sampleCount();
            }
            if (practice.phase() == Phase::YourTurn && !child)
                child = std::make_unique<TonePlayer>(kChildHz, kChildSeconds);
        });
        QVERIFY(monitor.start());
        QTest::keyClick(reader->windowHandle(), Qt::Key_F8);
        QTest::keyClick(reader->windowHandle(), Qt::Key_F5);
        QTRY_COMPARE_WITH_TIMEOUT(practice.phase(), Phase::Done, 20000);
        QTest::qWait(1200); // the end cue
        // 背会: the small celebration.
        const double markedAt = double(monitor.sampleCount()) / MonitorRecorder::kRate;
        QTest::keyClick(reader->windowHandle(), Qt::Key_B);
        QTest::qWait(1200);
        monitor.stop();
        child.reset();

        // 背会 ends the recitation's last phase.
        QCOMPARE(phases, (QList<Phase>{Phase::Cue, Phase::YourTurn, Phase::Playback, Phase::Model,
                                       Phase::Done, Phase::Idle}));
        auto at = [&](Phase phase) {
            return double(startedAt.at(phases.indexOf(phase))) / MonitorRecorder::kRate;
        };
        const auto all = std::span<const float>(monitor.samples());
        // The child and the model are loud tones; a cue's notes stand at a fifth of full scale.
        auto heard = [&](double hz, double from, double to,
                         double least = 0.1) -> std::optional<ToneSpan> {
            const auto first = size_t(std::max(0.0, from) * MonitorRecorder::kRate);
            const auto last = std::min(all.size(), size_t(to * MonitorRecorder::kRate));
            if (first >= last)
                return std::nullopt;
            auto span =
                findTone(all.subspan(first, last - first), MonitorRecorder::kRate, hz, least);
            if (span) {
                span->startSeconds += from;
                span->endSeconds += from;
            }
            return span;
        };
        const double end = double(all.size()) / MonitorRecorder::kRate;
        constexpr double kCueLevel = 0.05;
        QVERIFY2(heard(kTurnCueHz, at(Phase::Cue), at(Phase::YourTurn) + 0.1, kCueLevel),
                 "the turn cue was not heard");
        const auto saying = heard(kChildHz, at(Phase::YourTurn), at(Phase::Playback));
        QVERIFY2(saying, "the child was not heard during its turn");
        // The turn ends two seconds after the voice stops.
        const double quiet = at(Phase::Playback) - saying->endSeconds;
        QVERIFY2(quiet > 1.7 && quiet < 3.0, qPrintable(QString::number(quiet)));
        const auto hearing = heard(kChildHz, at(Phase::Playback), at(Phase::Model) + 0.1);
        QVERIFY2(hearing, "the attempt was not played back");
        QVERIFY(hearing->endSeconds - hearing->startSeconds > kChildSeconds * 0.7);
        QVERIFY2(!heard(kModelHz, 0, at(Phase::Model)), "the model came before the attempt");
        const auto model = heard(kModelHz, at(Phase::Model), markedAt);
        QVERIFY2(model, "the model was not heard after the attempt");
        QVERIFY2(heard(kEndCueHz, model->endSeconds, markedAt, kCueLevel),
                 "the end cue was not heard");
        QVERIFY2(!heard(kCelebrateHz, 0, at(Phase::Done), kCueLevel),
                 "the celebration came before 背会");
        QVERIFY2(heard(kCelebrateHz, markedAt, end, kCueLevel), "背会 was not celebrated");

        const QStringList takes =
            QDir(folder.file(u"\\wav\\1\\1\\practice\\1"_s)).entryList({u"r-*.wav"_s});
        QCOMPARE(takes.size(), 1);
        int rate = 0;
        const std::vector<float> take =
            firstChannelOf(folder.file(u"\\wav\\1\\1\\practice\\1\\"_s + takes.first()), &rate);
        QVERIFY2(findTone(take, rate, kChildHz), "the kept take does not hold the child's voice");
    }
};

QTEST_MAIN(TestReciteAudio)
#include "tst_recite_audio.moc"
