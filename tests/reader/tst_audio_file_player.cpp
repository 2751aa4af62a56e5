#include "core/reader/audio_file_player.h"
#include "support/audio_probe.h"

#include <QAudioDevice>
#include <QDateTime>
#include <QFile>
#include <QMediaDevices>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

namespace {

using State = MediaPlayer::State;

struct Tone
{
    SoundFileKind kind = SoundFileKind::Wav16;
    int rate = 48000;
    int channels = 2;
    double frequency = 0;
    double seconds = 0;
};

// Seconds of the recording in which the tone sounds, counted in 10 ms windows.
double soundingSeconds(const std::vector<float>& samples, double frequency)
{
    const size_t window = MonitorRecorder::kRate / 100;
    int windows = 0;
    for (size_t at = 0; at + window <= samples.size(); at += window) {
        const auto part = std::span<const float>(samples).subspan(at, window);
        if (toneAmplitude(part, frequency, MonitorRecorder::kRate) >= 0.1)
            ++windows;
    }
    return windows / 100.0;
}

QList<State> statesOf(const QSignalSpy& spy)
{
    QList<State> states;
    for (const QList<QVariant>& args : spy)
        states.append(args.at(0).value<State>());
    return states;
}

} // namespace

class TestAudioFilePlayer : public QObject
{
    Q_OBJECT

private:
    QString writeFile(const QString& name, const Tone& tone)
    {
        const QString path = m_dir.filePath(name);
        if (!writeTone(path, tone.frequency, tone.seconds, tone.rate, tone.channels, tone.kind))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    QString writeText(const QString& name)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("not a sound file\r\n") < 0)
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY2(!QMediaDevices::defaultAudioOutput().isNull(),
                 "no audio output: these tests need the PulseAudio test server");
        QVERIFY(m_dir.isValid());
    }

    void queuePlaysInOrderSkippingWhatCannotPlay_data()
    {
        QTest::addColumn<Tone>("first");
        QTest::addColumn<QString>("middle"); // "missing" or "undecodable"
        QTest::addColumn<Tone>("last");
        QTest::newRow("missing file between wav and mp3")
            << Tone{SoundFileKind::Wav16, 48000, 2, 660, 0.4} << u"missing"_s
            << Tone{SoundFileKind::Mp3, 44100, 1, 1320, 0.4};
        QTest::newRow("undecodable file between mp3 and float wav")
            << Tone{SoundFileKind::Mp3, 48000, 2, 880, 0.4} << u"undecodable"_s
            << Tone{SoundFileKind::WavFloat, 22050, 1, 1500, 0.4};
    }
    void queuePlaysInOrderSkippingWhatCannotPlay()
    {
        QFETCH(Tone, first);
        QFETCH(QString, middle);
        QFETCH(Tone, last);
        const QString firstPath =
            writeFile(QString::fromUtf8(QTest::currentDataTag()) + u"-1"_s, first);
        const QString middlePath =
            middle == u"missing"_s
                ? m_dir.filePath(u"nowhere.wav"_s)
                : writeText(QString::fromUtf8(QTest::currentDataTag()) + u"-2.mp3"_s);
        const QString lastPath =
            writeFile(QString::fromUtf8(QTest::currentDataTag()) + u"-3"_s, last);

        MonitorRecorder recorder;
        QVERIFY2(recorder.start(), "cannot record the null sink's monitor");
        AudioFilePlayer player;
        player.setVolume(100);
        QSignalSpy items(&player, &MediaPlayer::itemStarted);
        QSignalSpy states(&player, &MediaPlayer::stateChanged);
        player.newPlaylist(u"wav"_s);
        for (const QString& path : {firstPath, middlePath, lastPath})
            player.insertItem(player.currentPlaylistCount(), path);
        QCOMPARE(player.currentPlaylistCount(), 3);
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(!states.isEmpty() && player.state() == State::Stopped, 5000);
        QTest::qWait(200);
        recorder.stop();

        QCOMPARE(statesOf(states), (QList<State>{State::Playing, State::Stopped}));
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0), (QList<QVariant>{0, firstPath}));
        QCOMPARE(items.at(1), (QList<QVariant>{2, lastPath}));

        const auto a = findTone(recorder.samples(), MonitorRecorder::kRate, first.frequency);
        const auto b = findTone(recorder.samples(), MonitorRecorder::kRate, last.frequency);
        QVERIFY2(a, "the first file was not heard");
        QVERIFY2(b, "the last file was not heard");
        QVERIFY2(a->endSeconds <= b->startSeconds + 0.02,
                 qPrintable(u"first %1-%2 s, last %3-%4 s"_s.arg(a->startSeconds)
                                .arg(a->endSeconds)
                                .arg(b->startSeconds)
                                .arg(b->endSeconds)));
        // Each once and whole.
        QVERIFY(qAbs(a->endSeconds - a->startSeconds - first.seconds) < 0.05);
        QVERIFY(qAbs(b->endSeconds - b->startSeconds - last.seconds) < 0.05);

        // The queue stays loaded: play() starts it again from its first item.
        items.clear();
        player.play();
        QTRY_COMPARE_WITH_TIMEOUT(items.size(), 1, 2000);
        QCOMPARE(items.at(0).at(0).toInt(), 0);
    }

    void stoppingSilencesAtOnce_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("countAfter");
        QTest::newRow("empty path") << u"empty path"_s << 0;
        QTest::newRow("stop") << u"stop"_s << 2;
        QTest::newRow("new playlist") << u"new playlist"_s << 0;
    }
    void stoppingSilencesAtOnce()
    {
        QFETCH(QString, how);
        QFETCH(int, countAfter);
        const QString first =
            writeFile(u"long-700.wav"_s, {SoundFileKind::Wav16, 44100, 1, 700, 3});
        const QString second =
            writeFile(u"long-1400.wav"_s, {SoundFileKind::Wav16, 44100, 1, 1400, 3});
        MonitorRecorder recorder;
        QVERIFY(recorder.start());
        AudioFilePlayer player;
        player.setVolume(100);
        player.newPlaylist(u"wav"_s);
        player.insertItem(0, second);
        player.insertItem(0, first);
        QSignalSpy items(&player, &MediaPlayer::itemStarted);
        QSignalSpy states(&player, &MediaPlayer::stateChanged);
        QSignalSpy positions(&player, &MediaPlayer::positionChanged);
        player.play();
        QTRY_COMPARE_WITH_TIMEOUT(items.size(), 1, 2000);
        QCOMPARE(items.at(0).at(1).toString(), first);
        QTRY_VERIFY_WITH_TIMEOUT(!positions.isEmpty(), 2000);
        QTest::qWait(300);

        const qint64 samplesAtStop = recorder.sampleCount();
        if (how == u"empty path"_s)
            player.setUrl(QString());
        else if (how == u"stop"_s)
            player.stop();
        else
            player.newPlaylist(u"wav"_s);
        // Stopped the moment the call returns, not when the worker gets to it.
        QCOMPARE(player.state(), State::Stopped);
        QCOMPARE(statesOf(states).last(), State::Stopped);
        QCOMPARE(player.positionMs(), 0);
        QCOMPARE(player.currentPlaylistCount(), countAfter);
        positions.clear();
        QTest::qWait(700);
        recorder.stop();

        QVERIFY(positions.isEmpty());
        QCOMPARE(items.size(), 1);
        QCOMPARE(statesOf(states), (QList<State>{State::Playing, State::Stopped}));
        const auto heard = findTone(recorder.samples(), MonitorRecorder::kRate, 700);
        QVERIFY(heard);
        // Loose: the sound goes within the device's latency, far short of the file's 3 s.
        const double stopAt = double(samplesAtStop) / MonitorRecorder::kRate;
        QVERIFY2(
            heard->endSeconds < stopAt + 0.3,
            qPrintable(u"stop at %1 s, sound until %2 s"_s.arg(stopAt).arg(heard->endSeconds)));
        QVERIFY(!findTone(recorder.samples(), MonitorRecorder::kRate, 1400));
    }

    void unplayableSinglePathLeavesPlayerStopped_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("missing") << u"missing"_s;
        QTest::newRow("undecodable") << u"undecodable"_s;
        QTest::newRow("folder") << u"folder"_s;
    }
    void unplayableSinglePathLeavesPlayerStopped()
    {
        QFETCH(QString, what);
        QString path = m_dir.filePath(u"no such file.mp3"_s);
        if (what == u"undecodable"_s)
            path = writeText(u"text.wav"_s);
        else if (what == u"folder"_s)
            path = m_dir.path();
        const QString good = writeFile(u"short.wav"_s, {SoundFileKind::Wav16, 48000, 2, 500, 0.2});
        AudioFilePlayer player;
        QSignalSpy items(&player, &MediaPlayer::itemStarted);
        QSignalSpy states(&player, &MediaPlayer::stateChanged);
        player.setUrl(path);
        QTest::qWait(300);
        QCOMPARE(player.state(), State::Stopped);
        QVERIFY(states.isEmpty());
        QVERIFY(items.isEmpty());
        QCOMPARE(player.currentPlaylistCount(), 1);

        // A failed file leaves nothing behind that would stop the next one.
        player.setUrl(good);
        QTRY_COMPARE_WITH_TIMEOUT(items.size(), 1, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(statesOf(states), (QList<State>{State::Playing, State::Stopped}),
                                  3000);
    }

    // Pausing holds the sound and the position; resuming continues where it stopped rather than
    // starting over, and the file is heard once in full.
    void pauseHoldsAndResumeContinues()
    {
        const QString path = writeFile(u"pause.mp3"_s, {SoundFileKind::Mp3, 44100, 2, 600, 1.5});
        MonitorRecorder recorder;
        QVERIFY(recorder.start());
        AudioFilePlayer player;
        player.setVolume(100);
        QSignalSpy positions(&player, &MediaPlayer::positionChanged);
        QSignalSpy items(&player, &MediaPlayer::itemStarted);
        player.setUrl(path);
        QTRY_COMPARE_WITH_TIMEOUT(items.size(), 1, 2000);
        QVERIFY(qAbs(player.durationMs() - 1500) <= 30);
        QTest::qWait(500);
        player.pause();
        QTRY_COMPARE_WITH_TIMEOUT(player.state(), State::Paused, 1000);
        const qint64 heldAt = player.positionMs();
        QVERIFY2(heldAt >= 200 && heldAt <= 800, qPrintable(QString::number(heldAt)));
        positions.clear();
        QTest::qWait(600);
        QVERIFY(positions.isEmpty());
        QCOMPARE(player.positionMs(), heldAt);

        player.resume();
        QTRY_COMPARE_WITH_TIMEOUT(player.state(), State::Playing, 1000);
        QTRY_VERIFY_WITH_TIMEOUT(!positions.isEmpty(), 1000);
        qint64 previous = heldAt;
        QTRY_COMPARE_WITH_TIMEOUT(player.state(), State::Stopped, 3000);
        for (const QList<QVariant>& args : positions) {
            const qint64 at = args.at(0).toLongLong();
            QVERIFY2(at >= previous && at <= 1500, qPrintable(QString::number(at)));
            previous = at;
        }
        recorder.stop();

        const auto span = findTone(recorder.samples(), MonitorRecorder::kRate, 600);
        QVERIFY(span);
        QVERIFY2(span->endSeconds - span->startSeconds >= 2.0,
                 qPrintable(QString::number(span->endSeconds - span->startSeconds)));
        const double sounding = soundingSeconds(recorder.samples(), 600);
        QVERIFY2(qAbs(sounding - 1.5) < 0.08, qPrintable(QString::number(sounding)));
    }

    // The reader restarts the player at every step through the pieces; the twentieth start must
    // sound like the first: in real time and ending on time.
    void manyStartsOnOnePlayerStillPlayInRealTime()
    {
        const QString tone = writeFile(u"again.wav"_s, {SoundFileKind::Wav16, 44100, 1, 900, 0.5});
        AudioFilePlayer player;
        player.setVolume(100);
        QSignalSpy items(&player, &MediaPlayer::itemStarted);
        for (int start = 1; start <= 20; ++start) {
            player.setUrl(tone);
            QTRY_COMPARE_WITH_TIMEOUT(items.size(), start, 2000);
            player.setUrl(QString());
        }
        MonitorRecorder recorder;
        QVERIFY(recorder.start());
        QSignalSpy states(&player, &MediaPlayer::stateChanged);
        player.setUrl(tone);
        QTRY_COMPARE_WITH_TIMEOUT(statesOf(states), (QList<State>{State::Playing, State::Stopped}),
                                  3000);
        QTest::qWait(200);
        recorder.stop();
        const auto span = findTone(recorder.samples(), MonitorRecorder::kRate, 900);
        QVERIFY(span);
        QVERIFY2(qAbs(span->endSeconds - span->startSeconds - 0.5) < 0.05,
                 qPrintable(QString::number(span->endSeconds - span->startSeconds)));
        QVERIFY2(qAbs(soundingSeconds(recorder.samples(), 900) - 0.5) < 0.05, "the sound broke up");
    }

    // 慢速 on the speaker: a 440 Hz narration stays at 440 Hz and lasts 1 / 0.75 as long, the
    // next item follows without a gap, and itemStarted comes as each item is heard to begin, so
    // a highlight that follows it moves with the slowed voice. Back at tempo 1 the next start
    // plays as recorded.
    void slowTempoKeepsPitchAndItemsStartWhenHeard()
    {
        const QString first =
            writeFile(u"slow-440.mp3"_s, {SoundFileKind::Mp3, 44100, 1, 440, 0.9});
        const QString second =
            writeFile(u"slow-990.wav"_s, {SoundFileKind::Wav16, 22050, 1, 990, 0.6});
        MonitorRecorder recorder;
        QVERIFY(recorder.start());
        AudioFilePlayer player;
        player.setVolume(100);
        QCOMPARE(player.tempo(), 1.0);
        player.setTempo(0.75);
        QCOMPARE(player.tempo(), 0.75);
        QList<qint64> startedAt;
        QList<qint64> durations;
        connect(&player, &MediaPlayer::itemStarted, this, [&] {
            startedAt.append(QDateTime::currentMSecsSinceEpoch());
            durations.append(player.durationMs());
        });
        QSignalSpy states(&player, &MediaPlayer::stateChanged);
        player.newPlaylist(u"wav"_s);
        player.insertItem(0, first);
        player.insertItem(1, second);
        player.play();
        QTRY_COMPARE_WITH_TIMEOUT(statesOf(states), (QList<State>{State::Playing, State::Stopped}),
                                  5000);
        QTest::qWait(200);
        recorder.stop();

        const auto a = findTone(recorder.samples(), MonitorRecorder::kRate, 440);
        const auto b = findTone(recorder.samples(), MonitorRecorder::kRate, 990);
        QVERIFY2(a && b, "a slowed item was not heard");
        QVERIFY2(qAbs(a->endSeconds - a->startSeconds - 1.2) < 0.05,
                 qPrintable(QString::number(a->endSeconds - a->startSeconds)));
        QVERIFY2(qAbs(b->endSeconds - b->startSeconds - 0.8) < 0.05,
                 qPrintable(QString::number(b->endSeconds - b->startSeconds)));
        QVERIFY2(b->startSeconds <= a->endSeconds + 0.02, "a gap between the slowed items");
        const auto heard = std::span<const float>(recorder.samples())
                               .subspan(size_t((a->startSeconds + 0.1) * MonitorRecorder::kRate),
                                        size_t(MonitorRecorder::kRate));
        const double pitch = dominantFrequency(heard, MonitorRecorder::kRate, 300, 600);
        QVERIFY2(qAbs(pitch - 440) <= 0.02 * 440, qPrintable(QString::number(pitch)));

        QCOMPARE(startedAt.size(), 2);
        QVERIFY2(qAbs(durations.at(0) - 1200) <= 30, qPrintable(QString::number(durations.at(0))));
        QVERIFY2(qAbs(durations.at(1) - 800) <= 30, qPrintable(QString::number(durations.at(1))));
        const double signalled = (startedAt.at(1) - startedAt.at(0)) / 1000.0;
        const double sounded = b->startSeconds - a->startSeconds;
        QVERIFY2(qAbs(signalled - sounded) < 0.06,
                 qPrintable(u"items %1 s apart, sounds %2 s"_s.arg(signalled).arg(sounded)));

        player.setTempo(1.0);
        MonitorRecorder again;
        QVERIFY(again.start());
        states.clear();
        player.setUrl(first);
        QTRY_COMPARE_WITH_TIMEOUT(statesOf(states), (QList<State>{State::Playing, State::Stopped}),
                                  5000);
        QTest::qWait(200);
        again.stop();
        const auto normal = findTone(again.samples(), MonitorRecorder::kRate, 440);
        QVERIFY(normal);
        QVERIFY2(qAbs(normal->endSeconds - normal->startSeconds - 0.9) < 0.05,
                 qPrintable(QString::number(normal->endSeconds - normal->startSeconds)));
    }

    void volumeScalesTheSound_data()
    {
        QTest::addColumn<int>("volume");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::newRow("full") << 100 << 0.45 << 0.55;
        QTest::newRow("half way is quieter") << 50 << 0.02 << 0.2;
        QTest::newRow("muted") << 0 << 0.0 << 0.005;
    }
    void volumeScalesTheSound()
    {
        QFETCH(int, volume);
        QFETCH(double, low);
        QFETCH(double, high);
        const QString path = writeFile(u"level.wav"_s, {SoundFileKind::Wav16, 48000, 2, 750, 0.6});
        MonitorRecorder recorder;
        QVERIFY(recorder.start());
        AudioFilePlayer player;
        QCOMPARE(player.volume(), 50);
        player.setVolume(volume);
        QCOMPARE(player.volume(), volume);
        QSignalSpy states(&player, &MediaPlayer::stateChanged);
        player.setUrl(path);
        QTRY_VERIFY_WITH_TIMEOUT(states.size() == 2, 3000);
        recorder.stop();
        double loudest = 0;
        const auto& samples = recorder.samples();
        for (size_t at = 0; at + 4800 <= samples.size(); at += 4800) {
            loudest =
                std::max(loudest, toneAmplitude(std::span<const float>(samples).subspan(at, 4800),
                                                750, MonitorRecorder::kRate));
        }
        QVERIFY2(loudest >= low && loudest <= high, qPrintable(QString::number(loudest)));
    }
};

QTEST_GUILESS_MAIN(TestAudioFilePlayer)
#include "tst_audio_file_player.moc"
