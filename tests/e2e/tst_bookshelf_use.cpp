// A book of each shape from the shelf, through the real windows by real events: choose it on
// the shelf, open a line group, hear its pairs, mark a piece, hide it at 首字提示, record a take.
// Every file a book's lesson touches lies in its own folder; the primer's stay byte for byte.
#include "core/app/session.h"
#include "core/reader/bookshelf.h"
#include "gui/app/app_controller.h"
#include "gui/home/home_window.h"
#include "gui/reader/reader_labels.h"
#include "gui/reader/reader_window.h"
#include "gui/recorder/recorder_window.h"
#include "support/fake_capture_device.h"
#include "support/fakes.h"
#include "support/recording_media_player.h"
#include "support/sandbox_folder.h"

#include <QDirIterator>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

namespace {

const QString kPrimer = u"\\txt\\韵对晨读上卷.txt"_s;
const QString kState = u"\\txt\\init.txt"_s;

// A piece of `lines` lines: "甲一，" "甲二。"... so that every line of every piece differs.
QString record(int number, int lines)
{
    static const QString numerals = u"一二三四五六七八九十"_s;
    QString text = QString::number(number) + u"\r\n题%1 作者\r\n"_s.arg(number);
    for (int line = 1; line <= lines; ++line)
        text += u"第%1首"_s.arg(number) + numerals.at((line - 1) % 10) +
                (line % 2 ? u"句，\r\n"_s : u"句。\r\n"_s);
    return text;
}

void writeBook(const SandboxFolder& folder, Book book, const QStringList& volumes,
               const QList<QList<int>>& shapes)
{
    folder.writeGbk(u"\\"_s + *AppFolder::bookName(book), bookFileText(bookTitle(book), volumes));
    for (qsizetype v = 0; v < shapes.size(); ++v) {
        QString text;
        for (qsizetype p = 0; p < shapes.at(v).size(); ++p)
            text += record(int(p + 1), shapes.at(v).at(p));
        folder.writeGbk(u"\\"_s + AppFolder::volumeName(*Volume::of(book, v + 1)), text);
    }
}

QByteArray filesUnder(const SandboxFolder& folder, const QString& area)
{
    QByteArray all;
    QDirIterator it(folder.file(area), QDir::Files, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext())
        files << it.next();
    files.sort();
    for (const QString& file : files) {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        all += file.toUtf8() + '\n' + f.readAll();
    }
    return all;
}

void click(QWidget* button)
{
    QVERIFY2(button && button->isVisible() && button->isEnabled(),
             qPrintable(button ? button->objectName() : u"no button"_s));
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

struct Fixture
{
    Fixture()
        : session({AppFolder(folder.path()), folder.file(u"\\fallback.txt"_s)}, clock, launcher,
                  &settings),
          app(session, {clock, launcher, settings, player, capture})
    {
        folder.writeGbk(u"\\选手名单.txt"_s, u"\"2号选手\"\r\n\"1号选手\"\r\n"_s);
        folder.writeGbk(kPrimer, SandboxFolder::syntheticVolume());
        folder.writeGbk(kState, u"\"1\",\"1\",3\r\n"_s);
        folder.writeBytes(u"\\txt\\d.txt"_s, "01-01-2000\r\n");
        writeBook(folder, Book::Tangshi, {u"五言绝句"_s, u"五言律诗"_s}, {{4, 4, 4}, {8, 8}});
        writeBook(folder, Book::Shenglv, {u"上卷"_s}, {{12, 12}});
        writeBook(folder, Book::Sanzijing, {u"全文"_s}, {{12, 12, 4}});
    }

    SandboxFolder folder;
    FakeClock clock;
    RecordingPageLauncher launcher;
    MemorySettingsStore settings;
    RecordingMediaPlayer player;
    FakeCaptureDevice capture;
    Session session;
    AppController app;
};

} // namespace

class TestBookshelfUse : public QObject
{
    Q_OBJECT

private slots:
    void aLessonInEveryShape_data()
    {
        QTest::addColumn<QString>("book");
        QTest::addColumn<int>("volume");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QList<int>>("closed"); // the start buttons of groups no piece has
        QTest::addColumn<QString>("title");
        QTest::newRow("绝句") << u"tangshi"_s << 1 << 4 << QList<int>{3, 4, 5, 6, 8, 9}
                              << u"童 声 书 房  《唐 诗 三 百 首》"_s;
        QTest::newRow("律诗") << u"tangshi"_s << 2 << 8 << QList<int>{5, 6, 9}
                              << u"童 声 书 房  《唐 诗 三 百 首》"_s;
        QTest::newRow("the primer's shape")
            << u"shenglv"_s << 1 << 12 << QList<int>{} << u"童 声 书 房  《声 律 启 蒙》"_s;
        QTest::newRow("twelve, then four")
            << u"sanzijing"_s << 1 << 12 << QList<int>{} << u"童 声 书 房  《三 字 经》"_s;
    }
    void aLessonInEveryShape()
    {
        QFETCH(QString, book);
        QFETCH(int, volume);
        QFETCH(int, lines);
        QFETCH(QList<int>, closed);
        QFETCH(QString, title);
        Fixture f;
        const auto primerFiles = [&f]() -> QByteArray {
            return filesUnder(f.folder, u"\\txt\\1"_s) + filesUnder(f.folder, u"\\txt\\2"_s) +
                   filesUnder(f.folder, u"\\wav"_s) + f.folder.readBytes(kPrimer);
        };
        const QByteArray primerBefore = primerFiles();
        const Volume chosen = *volumeFromTag(QString(book + u':' + QString::number(volume)));
        const QString prefix = u"\\books\\%1\\"_s.arg(book);

        // F3 opens the shelf; a click on the volume chooses it, and the home window shows the book.
        f.app.start();
        form0* home = f.app.homeWindow();
        QVERIFY(QTest::qWaitForWindowExposed(home));
        QTest::keyClick(home, Qt::Key_F3);
        QWidget* shelf = home->findChild<QWidget*>(u"frmShelf"_s);
        QVERIFY(shelf && shelf->isVisible());
        click(home->findChild<QPushButton*>(u"cmdVolume_%1_%2"_s.arg(book).arg(volume)));
        QVERIFY(!shelf->isVisible());
        QCOMPARE(f.session.state().BookName, chosen);
        QCOMPARE(home->findChild<QLabel*>(u"lblTitle"_s)->text(), title);
        const QListWidget* volumes = home->findChild<QListWidget*>(u"List3"_s);
        QCOMPARE(volumes->currentItem()->text(), volumeName(f.session.folder(), chosen));
        for (int k = 1; k <= 10; ++k)
            QCOMPARE(home->findChild<QPushButton*>(u"Commandtext%1"_s.arg(k))->isEnabled(),
                     !closed.contains(k));
        // The state file keeps the primer's volume for a program that knows only the primer.
        QCOMPARE(f.folder.readBytes(kState), QByteArray("\"1\",\"1\",3\r\n"));

        // 全文: the piece's lines, its title spelt out, and its pairs' narration in order.
        click(home->findChild<QPushButton*>(u"Commandtext10"_s));
        lwdy* reader = f.app.readerWindow();
        QVERIFY(reader);
        QVERIFY(QTest::qWaitForWindowExposed(reader));
        QCOMPARE(reader->findChild<QLabel*>(u"Label2_0"_s)->text(), u"题1 作者"_s);
        for (int line = 1; line <= 12; ++line)
            QCOMPARE(reader->findChild<QLabel*>(u"Label2_%1"_s.arg(line))->isVisible(),
                     line <= lines);
        QStringList pairs;
        for (int pair = 1; pair <= lines / 2; ++pair)
            pairs << f.folder.file(prefix + u"mp3\\%1\\%2\\1.mp3"_s.arg(volume).arg(pair));
        QCOMPARE(f.player.started(), pairs);

        // Marked 已会: the book's own status file, and the board shows the volume's pieces.
        click(reader->findChild<QPushButton*>(u"Command9"_s));
        const QString status = prefix + u"txt\\%1\\1号选手10.txt"_s.arg(volume);
        QVERIFY(f.folder.exists(status));
        QVERIFY(f.folder.readGbk(status).startsWith(u" 0 \r\n"_s));
        const int pieces = int(volumeShape(f.session.folder(), chosen).size());
        for (int tile = 0; tile < 45; ++tile)
            QCOMPARE(reader->findChild<QLabel*>(u"Label13_%1"_s.arg(tile))->isVisible(),
                     tile < pieces);

        // 背诵 once: 首字提示, and the lines keep only their first characters.
        click(reader->findChild<QPushButton*>(u"cmdRecite"_s));
        auto* first = qobject_cast<VerseLabel*>(reader->findChild<QLabel*>(u"Label2_1"_s));
        QVERIFY(first && first->hidesSome());

        // Back home, pair 1: the recorder saves the take under the book's folder.
        click(reader->findChild<QPushButton*>(u"Command4"_s));
        home = f.app.homeWindow();
        click(home->findChild<QPushButton*>(u"Commandtext1"_s));
        reader = f.app.readerWindow();
        click(reader->findChild<QPushButton*>(u"Command8"_s));
        newrecorder* recorder = f.app.recorderWindow();
        QVERIFY(recorder);
        f.capture.take();
        click(recorder->findChild<QPushButton*>(u"Command1"_s));
        click(recorder->findChild<QPushButton*>(u"Command1"_s));
        click(recorder->findChild<QPushButton*>(u"Command3"_s));
        const QString take = f.folder.file(prefix + u"wav\\%1\\1\\1\\"_s.arg(volume));
        QVERIFY2(f.capture.log.filter(u"save "_s).value(0).startsWith(u"save "_s + take),
                 qPrintable(f.capture.log.join(u" | "_s)));

        // Nothing of the primer's changed.
        QCOMPARE(primerFiles(), primerBefore);
    }

    // The keys: Down and Enter choose the next volume; Escape leaves the choice as it was.
    void theShelfByKeys()
    {
        Fixture f;
        f.app.start();
        form0* home = f.app.homeWindow();
        QVERIFY(QTest::qWaitForWindowExposed(home));
        click(home->findChild<QPushButton*>(u"cmdShelf"_s));
        QWidget* shelf = home->findChild<QWidget*>(u"frmShelf"_s);
        QTest::keyClick(shelf, Qt::Key_Down);
        QTest::keyClick(shelf, Qt::Key_Escape);
        QVERIFY(!shelf->isVisible());
        QCOMPARE(f.session.state().BookName, Volume::Upper);
        QTest::keyClick(home, Qt::Key_F3);
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(shelf, Qt::Key_Down);
        QTest::keyClick(shelf, Qt::Key_Return);
        // 上卷, 下卷, 声律启蒙 上卷, 三字经 全文.
        QCOMPARE(f.session.state().BookName, *Volume::of(Book::Sanzijing, 1));
        // The choice outlives the run.
        Session again({AppFolder(f.folder.path()), QString()}, f.clock, f.launcher, &f.settings);
        again.ReadStateFile();
        QCOMPARE(again.state().BookName, *Volume::of(Book::Sanzijing, 1));
    }
};

QTEST_MAIN(TestBookshelfUse)
#include "tst_bookshelf_use.moc"
