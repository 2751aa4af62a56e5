// The reader without its window: what it shows, what it plays and what it writes, step by step.
#include "core/app/session.h"
#include "core/lesson/reader_model.h"
#include "core/progress/journal.h"
#include "core/progress/journal_history.h"
#include "support/fakes.h"
#include "support/practice_fakes.h"
#include "support/recording_media_player.h"
#include "support/sandbox_folder.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

namespace {

// 45 codes, all `otherwise` except the listed pieces.
QString statusText(const QMap<int, int>& codes, int otherwise)
{
    QString text;
    for (int piece = 1; piece <= 45; ++piece)
        text += u' ' + QString::number(codes.value(piece, otherwise)) + u" \r\n";
    return text;
}

struct Fixture
{
    explicit Fixture(const QString& group = u"3"_s, qint16 filter = 2)
        : session({AppFolder(folder.path()), QString()}, clock, launcher),
          model(session, player, settings, audio, practiceClock), history(AppFolder(folder.path()))
    {
        model.setHistory(&history);
        folder.writeGbk(u"\\txt\\韵对晨读上卷.txt"_s, SandboxFolder::syntheticVolume());
        SessionState& s = session.state();
        s.UserNo = u"2"_s;
        s.BookName = Volume::Upper;
        s.TextGroupFlag = filter;
        s.player = yd::Player::numbered(2);
        s.flag = GroupCode::fromText(group);
    }

    QString statusFile() const
    {
        return u"\\txt\\1\\2号选手"_s + session.state().flag->text() + u".txt";
    }
    // The player's history as the growth page reads it.
    Journal journal() const
    {
        return readJournal(folder.file(u"\\txt\\journal\\2号选手.csv"_s), journalTime(clock.now()));
    }
    QString mp3(int pair, int piece) const
    {
        return folder.file(u"\\mp3\\1\\%1\\%2.mp3"_s.arg(pair).arg(piece));
    }
    QString wav(int pair, int piece) const
    {
        return folder.file(u"\\wav\\1\\2\\%1\\%2.wav"_s.arg(pair).arg(piece));
    }

    SandboxFolder folder;
    FakeClock clock;
    RecordingPageLauncher launcher;
    RecordingMediaPlayer player;
    MemorySettingsStore settings;
    FakePracticeAudio audio;
    FakePracticeClock practiceClock;
    Session session;
    ReaderModel model;
    JournalHistory history;
};

QString litText(const ReaderModel& model)
{
    const ReaderModel::LitLines lit = model.litLines();
    QStringList lines;
    for (const int line : lit.lines)
        lines << QString::number(line);
    static const char16_t* colours[] = {u"-", u"model", u"attempt"};
    return QString::fromUtf16(colours[int(lit.colour)]) + u' ' + lines.join(u',');
}

} // namespace

class TestReaderModel : public QObject
{
    Q_OBJECT

private slots:
    // The typical evening: pieces 4 and 9 are waiting; the reader opens on 4 and plays it.
    void opensOnTheFirstPieceOfTheListAndPlaysIt()
    {
        Fixture f;
        f.folder.writeGbk(f.statusFile(), statusText({{4, 2}, {9, 2}}, 0));
        QSignalSpy opened(&f.model, &ReaderModel::opened);
        f.model.open();
        QCOMPARE(opened.size(), 1);
        QCOMPARE(f.model.pieceView(), ReaderModel::PieceView::Shown);
        QCOMPARE(f.model.state().WavNo, std::optional(4));
        QCOMPARE(f.model.state().PieceFields.at(6),
                 u"p4-5。"_s); // field 0 is the number, 1 the heading
        QCOMPARE(f.player.log, QStringList{u"setUrl "_s + f.mp3(3, 4)});
        QCOMPARE(f.model.board().known, 43);
        QCOMPARE(f.model.board().waiting, 2);
        QCOMPARE(f.model.filteredStatus(), std::optional<int>(2));
        QCOMPARE(f.model.volumeCaption(), u"上卷"_s);
        QVERIFY(f.model.recordable());
    }

    // A review reminder opens the reader on its piece; a piece the list does not hold (no
    // longer known, or no piece at all) leaves the reader on the list's first, as always.
    void opensOnTheAskedPieceWhenTheListHoldsIt_data()
    {
        QTest::addColumn<int>("asked");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a known piece") << 30 << u"30"_s;
        QTest::newRow("the last piece") << 45 << u"45"_s;
        QTest::newRow("a piece not in the list") << 9 << u"1"_s;
        QTest::newRow("beyond the volume") << 46 << u"1"_s;
        QTest::newRow("none") << 0 << u"1"_s;
    }
    void opensOnTheAskedPieceWhenTheListHoldsIt()
    {
        QFETCH(int, asked);
        QFETCH(QString, shown);
        Fixture f(u"3"_s, 0);
        f.folder.writeGbk(f.statusFile(), statusText({{4, 2}, {9, 1}}, 0));
        f.model.openAt(asked);
        QCOMPARE(f.model.state().WavNo, std::optional(shown.toInt()));
        QCOMPARE(f.player.log, QStringList{u"setUrl "_s + f.mp3(3, shown.toInt())});
        // The list goes on from there.
        f.player.log.clear();
        f.model.stepForward();
        QCOMPARE(f.model.state().WavNo,
                 std::optional<int>(shown == u"45"_s ? 45 : shown.toInt() + 1));
    }

    void stepsThroughTheListStoppingBeforeEachNextPiece()
    {
        Fixture f;
        f.folder.writeGbk(f.statusFile(), statusText({{4, 2}, {9, 2}, {20, 2}}, 0));
        f.model.open();
        f.player.log.clear();
        f.model.stepForward();
        f.model.stepForward();
        f.model.stepForward(); // at the end: stops, moves nowhere, plays nothing new
        QCOMPARE(f.model.state().WavNo, std::optional(20));
        QVERIFY(!f.model.state().navigation.canStepForward());
        QCOMPARE(f.player.log, (QStringList{u"setUrl "_s, u"setUrl "_s + f.mp3(3, 9), u"setUrl "_s,
                                            u"setUrl "_s + f.mp3(3, 20), u"setUrl "_s}));
        f.player.log.clear();
        f.model.stepBack();
        QCOMPARE(f.model.state().WavNo, std::optional(9));
        QCOMPARE(f.player.log, QStringList{u"setUrl "_s + f.mp3(3, 9)});
    }

    void markingRewritesTheFileAndShowsTheNextOfTheList()
    {
        Fixture f;
        f.folder.writeGbk(f.statusFile(), statusText({{4, 2}, {9, 2}}, 0));
        f.model.open();
        QSignalSpy board(&f.model, &ReaderModel::boardChanged);
        QVERIFY(f.model.mark(0));
        QCOMPARE(f.folder.readGbk(f.statusFile()), statusText({{9, 2}}, 0));
        QCOMPARE(f.model.state().WavNo, std::optional(9));
        QCOMPARE(f.model.board().waiting, 1);
        QCOMPARE(board.size(), 1);
    }

    // A status file that cannot be replaced (here a folder stands in its place): the window
    // keeps showing what the file still says.
    void aMarkingThatCannotBeStoredChangesNothingShown()
    {
        Fixture f;
        QVERIFY(QDir().mkpath(f.folder.file(f.statusFile())));
        f.model.open();
        const std::optional<int> shown = f.model.state().WavNo;
        QSignalSpy piece(&f.model, &ReaderModel::pieceChanged);
        f.player.log.clear();
        const WriteResult written = f.model.mark(0);
        QVERIFY(!written);
        QCOMPARE(f.model.state().WavNo, shown);
        QCOMPARE(piece.size(), 0);
        QCOMPARE(f.model.board().waiting, 45);
        QCOMPARE(f.player.log, QStringList{u"setUrl "_s}); // stopped, nothing new
    }

    void theVoiceSwitchPlaysTheChildsOwnTake()
    {
        Fixture f(u"10"_s, 3);
        f.model.open();
        f.player.log.clear();
        f.model.toggleVoice();
        QCOMPARE(f.model.voiceCaption(), u"我的朗读"_s);
        QCOMPARE(f.player.playlist(), (QStringList{f.wav(1, 1), f.wav(2, 1), f.wav(3, 1),
                                                   f.wav(4, 1), f.wav(5, 1), f.wav(6, 1)}));
        QVERIFY(!f.model.recordable());
    }

    // Each marking adds one line with the status the piece had and the one it has now, dated
    // by the clock; the line group and volume are those the reader shows.
    void everyMarkingGoesIntoTheJournal_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("group");
        QTest::addColumn<int>("before");
        QTest::newRow("waiting, now known") << 0 << u"3"_s << 2;
        QTest::newRow("waiting, now learning") << 1 << u"10"_s << 2;
        QTest::newRow("known, marked known again") << 0 << u"7"_s << 0;
        QTest::newRow("learning, back to waiting") << 2 << u"1"_s << 1;
    }
    void everyMarkingGoesIntoTheJournal()
    {
        QFETCH(int, code);
        QFETCH(QString, group);
        QFETCH(int, before);
        Fixture f(group, 3);
        f.folder.writeGbk(f.statusFile(), statusText({{1, before}}, 2));
        f.model.open();
        QVERIFY(f.model.mark(code));
        f.clock.time = QTime(18, 5, 9);
        f.model.stepForward();
        const int second = f.model.state().WavNo.value_or(0);
        QVERIFY(second > 1);
        QVERIFY(f.model.mark(0));

        const Journal journal = f.journal();
        QCOMPARE(journal.skippedLines(), 0);
        std::vector<JournalEntry> expected;
        if (before == kStatusKnown) // what the child knew before the journal began
            expected.push_back(markEntry(journal.entries.front().time, Volume::Upper, group.toInt(),
                                         1, std::nullopt, kStatusKnown));
        expected.push_back(markEntry(journalTime(QDateTime(f.clock.date, QTime(17, 30))),
                                     Volume::Upper, group.toInt(), 1, before, code));
        expected.push_back(markEntry(journalTime(f.clock.now()), Volume::Upper, group.toInt(),
                                     second, kStatusWaiting, 0));
        QCOMPARE(journal.entries, expected);
    }

    // A child who learnt before the journal existed: the first marking starts the journal with
    // what the status file knew, dated when the file last changed, not at the marking.
    void theFirstMarkingKeepsTheHistoryBeforeIt()
    {
        Fixture f(u"3"_s, 2);
        f.folder.writeGbk(f.statusFile(), statusText({{4, 2}, {9, 2}}, 0));
        const QDateTime learnt(QDate(2024, 11, 2), QTime(9, 15));
        QFile file(f.folder.file(f.statusFile()));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(learnt, QFileDevice::FileModificationTime));
        file.close();
        f.model.open();
        QVERIFY(f.model.mark(0));

        const Journal journal = f.journal();
        QCOMPARE(journal.entries.size(), size_t(44));
        for (size_t i = 0; i < 43; ++i) {
            QCOMPARE(journal.entries[i].time, journalTime(learnt));
            QCOMPARE(journal.entries[i].statusAfter, kStatusKnown);
            QVERIFY(journal.entries[i].piece != 4 && journal.entries[i].piece != 9);
        }
        QCOMPARE(journal.entries.back(), markEntry(journalTime(f.clock.now()), Volume::Upper, 3, 4,
                                                   kStatusWaiting, kStatusKnown));
    }

    // The journal only adds history: whatever stands in its way, the marking is stored and
    // shown as always.
    void aJournalThatCannotBeWrittenNeverStopsAMarking_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("a folder where the journal goes") << u"folder"_s;
        QTest::newRow("a file where its folder goes") << u"file"_s;
        QTest::newRow("garbage without a line end") << u"garbage"_s;
    }
    void aJournalThatCannotBeWrittenNeverStopsAMarking()
    {
        QFETCH(QString, obstacle);
        Fixture f;
        f.folder.writeGbk(f.statusFile(), statusText({{4, 2}, {9, 2}}, 0));
        if (obstacle == u"folder")
            QVERIFY(QDir().mkpath(f.folder.file(u"\\txt\\journal\\2号选手.csv"_s)));
        else if (obstacle == u"file")
            f.folder.writeBytes(u"\\txt\\journal"_s, "not a folder");
        else if (obstacle == u"garbage")
            f.folder.writeBytes(u"\\txt\\journal\\2号选手.csv"_s, QByteArray(300, '\xff'));
        f.model.open();
        QVERIFY(f.model.mark(0));
        QCOMPARE(f.folder.readGbk(f.statusFile()), statusText({{9, 2}}, 0));
        QCOMPARE(f.model.state().WavNo, std::optional(9));
        QCOMPARE(f.model.board().waiting, 1);
    }

    void anEmptyListShowsAndPlaysNothing_data()
    {
        QTest::addColumn<bool>("volumePresent");
        QTest::addColumn<int>("filter");
        QTest::addColumn<int>("view");
        QTest::newRow("no piece known") << true << 0 << int(ReaderModel::PieceView::EmptyList);
        QTest::newRow("volume missing") << false << 2 << int(ReaderModel::PieceView::Unreadable);
    }
    void anEmptyListShowsAndPlaysNothing()
    {
        QFETCH(bool, volumePresent);
        QFETCH(int, filter);
        QFETCH(int, view);
        Fixture f(u"3"_s, qint16(filter));
        if (!volumePresent)
            f.folder.remove(u"\\txt\\韵对晨读上卷.txt"_s);
        f.model.open();
        QCOMPARE(int(f.model.pieceView()), view);
        QVERIFY(!f.model.state().WavNo);
        QVERIFY(f.player.log.isEmpty());
    }

    // The band lies under the pair that sounds, as the player says each item begins: the
    // composite groups light their pairs in playing order, and nothing stays lit once the
    // playback stops.
    void theLitLinesFollowThePlayersItems_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QStringList>("lit");
        QTest::newRow("三字对") << u"3"_s << QStringList{u"model 5,6"_s};
        QTest::newRow("歌谣二") << u"8"_s << QStringList{u"model 5,6"_s, u"model 7,8"_s};
        QTest::newRow("全文") << u"10"_s
                              << QStringList{u"model 1,2"_s, u"model 3,4"_s,  u"model 5,6"_s,
                                             u"model 7,8"_s, u"model 9,10"_s, u"model 11,12"_s};
    }
    void theLitLinesFollowThePlayersItems()
    {
        QFETCH(QString, group);
        QFETCH(QStringList, lit);
        Fixture f(group, 3);
        f.model.open();
        QCOMPARE(litText(f.model), u"- "_s); // loaded, not yet sounding
        for (int i = 0; i < lit.size(); ++i) {
            f.player.beginItem(i, 2000);
            QCOMPARE(litText(f.model), lit.at(i));
        }
        f.player.finish();
        QCOMPARE(litText(f.model), u"- "_s);
    }

    // 慢速 and 拼音 belong to the child who set them: the next opening for the same child has
    // them, another child's does not; 慢速 starts the piece again at the new speed.
    void slowVoiceAndPinyinAreRememberedPerPlayer()
    {
        Fixture f;
        f.model.open();
        QCOMPARE(f.player.tempo(), 1.0);
        f.player.log.clear();
        f.model.setSlowVoice(true);
        f.model.setShowPinyin(true);
        QCOMPARE(f.player.tempo(), ReaderModel::kSlowTempo);
        QCOMPARE(f.player.log.last(), u"setUrl "_s + f.mp3(3, 1));

        f.model.setSlowVoice(false);
        f.model.setSlowVoice(true);
        f.player.setTempo(1.0); // what another program run starts with
        f.model.open();
        QVERIFY(f.model.slowVoice());
        QVERIFY(f.model.showsPinyin());
        QCOMPARE(f.player.tempo(), ReaderModel::kSlowTempo);

        f.session.state().player = yd::Player::numbered(1);
        f.model.open();
        QVERIFY(!f.model.slowVoice());
        QVERIFY(!f.model.showsPinyin());
        QCOMPARE(f.player.tempo(), 1.0);
    }

    // Every way of leaving the piece ends practice: the microphone is closed and the model
    // narration no longer sounds.
    void leavingThePieceEndsPractice_data()
    {
        QTest::addColumn<QString>("action");
        for (const char* action :
             {"跟读 again", "下一首", "上一首", "marking", "voice", "replay", "stop"})
            QTest::newRow(action) << QString::fromUtf8(action);
    }
    void leavingThePieceEndsPractice()
    {
        QFETCH(QString, action);
        Fixture f(u"3"_s, 3);
        f.folder.writeBytes(u"\\mp3\\1\\3\\2.mp3"_s, "mp3");
        f.model.open();
        f.model.stepForward();
        f.model.togglePractice();
        QVERIFY(f.model.practising());
        f.player.beginItem(0, 1500);
        QCOMPARE(litText(f.model), u"model 5,6"_s);
        f.player.finish();
        QVERIFY(f.audio.isCapturing()); // the child's turn
        QCOMPARE(litText(f.model), u"attempt 5,6"_s);

        if (action == u"跟读 again")
            f.model.togglePractice();
        else if (action == u"下一首")
            f.model.stepForward();
        else if (action == u"上一首")
            f.model.stepBack();
        else if (action == u"marking")
            QVERIFY(f.model.mark(1));
        else if (action == u"voice")
            f.model.toggleVoice();
        else if (action == u"replay")
            f.model.playCurrentPiece();
        else
            f.model.stopPlayback();
        QVERIFY(!f.model.practising());
        QVERIFY(!f.audio.isCapturing());
        QVERIFY(!f.audio.isPlaying());
        QCOMPARE(f.practiceClock.pending(), 0);
        QVERIFY(!f.model.litLines().lines.contains(5) ||
                f.model.litLines().colour == EchoPractice::Highlight::Model);
    }

    void practiceNeedsAPieceOnShow()
    {
        Fixture f(u"3"_s, 0); // nothing known yet: the list is empty
        f.model.open();
        f.model.togglePractice();
        QVERIFY(!f.model.practising());
        QVERIFY(f.audio.log.isEmpty());
    }

    // The reviewed pinyin stands above each character, tone marks printed, polyphones as
    // reviewed (朝 read zhāo in 朝露); none above the marks.
    void pinyinOfTheShownPiece()
    {
        Fixture f(u"10"_s, 3);
        f.folder.installPrimerVolume(1, true);
        f.settings.setValue(u"韵对晨读"_s, u"Practice"_s, u"2号选手.Pinyin"_s, u"1"_s);
        QSignalSpy notices(&f.model, &ReaderModel::notice);
        f.model.open();
        QVERIFY(f.model.showsPinyin());
        const QList<QStringList>& pinyin = f.model.pinyin();
        QCOMPARE(pinyin.size(), 13);
        QCOMPARE(pinyin.at(1), (QStringList{u"shān"_s, u"duì"_s, u"shuǐ"_s, QString(), u"yǔ"_s,
                                            u"duì"_s, u"fēng"_s, QString()}));
        QCOMPARE(pinyin.at(5).first(), u"zhāo"_s);
        QCOMPARE(notices.size(), 0);
        f.model.setShowPinyin(false);
        QVERIFY(f.model.pinyin().isEmpty());
    }

    // A school's own text comes without pinyin: nothing shows, and the child is told why once,
    // not at every piece. A companion that does not fit its piece shows nothing either.
    void noPinyinIsSaidOnce_data()
    {
        QTest::addColumn<bool>("companion");
        QTest::addColumn<QString>("reason");
        QTest::newRow("imported text") << false << u"没有配拼音"_s;
        QTest::newRow("companion of another text") << true << u"对不上"_s;
    }
    void noPinyinIsSaidOnce()
    {
        QFETCH(bool, companion);
        QFETCH(QString, reason);
        Fixture f(u"3"_s, 3);
        if (companion)
            f.folder.writeBytes(AppFolder::installedCompanionName(Volume::Upper),
                                SandboxFolder::primerSource(1, true).toUtf8());
        QSignalSpy notices(&f.model, &ReaderModel::notice);
        f.model.open();
        f.model.setShowPinyin(true);
        f.model.stepForward();
        f.model.stepForward();
        QVERIFY(f.model.pinyin().isEmpty());
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.at(0).at(0).toString().contains(reason),
                 qPrintable(notices.at(0).at(0).toString()));
    }
};

QTEST_GUILESS_MAIN(TestReaderModel)
#include "tst_reader_model.moc"
