// The voice studio as a teacher meets it: F10 in the reader, keys and presses at the controls'
// places, a take recorded, kept and then heard in the reader with its tag, an unkept take
// asked about before it goes, packs written and read through the file chooser.
#include "core/app/session.h"
#include "core/common/units.h"
#include "core/voice/voice_overlay.h"
#include "gui/app/app_controller.h"
#include "gui/reader/reader_window.h"
#include "gui/studio/studio_layout.h"
#include "gui/studio/studio_window.h"
#include "support/fake_capture_device.h"
#include "support/fake_file_chooser.h"
#include "support/fakes.h"
#include "support/placements_made.h"
#include "support/practice_fakes.h"
#include "support/recording_media_player.h"
#include "support/sandbox_folder.h"
#include "support/voice_takes.h"

#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

namespace {

struct Fixture
{
    Fixture()
        : session({AppFolder(folder.path()), folder.file(u"\\fallback.txt"_s)}, clock, launcher),
          app(session, {clock, launcher, settings, player, capture, &audio, &practiceClock, &files})
    {
        folder.writeGbk(u"\\txt\\韵对晨读上卷.txt"_s, SandboxFolder::syntheticVolume());
        SessionState& s = session.state();
        s.UserNo = u"1"_s;
        s.BookName = Volume::Upper;
        s.TextGroupFlag = 3;
        s.player = yd::Player::numbered(1);
        app.setReportFolder(documents.path());
    }

    lwdy* openReader(const QString& group)
    {
        app.OpenGroup(group);
        lwdy* reader = app.readerWindow();
        if (!QTest::qWaitForWindowExposed(reader))
            qFatal("the reader never showed");
        return reader;
    }
    StudioWindow* openStudio()
    {
        QTest::keyClick(app.readerWindow(), Qt::Key_F10);
        StudioWindow* studio = app.studioWindow();
        if (!studio || !QTest::qWaitForWindowExposed(studio))
            qFatal("F10 opened no studio");
        return studio;
    }
    template <typename T> T* in(QWidget* window, const QString& name) const
    {
        T* w = window->findChild<T*>(name);
        if (!w)
            qFatal("no control %s", qPrintable(name));
        return w;
    }
    void press(QWidget* window, const QString& name) const
    {
        auto* b = in<QPushButton>(window, name);
        QVERIFY2(b->isVisible() && b->isEnabled(), qPrintable(name));
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    }
    // The teacher reads for two seconds and falls silent; the take stops by itself.
    void readAloud(const PracticeTake& take = practiceTakeOf(spokenTake({})))
    {
        audio.attempts = {take};
        for (int ms = 0; ms < 2000; ms += 100) {
            audio.speak(0.1);
            practiceClock.advance(100);
        }
        audio.speak(0.0003);
        practiceClock.advance(1700);
    }
    QString voice(int pair, int piece) const
    {
        return folder.file(AppFolder::voiceName(Volume::Upper, pair, piece, u"mp3"));
    }

    SandboxFolder folder;
    QTemporaryDir documents;
    FakeClock clock;
    RecordingPageLauncher launcher;
    MemorySettingsStore settings;
    RecordingMediaPlayer player;
    FakeCaptureDevice capture;
    FakePracticeAudio audio;
    FakePracticeClock practiceClock;
    FakeFileChooser files;
    Session session;
    AppController app;
};

} // namespace

class TestStudioWindow : public QObject
{
    Q_OBJECT

private slots:
    // F10 stops the reading and opens the studio maximized over the reader on the piece shown;
    // every button is at least 1000 twips high at the window's scale.
    void f10OpensTheStudioOnTheShownPiece()
    {
        Fixture f;
        lwdy* reader = f.openReader(u"3"_s);
        QTest::keyClick(reader, Qt::Key_PageDown);
        StudioWindow* studio = f.openStudio();
        QVERIFY(studio->isMaximized());
        QCOMPARE(f.player.log.last(), u"setUrl "_s);
        QCOMPARE(f.in<QLabel>(studio, u"lblPiece"_s)->text(), u"第2首　一 东 其2"_s);
        QCOMPARE(f.in<QLabel>(studio, u"lblProgress"_s)->text(), u"上卷：老师已录 0/270 对"_s);
        QCOMPARE(f.in<QLabel>(studio, u"Label2_12"_s)->text(), u"p2-12。"_s);
        const qreal scale =
            studio->findChild<QPushButton*>(u"cmdRecord"_s)->height() / qreal(twipsToPixels(1000));
        for (QPushButton* b : studio->findChildren<QPushButton*>()) {
            if (b->isVisible())
                QVERIFY2(b->height() >= twipsToPixels(1000) * std::min(scale, 1.0) - 1,
                         qPrintable(b->objectName()));
        }
    }

    // Every row of the studio's table is a control the studio made, inside the window.
    void everyPlacementIsMade()
    {
        Fixture f;
        f.openReader(u"3"_s);
        StudioWindow* studio = f.openStudio();
        QString fault;
        QVERIFY2(placementsAreMade(*studio, *studio, studioPlacements(), &fault),
                 qPrintable(fault));
    }

    // The teacher's buttons stand in one column right of the verse, the six pair tiles in order
    // along the foot below it, none over another or over a verse line. A press at the middle of
    // the third tile chooses the third pair, and its tile is drawn apart from the others.
    void laidOutApartAndPressedWhereShown()
    {
        Fixture f;
        f.openReader(u"10"_s);
        StudioWindow* studio = f.openStudio();
        const QStringList column{
            u"cmdRecord"_s,   u"cmdKeep"_s, u"cmdListen"_s, u"cmdMachine"_s, u"cmdNextMissing"_s,
            u"cmdPrevious"_s, u"cmdNext"_s, u"cmdExport"_s, u"cmdImport"_s,  u"cmdClose"_s};
        QRect verse;
        for (int line = 1; line <= 12; ++line)
            verse |= f.in<QLabel>(studio, u"Label2_%1"_s.arg(line))->geometry();
        QList<QRect> boxes{verse};
        QRect previous;
        for (const QString& name : column) {
            const QRect box = f.in<QPushButton>(studio, name)->geometry();
            QVERIFY2(studio->rect().contains(box), qPrintable(name));
            QVERIFY2(box.left() >= verse.right(), qPrintable(name));
            if (previous.isValid()) {
                QCOMPARE(box.left(), previous.left());
                QVERIFY2(box.top() > previous.bottom(), qPrintable(name));
            }
            previous = box;
            boxes.append(box);
        }
        QRect previousTile;
        for (int pair = 1; pair <= 6; ++pair) {
            const QRect box = f.in<QPushButton>(studio, u"cmdPair%1"_s.arg(pair))->geometry();
            QVERIFY(studio->rect().contains(box));
            QVERIFY(box.top() > verse.bottom());
            if (previousTile.isValid()) {
                QCOMPARE(box.top(), previousTile.top());
                QVERIFY(box.left() > previousTile.right());
            }
            previousTile = box;
            boxes.append(box);
        }
        for (int i = 0; i < boxes.size(); ++i) {
            for (int j = i + 1; j < boxes.size(); ++j)
                QVERIFY2(!boxes[i].intersects(boxes[j]), qPrintable(u"%1 %2"_s.arg(i).arg(j)));
        }

        auto* third = f.in<QPushButton>(studio, u"cmdPair3"_s);
        const QPoint middle = third->geometry().center();
        QTest::mouseClick(studio->windowHandle(), Qt::LeftButton, {}, middle);
        QVERIFY(third->isChecked());
        QVERIFY(!f.in<QPushButton>(studio, u"cmdPair1"_s)->isChecked());
        const QImage shot = studio->grab().toImage();
        const auto face = [&](const QString& name) {
            const QRect box = f.in<QPushButton>(studio, name)->geometry();
            return shot.pixelColor(box.left() + 6, box.top() + 6);
        };
        QCOMPARE_NE(face(u"cmdPair3"_s), face(u"cmdPair2"_s));
        QCOMPARE(face(u"cmdPair2"_s), face(u"cmdPair4"_s));
    }

    // A pair chosen by a press on its tile, recorded with R, stopped by silence, kept with
    // Enter; back in the reader, the pair plays the teacher's voice and says so by the player.
    void recordedPairPlaysInTheReaderWithItsTag()
    {
        Fixture f;
        lwdy* reader = f.openReader(u"3"_s);
        StudioWindow* studio = f.openStudio();
        f.press(studio, u"cmdPair3"_s);
        QVERIFY(f.in<QPushButton>(studio, u"cmdPair3"_s)->isChecked());
        const QRect band = f.in<QLabel>(studio, u"lblBand"_s)->geometry();
        QVERIFY(band.intersects(f.in<QLabel>(studio, u"Label2_5"_s)->geometry()));
        QVERIFY(band.intersects(f.in<QLabel>(studio, u"Label2_6"_s)->geometry()));

        QTest::keyClick(studio, Qt::Key_R);
        QCOMPARE(f.in<QPushButton>(studio, u"cmdRecord"_s)->text(), u"停止"_s);
        f.audio.speak(0.1);
        QFrame* meter = f.in<QFrame>(studio, u"barLevel3"_s);
        QVERIFY(meter->isVisible());
        f.readAloud();
        QVERIFY(!meter->isVisible());
        QCOMPARE(f.audio.played.size(), 1);
        QVERIFY(f.in<QLabel>(studio, u"lblStatus"_s)->text().startsWith(u"听一听"_s));
        QTest::keyClick(studio, Qt::Key_Return);
        QVERIFY(QFile::exists(f.voice(3, 1)));
        QVERIFY(f.in<QPushButton>(studio, u"cmdPair3"_s)->text().contains(u"老师"_s));
        QCOMPARE(f.in<QLabel>(studio, u"lblProgress"_s)->text(), u"上卷：老师已录 1/270 对"_s);

        QTest::keyClick(studio, Qt::Key_Escape);
        QTRY_VERIFY(!f.app.studioWindow());
        QTest::keyClick(reader, Qt::Key_Space);
        QCOMPARE(f.player.log.last(), u"setUrl "_s + f.voice(3, 1));
        f.player.beginItem(0, 2000);
        QLabel* tag = f.in<QLabel>(reader, u"voiceTag"_s);
        QVERIFY(tag->isVisible());
        QCOMPARE(tag->text(), u"老师示范"_s);
        f.player.finish();
        QVERIFY(!tag->isVisible());

        // Piece 2 has only the machine's reading.
        QTest::keyClick(reader, Qt::Key_PageDown);
        f.player.beginItem(0, 2000);
        QCOMPARE(tag->text(), u"机器朗读"_s);
    }

    // Escape with a take not kept asks in the window; 先不关 keeps the studio open, and Escape
    // pressed twice lets the take go.
    void anUnkeptTakeIsAskedAboutInTheWindow()
    {
        Fixture f;
        f.openReader(u"1"_s);
        StudioWindow* studio = f.openStudio();
        QTest::keyClick(studio, Qt::Key_R);
        f.readAloud();
        QTest::keyClick(studio, Qt::Key_Escape);
        QFrame* question = f.in<QFrame>(studio, u"frmConfirm"_s);
        QVERIFY(question->isVisible());
        f.press(studio, u"cmdStay"_s);
        QVERIFY(!question->isVisible());
        QVERIFY(studio->isVisible());
        QTest::keyClick(studio, Qt::Key_Escape);
        QVERIFY(question->isVisible());
        QTest::keyClick(studio, Qt::Key_Escape);
        QTRY_VERIFY(!f.app.studioWindow());
        QVERIFY(!QFile::exists(f.voice(1, 1)));
    }

    // 导出 writes a pack where the chooser says, starting in the documents folder; 导入 takes
    // one in, and the notice says what came.
    void packsGoOutAndComeInThroughTheChooser()
    {
        Fixture f;
        f.openReader(u"1"_s);
        StudioWindow* studio = f.openStudio();
        QTest::keyClick(studio, Qt::Key_R);
        f.readAloud();
        QTest::keyClick(studio, Qt::Key_Return);
        QVERIFY(QFile::exists(f.voice(1, 1)));

        const QString pack = f.documents.filePath(u"我的示范.zip"_s);
        f.files.answer = pack;
        f.press(studio, u"cmdExport"_s);
        QCOMPARE(f.files.suggestions.last(), f.documents.filePath(u"上卷老师示范.zip"_s));
        QVERIFY(QFile::exists(pack));

        QTest::keyClick(studio, Qt::Key_Delete);
        QVERIFY(!QFile::exists(f.voice(1, 1)));
        f.press(studio, u"cmdImport"_s);
        QCOMPARE(f.files.suggestions.last(), f.documents.path());
        QVERIFY(QFile::exists(f.voice(1, 1)));
        QVERIFY(f.in<QPushButton>(studio, u"cmdPair1"_s)->text().contains(u"老师"_s));
        const auto notices = studio->findChildren<QLabel*>();
        const bool told = std::any_of(notices.begin(), notices.end(), [](QLabel* l) {
            return l->isVisible() && l->text().contains(u"上卷导入了 1 对老师示范。"_s);
        });
        QVERIFY(told);
    }
};

QTEST_MAIN(TestStudioWindow)
#include "tst_studio_window.moc"
