// The studio's takes on a microphone, speaker and clock the test plays the part of: when a take
// stops, what is kept and where, what brings the machine voice back, and what a failing
// microphone or disk leaves behind.
#include "core/reader/playback.h"
#include "core/voice/library_form.h"
#include "core/voice/voice_studio.h"
#include "support/audio_probe.h"
#include "support/practice_fakes.h"
#include "support/recording_media_player.h"
#include "support/sandbox_folder.h"
#include "support/system_faults.h"
#include "support/voice_takes.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace yd;
using namespace yd::test;
using namespace yd::voice;
using namespace Qt::StringLiterals;

namespace {

struct Rig
{
    Rig()
    {
        folder.writeGbk(u"\\txt\\韵对晨读上卷.txt"_s, SandboxFolder::syntheticVolume());
        for (int pair = 1; pair <= 6; ++pair)
            writeTone(library(pair, 1), 660, 1.0, 22050, 1, SoundFileKind::Mp3);
        studio.setReaderName(u"王老师"_s);
        studio.open(Volume::Upper, 1);
    }
    QString library(int pair, int piece) const
    {
        return folder.file(u"\\mp3\\1\\%1\\%2.mp3"_s.arg(pair).arg(piece));
    }
    QString voice(int pair, int piece, const QString& extension = u"mp3"_s) const
    {
        return folder.file(AppFolder::voiceName(Volume::Upper, pair, piece, extension));
    }
    QString played(int pair, int piece) const
    {
        return modelReadingFile(AppFolder(folder.path()), Volume::Upper, pair, piece);
    }
    // R, the teacher reads for voiceMs, falls silent, and the take stops by itself.
    void record(const PracticeTake& take, int voiceMs = 2000)
    {
        audio.attempts = {take};
        studio.toggleTake();
        for (int ms = 0; ms < voiceMs; ms += 100) {
            audio.speak(0.1);
            clock.advance(100);
        }
        audio.speak(0.0003);
        clock.advance(VoiceStudio::kSilenceStopMs + 100);
    }
    void recordGood() { record(practiceTakeOf(spokenTake({}))); }

    SandboxFolder folder;
    FakePracticeAudio audio;
    FakePracticeClock clock;
    RecordingMediaPlayer player;
    VoiceStudio studio{AppFolder(folder.path()), audio, clock, player};
};

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestVoiceStudio : public QObject
{
    Q_OBJECT

private slots:
    // Silence before the first word does not end a take; 1.5 s of it after speech does, and
    // the take, trimmed and levelled, plays back at once.
    void takeStopsOnSilenceAfterSpeechAndPlaysBack()
    {
        Rig rig;
        rig.audio.attempts = {practiceTakeOf(spokenTake({.voiceSeconds = 2.0}))};
        rig.studio.toggleTake();
        QCOMPARE(rig.studio.phase(), VoiceStudio::Phase::Recording);
        rig.audio.speak(0.0003);
        rig.clock.advance(4000);
        QCOMPARE(rig.studio.phase(), VoiceStudio::Phase::Recording);
        for (int i = 0; i < 10; ++i) {
            rig.audio.speak(0.1);
            rig.clock.advance(100);
        }
        // The last loud fragment came 100 ms ago.
        rig.audio.speak(0.0003);
        rig.clock.advance(1300);
        QCOMPARE(rig.studio.phase(), VoiceStudio::Phase::Recording);
        rig.clock.advance(250);
        QCOMPARE(rig.studio.phase(), VoiceStudio::Phase::Playing);
        QCOMPARE(rig.audio.log.mid(rig.audio.log.size() - 2, 1), QStringList{u"stopCapture"_s});
        // What plays back is the voice alone at the library's rate: 2 s, not the 4 s recorded.
        QCOMPARE(rig.audio.played.size(), 1);
        QCOMPARE(rig.audio.played.first().format.samplesPerSec, kNarrationRate);
        QVERIFY(std::abs(rig.audio.played.first().durationMs() - 2000) < 150);
        rig.audio.finishPlayback();
        QCOMPARE(rig.studio.phase(), VoiceStudio::Phase::Review);
        QVERIFY(rig.studio.hasUnkeptTake());
        QVERIFY(!QFile::exists(rig.voice(1, 1)));
    }

    // Enter keeps the take as the pair's voice in the data folder: the mp3 in the library's
    // form, the take beside it losslessly, a manifest line saying who read which text, and from
    // then on the pair plays the teacher's voice; the library's file is untouched.
    void enterKeepsTheTakeBesideTheLibrary()
    {
        Rig rig;
        const QByteArray machine = bytesOf(rig.library(1, 1));
        rig.recordGood();
        QSignalSpy installed(&rig.studio, &VoiceStudio::installed);
        rig.studio.keep();
        QCOMPARE(installed.size(), 1);
        QCOMPARE(rig.studio.phase(), VoiceStudio::Phase::Idle);
        QVERIFY(!rig.studio.hasUnkeptTake());

        const DecodeResult mp3 = decodeSoundFile(rig.voice(1, 1), 60);
        QVERIFY(mp3.sound);
        QCOMPARE(mp3.sound->rate, kNarrationRate);
        QCOMPARE(mp3.sound->channels, 1);
        const DecodeResult take = decodeSoundFile(rig.voice(1, 1, u"flac"_s), 60);
        QVERIFY(take.sound);
        QCOMPARE(take.sound->rate, 48000);
        QVERIFY(std::abs(take.sound->seconds() - 4.0) < 0.01);
        QCOMPARE(bytesOf(rig.library(1, 1)), machine);
        QCOMPARE(rig.played(1, 1), rig.voice(1, 1));
        QCOMPARE(rig.played(2, 1), rig.library(2, 1));

        const VoiceOverlay overlay(AppFolder(rig.folder.path()), Volume::Upper);
        const PairRecord record = overlay.manifest().pairs.value({1, 1});
        QCOMPARE(record.origin, Origin::Studio);
        QCOMPARE(record.reader, u"王老师"_s);
        QCOMPARE(record.recorded, rig.clock.localTime());
        QCOMPARE(record.mp3Sha256, sha256Hex(bytesOf(rig.voice(1, 1))));
        QVERIFY(rig.studio.pairState(1).teacher);
        QVERIFY(!rig.studio.pairState(2).teacher);
        QCOMPARE(rig.studio.progressCaption(), u"上卷：老师已录 1/270 对"_s);
    }

    // A take the checks find fault with is kept only at a second Enter.
    void secondEnterKeepsATakeWithProblems()
    {
        Rig rig;
        rig.record(practiceTakeOf(spokenTake({.peak = 0.02})));
        QCOMPARE(rig.studio.check().problems, QList<TakeProblem>{TakeProblem::TooQuiet});
        rig.studio.keep();
        QVERIFY(rig.studio.keepArmed());
        QVERIFY(!QFile::exists(rig.voice(1, 1)));
        rig.studio.keep();
        QVERIFY(QFile::exists(rig.voice(1, 1)));
    }

    // A teacher who talks on for five minutes gets 30 s: the take stops there, and what is
    // played and kept is no longer.
    void takeIsCappedAtThirtySeconds()
    {
        Rig rig;
        rig.audio.attempts = {practiceTakeOf(spokenTake({.voiceSeconds = 300}))};
        rig.studio.toggleTake();
        for (int s = 0; s < 29; ++s) {
            rig.audio.speak(0.1);
            rig.clock.advance(1000);
        }
        QCOMPARE(rig.studio.phase(), VoiceStudio::Phase::Recording);
        rig.audio.speak(0.1);
        rig.clock.advance(1100);
        QCOMPARE(rig.studio.phase(), VoiceStudio::Phase::Playing);
        QVERIFY(rig.audio.played.first().durationMs() <= 30'000);
        rig.studio.keep();
        rig.studio.keep(); // too long for the pair's text
        const DecodeResult take = decodeSoundFile(rig.voice(1, 1, u"flac"_s), 600);
        QVERIFY(take.sound);
        QVERIFY2(take.sound->seconds() <= 30.0, qPrintable(QString::number(take.sound->seconds())));
    }

    void noMicrophoneIsToldAndNothingChanges()
    {
        Rig rig;
        rig.audio.microphone = false;
        QSignalSpy notices(&rig.studio, &VoiceStudio::notice);
        rig.studio.toggleTake();
        QCOMPARE(rig.studio.phase(), VoiceStudio::Phase::Idle);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().first().toString(), u"没有找到话筒，不能录音。"_s);
        rig.studio.keep();
        QVERIFY(!QFile::exists(rig.voice(1, 1)));
    }

    // The microphone going away mid-take ends it: the teacher is told, nothing is kept, the
    // voice the pair had stays.
    void microphoneLostMidTakeKeepsTheOldVoice()
    {
        Rig rig;
        rig.recordGood();
        rig.studio.keep();
        const QByteArray before = bytesOf(rig.voice(1, 1));
        rig.audio.attempts = {practiceTakeOf(spokenTake({.hz = 500}))};
        rig.studio.toggleTake();
        rig.audio.speak(0.1);
        QSignalSpy notices(&rig.studio, &VoiceStudio::notice);
        rig.audio.loseDevice();
        QCOMPARE(rig.studio.phase(), VoiceStudio::Phase::Idle);
        QVERIFY(!rig.studio.hasUnkeptTake());
        QCOMPARE(notices.size(), 1);
        QVERIFY(notices.first().first().toString().contains(u"原来的朗读还在"_s));
        rig.studio.keep();
        QCOMPARE(bytesOf(rig.voice(1, 1)), before);
    }

    // Delete brings the library's reading back; the teacher's files are moved aside, not lost.
    void deleteBringsTheMachineVoiceBack()
    {
        Rig rig;
        rig.recordGood();
        rig.studio.keep();
        const QByteArray teacher = bytesOf(rig.voice(1, 1));
        rig.studio.restoreMachineVoice();
        QVERIFY(!QFile::exists(rig.voice(1, 1)));
        QVERIFY(!QFile::exists(rig.voice(1, 1, u"flac"_s)));
        QCOMPARE(rig.played(1, 1), rig.library(1, 1));
        QVERIFY(!rig.studio.pairState(1).teacher);
        const QString kept = rig.folder.file(AppFolder::voiceKeptFolderName()) + u'/' +
                             rig.clock.localTime().toString(u"yyyy-MM-dd_HHmmss"_s);
        QCOMPARE(bytesOf(kept + u"/1/1/1.mp3"_s), teacher);
        QVERIFY(QFile::exists(kept + u"/1/1/1.flac"_s));
        QCOMPARE(rig.studio.progressCaption(), u"上卷：老师已录 0/270 对"_s);
    }

    // N goes to the next pair without a teacher's voice, across pieces and round the volume.
    void nextMissingPairAcrossPieces()
    {
        Rig rig;
        VoiceOverlay overlay(AppFolder(rig.folder.path()), Volume::Upper);
        QList<VoiceOverlay::Voice> voices;
        for (int pair = 1; pair <= 6; ++pair)
            voices.append({{pair, 1}, "mp3", {}, {}});
        voices.append({{1, 2}, "mp3", {}, {}});
        voices.append({{6, 45}, "mp3", {}, {}});
        QVERIFY(overlay.install(voices).ok());
        rig.studio.open(Volume::Upper, 1);
        rig.studio.choosePair(3);
        rig.studio.nextMissing();
        QCOMPARE(rig.studio.piece(), 2);
        QCOMPARE(rig.studio.pair(), 2);
        rig.studio.open(Volume::Upper, 45);
        rig.studio.choosePair(5);
        rig.studio.nextMissing();
        QCOMPARE(rig.studio.piece(), 2);
        QCOMPARE(rig.studio.pair(), 2);
        QVERIFY(!rig.studio.pieceFields().isEmpty());
        QCOMPARE(rig.studio.pieceFields().at(0), u"2"_s);
    }

    // Escape with a take not kept asks first; asked again it lets the take go.
    void escapeAsksBeforeAnUnkeptTakeGoes()
    {
        Rig rig;
        QVERIFY(rig.studio.requestClose());
        rig.studio.open(Volume::Upper, 1);
        rig.recordGood();
        QVERIFY(!rig.studio.requestClose());
        QVERIFY(rig.studio.confirmingClose());
        rig.studio.cancelClose();
        QVERIFY(!rig.studio.confirmingClose());
        QVERIFY(!rig.studio.requestClose());
        QVERIFY(rig.studio.requestClose());
        QVERIFY(!rig.studio.hasUnkeptTake());
        QVERIFY(!QFile::exists(rig.voice(1, 1)));
    }

    // A full disk or a folder that cannot be written while a take is kept: the pair keeps the
    // voice it had, byte for byte, the teacher is told why, and the take waits to be kept.
    void failedWriteKeepsTheOldVoice_data()
    {
        QTest::addColumn<bool>("fullDisk");
        QTest::addColumn<QString>("told");
        QTest::newRow("full disk") << true << u"磁盘已满，这一遍没有保存，原来的朗读还在。"_s;
        QTest::newRow("read-only folder")
            << false << u"没有写入权限，这一遍没有保存，原来的朗读还在。"_s;
    }
    void failedWriteKeepsTheOldVoice()
    {
        QFETCH(bool, fullDisk);
        QFETCH(QString, told);
        QVERIFY(honourFilePermissions());
        Rig rig;
        rig.recordGood();
        rig.studio.keep();
        const QByteArray before = bytesOf(rig.voice(1, 1));
        rig.record(practiceTakeOf(spokenTake({.hz = 500})));
        QSignalSpy notices(&rig.studio, &VoiceStudio::notice);
        const QString folder = QFileInfo(rig.voice(1, 1)).absolutePath();
        {
            std::optional<FileSizeLimit> limit;
            if (fullDisk)
                limit.emplace(1000);
            else
                QVERIFY(setReadOnly(folder, true));
            rig.studio.keep();
        }
        QVERIFY(setReadOnly(folder, false));
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().first().toString(), told);
        QCOMPARE(bytesOf(rig.voice(1, 1)), before);
        QVERIFY(rig.studio.hasUnkeptTake());
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2); // mp3 and flac
        // With room again, the same take goes in.
        rig.studio.keep();
        QVERIFY(bytesOf(rig.voice(1, 1)) != before);
    }
};

QTEST_GUILESS_MAIN(TestVoiceStudio)
#include "tst_voice_studio.moc"
