#include "core/reader/playback.h"
#include "support/recording_media_player.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

namespace {

// `user` "1" and "2" are the numbered players; any other text is a child's name.
PlaybackInputs inputs(const QString& group, int voice, const QString& user = u"1"_s,
                      const QString& piece = u"12"_s, const QString& book = u"1"_s)
{
    const Player player = user == u"1"   ? Player::numbered(1)
                          : user == u"2" ? Player::numbered(2)
                                         : *Player::fromText(user);
    const GroupCode code = *GroupCode::fromText(group);
    return {AppFolder(u"/app"_s), player,
            PieceAddress{*primerVolumeFromText(book), *pieceFromText(piece), code}, code, voice};
}

QStringList queue(const QStringList& paths)
{
    QStringList log{u"newPlaylist wav"_s};
    for (qsizetype i = 0; i < paths.size(); ++i)
        log.append(u"insertItem %1 %2"_s.arg(i).arg(paths.at(i)));
    log.append(u"play"_s);
    return log;
}

} // namespace

Q_DECLARE_METATYPE(yd::PlaybackInputs)

class TestPlayPlan : public QObject
{
    Q_OBJECT

private slots:
    void commands_data()
    {
        QTest::addColumn<PlaybackInputs>("in");
        QTest::addColumn<QStringList>("log");
        for (int k = 1; k <= 6; ++k) {
            const QString g = QString::number(k);
            QTest::addRow("group %d narration", k)
                << inputs(g, kVoiceNarration)
                << QStringList{u"setUrl /app/mp3/1/%1/12.mp3"_s.arg(k)};
        }
        QTest::newRow("group 3 own, player 2")
            << inputs(u"3"_s, kVoiceOwn, u"2"_s) << QStringList{u"setUrl /app/wav/1/2/3/12.wav"_s};
        QTest::newRow("group 6 own, 下卷") << inputs(u"6"_s, kVoiceOwn, u"1"_s, u"45"_s, u"2"_s)
                                           << QStringList{u"setUrl /app/wav/2/1/6/45.wav"_s};
        QTest::newRow("group 7 narration")
            << inputs(u"7"_s, kVoiceNarration)
            << queue({u"/app/mp3/1/1/12.mp3"_s, u"/app/mp3/1/2/12.mp3"_s});
        QTest::newRow("group 8 own")
            << inputs(u"8"_s, kVoiceOwn, u"2"_s)
            << queue({u"/app/wav/1/2/3/12.wav"_s, u"/app/wav/1/2/4/12.wav"_s});
        QTest::newRow("group 9 narration")
            << inputs(u"9"_s, kVoiceNarration)
            << queue({u"/app/mp3/1/5/12.mp3"_s, u"/app/mp3/1/6/12.mp3"_s});
        QStringList six;
        for (int k = 1; k <= 6; ++k)
            six.append(u"/app/wav/1/2/%1/7.wav"_s.arg(k));
        QTest::newRow("group 10 own") << inputs(u"10"_s, kVoiceOwn, u"2"_s, u"7"_s) << queue(six);
        PlaybackInputs withoutPlayer = inputs(u"2"_s, kVoiceOwn);
        withoutPlayer.player = Player();
        QTest::newRow("own voice without a player") << withoutPlayer << QStringList{};
        // A name is never a path: "..", too, has a folder of its own.
        QTest::newRow("a name of two dots")
            << inputs(u"1"_s, kVoiceOwn, u".."_s)
            << QStringList{u"setUrl /app/wav/1/_-5ec1f7e700f3/1/12.wav"_s};
    }
    void commands()
    {
        QFETCH(PlaybackInputs, in);
        QFETCH(QStringList, log);
        RecordingMediaPlayer player;
        startPlayback(player, planPlayback(in));
        QCOMPARE(player.log, log);
    }

    void queueReplacesAnEarlierOne()
    {
        // A second start makes a fresh playlist; the earlier items do not play again.
        RecordingMediaPlayer player;
        startPlayback(player, planPlayback(inputs(u"10"_s, kVoiceNarration)));
        startPlayback(player, planPlayback(inputs(u"7"_s, kVoiceOwn, u"1"_s, u"3"_s)));
        QCOMPARE(player.playlist(),
                 (QStringList{u"/app/wav/1/1/1/3.wav"_s, u"/app/wav/1/1/2/3.wav"_s}));
    }

    void ownRecordingsFollowTheChosenGroup()
    {
        // The pair is named by the group chosen at home; narration by the reader's own group.
        PlaybackInputs in = inputs(u"2"_s, kVoiceOwn);
        in.flag = GroupCode::fromNumber(5);
        QCOMPARE(planPlayback(in).paths, QStringList{u"/app/wav/1/1/5/12.wav"_s});
        in.voiceFlag = kVoiceNarration;
        QCOMPARE(planPlayback(in).paths, QStringList{u"/app/mp3/1/2/12.mp3"_s});
        // A composite group chosen at home names no one pair: no own recording plays.
        in.voiceFlag = kVoiceOwn;
        in.flag = GroupCode::fromNumber(7);
        QCOMPARE(planPlayback(in).kind, PlayPlan::Kind::Nothing);
    }

    // A teacher's voice in the data folder plays in place of the library's reading of its pair,
    // in a single pair and in a queue alike; pairs without one keep the library's, and a
    // per-user folder finds the library in the installed template.
    void teachersVoicePlaysInPlaceOfTheLibrarys()
    {
        QTemporaryDir data;
        const AppFolder folder(data.path(), u"/usr/share/yunduichendu"_s);
        const QString voice = folder.file(AppFolder::voiceName(Volume::Upper, 3, 12, u"mp3"));
        QVERIFY(QDir().mkpath(QFileInfo(voice).absolutePath()));
        QFile file(voice);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("mp3") == 3);
        file.close();
        PlaybackInputs in = inputs(u"3"_s, kVoiceNarration);
        in.folder = folder;
        QCOMPARE(planPlayback(in).paths, QStringList{voice});
        in.address.group = *GroupCode::fromNumber(8);
        QCOMPARE(planPlayback(in).paths,
                 (QStringList{voice, u"/usr/share/yunduichendu/mp3/1/4/12.mp3"_s}));
        // The child's own recordings are not model readings.
        in.voiceFlag = kVoiceOwn;
        in.flag = GroupCode::fromNumber(3);
        in.address.group = *GroupCode::fromNumber(3);
        QCOMPARE(planPlayback(in).paths, QStringList{folder.file(u"wav/1/1/3/12.wav"_s)});
        // A folder in the voice's place plays the library's reading.
        QVERIFY(file.remove() && QDir().mkpath(voice));
        QCOMPARE(modelReadingFile(folder, Volume::Upper, 3, 12),
                 u"/usr/share/yunduichendu/mp3/1/3/12.mp3"_s);
    }

    void playersShareNarrationButNotRecordings()
    {
        for (const QString& group : {u"1"_s, u"10"_s}) {
            const QStringList own1 = planPlayback(inputs(group, kVoiceOwn, u"1"_s)).paths;
            const QStringList own2 = planPlayback(inputs(group, kVoiceOwn, u"2"_s)).paths;
            QVERIFY(!own1.isEmpty());
            QVERIFY(!QSet<QString>(own1.begin(), own1.end())
                         .intersects(QSet<QString>(own2.begin(), own2.end())));
            QCOMPARE(planPlayback(inputs(group, kVoiceNarration, u"1"_s)).paths,
                     planPlayback(inputs(group, kVoiceNarration, u"2"_s)).paths);
        }
    }
};

QTEST_GUILESS_MAIN(TestPlayPlan)
#include "tst_play_plan.moc"
