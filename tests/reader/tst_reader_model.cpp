// The reader without its window: what it shows, what it plays and what it writes, step by step.
#include "app/session.h"
#include "reader/reader_model.h"
#include "support/fakes.h"
#include "support/recording_media_player.h"
#include "support/sandbox_folder.h"

#include <QDir>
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
        : session({AppFolder(folder.path()), QString()}, clock, launcher), model(session, player)
    {
        folder.writeGbk(u"\\txt\\韵对晨读上卷.txt"_s, SandboxFolder::syntheticVolume());
        SessionState& s = session.state();
        s.UserNo = u"2"_s;
        s.BookName = u"1"_s;
        s.TextGroupFlag = filter;
        s.username = u"2号选手     "_s;
        s.flag = group;
    }

    QString statusFile() const { return u"\\txt\\1\\2号选手"_s + session.state().flag + u".txt"; }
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
    Session session;
    ReaderModel model;
};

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
        QCOMPARE(f.model.state().WavNo, u"4"_s);
        QCOMPARE(f.model.state().PieceFields.at(6),
                 u"p4-5。"_s); // field 0 is the number, 1 the heading
        QCOMPARE(f.player.log, QStringList{u"setUrl "_s + f.mp3(3, 4)});
        QCOMPARE(f.model.board().known, 43);
        QCOMPARE(f.model.board().waiting, 2);
        QCOMPARE(f.model.filteredStatus(), std::optional<int>(2));
        QCOMPARE(f.model.volumeCaption(), u"上卷"_s);
        QVERIFY(f.model.recordable());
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
        QCOMPARE(f.model.state().WavNo, u"20"_s);
        QVERIFY(!f.model.state().navigation.canStepForward());
        QCOMPARE(f.player.log, (QStringList{u"setUrl "_s, u"setUrl "_s + f.mp3(3, 9), u"setUrl "_s,
                                            u"setUrl "_s + f.mp3(3, 20), u"setUrl "_s}));
        f.player.log.clear();
        f.model.stepBack();
        QCOMPARE(f.model.state().WavNo, u"9"_s);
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
        QCOMPARE(f.model.state().WavNo, u"9"_s);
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
        const QString shown = f.model.state().WavNo;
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
        QVERIFY(f.model.state().WavNo.isEmpty());
        QVERIFY(f.player.log.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestReaderModel)
#include "tst_reader_model.moc"
