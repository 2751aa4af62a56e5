// Renders every window on a screen of the given size into PNG files for review, with the real
// primer's text: the home window (also asking before a restore), the reader in all ten line groups,
// the recorder, the voice studio, the certificate page, and the growth page after three weeks of
// use. Fails when a control lies outside its window, so it is run as a test at each classroom size.
// Usage: window_screens WIDTH HEIGHT [PIXEL_RATIO] [OUTPUT_FOLDER]
#include "core/app/session.h"
#include "core/backup/backup.h"
#include "core/progress/journal.h"
#include "core/reader/reading_status.h"
#include "gui/app/app_controller.h"
#include "gui/common/fonts.h"
#include "gui/home/home_window.h"
#include "gui/home/roster_editor.h"
#include "gui/progress/class_page.h"
#include "gui/progress/growth_window.h"
#include "gui/reader/reader_window.h"
#include "gui/recorder/recorder_window.h"
#include "gui/resources/art_resources.h"
#include "support/fake_capture_device.h"
#include "support/fake_file_chooser.h"
#include "support/fakes.h"
#include "support/growth_fixture.h"
#include "support/offscreen_screen.h"
#include "support/practice_fakes.h"
#include "support/recording_media_player.h"
#include "support/sandbox_folder.h"
#include "test_config.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

namespace {

int g_problems = 0;

QString statusText()
{
    QString text;
    for (int n = 1; n <= 45; ++n)
        text += n % 7 == 0 ? u" 1 \r\n"_s : n < 12 ? u" 0 \r\n"_s : u" 2 \r\n"_s;
    return text;
}

QString primer(const char* name)
{
    QFile file(QStringLiteral(YD_SOURCE_ROOT "/data/verse/") + QString::fromUtf8(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read the primer %s", name);
    return QString::fromUtf8(file.readAll());
}

// A class of 45 with the names a teacher meets, from two characters to a long minority name,
// each with status files of every line group and a few evenings in the journal.
QList<Player> writeClass(const SandboxFolder& folder, const QDate& today)
{
    const QString surnames = u"王李张刘陈杨黄赵吴周徐孙马朱胡"_s;
    const QStringList given{u"小明"_s, u"子涵"_s, u"浩然"_s};
    QList<Player> children{Player::numbered(1), Player::numbered(2)};
    children.append(*Player::fromText(u"阿卜杜拉·买买提"));
    children.append(*Player::fromText(u"欧阳诺一"));
    for (int i = 0; children.size() < 45; ++i)
        children.append(
            *Player::fromText(QString(surnames.at(i % surnames.size()) + given.at(i / 15))));
    QString roster;
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        roster += u'"' + it->name() + u"\"\r\n"_s;
    folder.writeGbk(u"\\选手名单.txt"_s, roster);
    const AppFolder app(folder.path());
    for (int c = 0; c < children.size(); ++c) {
        const Player& child = children.at(c);
        for (const GroupCode group : GroupCode::all()) {
            StatusValues status{};
            for (int piece = 1; piece <= kPiecesPerVolume; ++piece)
                status[piece] = piece <= c       ? kStatusKnown
                                : piece <= c + 5 ? kStatusLearning
                                                 : kStatusWaiting;
            writeStatusFile(*app.statusFile(Volume::Upper, child.name(), group), status);
        }
        QByteArray journal = "time,volume,group,piece,event,from,to\r\n";
        for (int day = c % 4 + 1; day >= 1; --day)
            journal +=
                journalLine(markEntry(journalTime(today.addDays(-day), 17 * 3600), Volume::Upper, 1,
                                      qMax(1, c), kStatusLearning, kStatusKnown));
        folder.writeBytes(AppFolder::journalName(child.name()).value(), journal);
    }
    return children;
}

// The shelf's books as the data tool installs them, from the project's sources: the book file and
// the volumes in GBK, the reviewed pinyin beside the narration.
void installBooks(const SandboxFolder& folder)
{
    const QDir books(QStringLiteral(YD_SOURCE_ROOT "/data/books"));
    for (const Book book : kBooks) {
        const QDir source(books.filePath(bookKey(book)));
        if (book == Book::Primer || !source.exists(u"book.txt"_s))
            continue;
        const auto read = [&source](const QString& name) {
            QFile file(source.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                qFatal("cannot read %s", qPrintable(file.fileName()));
            return QString::fromUtf8(file.readAll()).replace(u"\n"_s, u"\r\n"_s);
        };
        folder.writeGbk(*AppFolder::bookName(book), read(u"book.txt"_s));
        for (int n = 1; source.exists(u"%1.txt"_s.arg(n)); ++n) {
            const Volume volume = *Volume::of(book, n);
            folder.writeGbk(AppFolder::volumeName(volume), read(u"%1.txt"_s.arg(n)));
            folder.writeBytes(AppFolder::installedCompanionName(volume),
                              read(u"%1.pinyin.txt"_s.arg(n)).toUtf8());
        }
    }
}

// Every control shown and wholly inside its window.
void checkControls(QWidget* window)
{
    for (QWidget* control : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const bool isControl = qobject_cast<QPushButton*>(control) ||
                               qobject_cast<QListWidget*>(control) ||
                               control->objectName() == u"WindowsMediaPlayer1";
        if (!isControl || control->isWindow())
            continue;
        // 背会 and 再练练 show only while the text hides; the shots at 首字提示 and 全隐藏
        // check them.
        const bool onDemand =
            control->objectName() == u"cmdRecited" || control->objectName() == u"cmdReciteAgain";
        if (onDemand && control->isHidden())
            continue;
        if (!control->isVisible() || !window->rect().contains(control->geometry())) {
            std::fprintf(stderr, "%s: %s lies outside the window\n",
                         qPrintable(window->objectName()), qPrintable(control->objectName()));
            ++g_problems;
        }
    }
}

void shoot(QWidget* window, const QString& file)
{
    if (!QTest::qWaitForWindowExposed(window))
        qFatal("%s never showed", qPrintable(window->objectName()));
    QApplication::processEvents();
    checkControls(window);
    if (!window->grab().save(file))
        qFatal("cannot write %s", qPrintable(file));
    std::printf("%s\n", qPrintable(file));
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: window_screens WIDTH HEIGHT [PIXEL_RATIO] [FOLDER]\n");
        return 2;
    }
    const QSize screen(QByteArray(argv[1]).toInt(), QByteArray(argv[2]).toInt());
    const qreal ratio = argc > 3 ? QByteArray(argv[3]).toDouble() : 1.0;
    // The platform takes the screen in logical pixels.
    useOffscreenScreen(screen / ratio, ratio);
    QApplication application(argc, argv);
    installFontSubstitutions();
    initArtResources();
    const QString out = argc > 4 ? QString::fromLocal8Bit(argv[4])
                                 : QStringLiteral(YD_TEST_BINARY_DIR "/../screens");
    QDir().mkpath(out);
    const QString size = u"%1x%2"_s.arg(screen.width()).arg(screen.height()) +
                         (ratio != 1.0 ? u"@%1x"_s.arg(ratio) : QString());

    SandboxFolder folder;
    folder.writeGbk(u"\\txt\\韵对晨读上卷.txt"_s, primer("上卷.txt"));
    folder.writeGbk(u"\\txt\\韵对晨读下卷.txt"_s, primer("下卷.txt"));
    folder.writeBytes(AppFolder::installedCompanionName(Volume::Upper),
                      primer("上卷.pinyin.txt").toUtf8());
    folder.writeBytes(u"\\mp3\\1\\1\\1.mp3"_s, "mp3");
    folder.writeGbk(u"\\txt\\init.txt"_s, u"\"1\",\"1\",3\r\n"_s);
    folder.writeGbk(u"\\选手名单.txt"_s, u"\"2号选手\"\r\n\"1号选手\"\r\n"_s);
    for (int g = 1; g <= 10; ++g)
        folder.writeGbk(u"\\txt\\1\\1号选手%1.txt"_s.arg(g), statusText());
    renderArt(u"avatar1.svg"_s, QSize(402, 274))
        .save(folder.file(u"\\image\\1号选手.jpg"_s), "JPG");

    FakeClock clock;
    clock.date = QDate::currentDate();
    folder.writeGbk(u"\\txt\\d.txt"_s, clock.date.toString(u"MM-dd-yyyy"_s) + u"\r\n");
    RecordingPageLauncher launcher;
    MemorySettingsStore settings;
    RecordingMediaPlayer player;
    FakeCaptureDevice capture;
    Session session({AppFolder(folder.path()), QString()}, clock, launcher);
    FakePracticeAudio practiceAudio;
    FakePracticeClock practiceClock;
    FakeFileChooser files;
    AppController app(session, {clock, launcher, settings, player, capture, &practiceAudio,
                                &practiceClock, &files});

    installBooks(folder);
    app.start();
    shoot(app.homeWindow(), out + u"/home-"_s + size + u".png");
    // The shelf over the home window, and the reader in a book of each shape: its full text
    // with pinyin, its first pair.
    QTest::keyClick(app.homeWindow(), Qt::Key_F3);
    shoot(app.homeWindow(), out + u"/home-shelf-"_s + size + u".png");
    QTest::keyClick(app.homeWindow()->findChild<QWidget*>(u"frmShelf"_s), Qt::Key_Escape);
    for (const auto& [tag, name] :
         {std::pair{u"tangshi:1"_s, u"jueju"_s}, std::pair{u"qianjiashi:6"_s, u"lvshi"_s},
          std::pair{u"shenglv:1"_s, u"shenglv"_s}, std::pair{u"sanzijing:1"_s, u"sanzijing"_s},
          std::pair{u"qianziwen:1"_s, u"qianziwen"_s}}) {
        session.SelectBook(*volumeFromTag(tag));
        for (const int g : {10, 1}) {
            app.OpenGroup(QString::number(g));
            auto* pinyin = app.readerWindow()->findChild<QPushButton*>(u"cmdPinyin"_s);
            if (g == 10)
                pinyin->click();
            shoot(app.readerWindow(),
                  out + u"/book-%1-group%2-"_s.arg(name).arg(g) + size + u".png");
            if (g == 10)
                pinyin->click();
            app.ReturnHome();
        }
        if (name == u"jueju")
            shoot(app.homeWindow(), out + u"/home-jueju-"_s + size + u".png");
    }
    session.SelectBook(Volume::Upper);
    {
        // 恢复… of a backup made before a status file changed: what it would add and replace.
        QTemporaryDir backups;
        files.answer = backups.filePath(u"韵对晨读备份.zip"_s);
        const AppFolder appFolder(folder.path());
        backup::writeBackup(appFolder, backup::allChildFiles(appFolder), files.answer);
        const QString status = u"\\txt\\1\\1号选手3.txt"_s;
        const QByteArray kept = folder.readBytes(status);
        folder.writeGbk(status, u" 0 \r\n"_s.repeated(45));
        const QString missing = u"\\txt\\1\\1号选手5.txt"_s;
        const QByteArray gone = folder.readBytes(missing);
        folder.remove(missing);
        app.homeWindow()->findChild<QPushButton*>(u"cmdRestore"_s)->click();
        shoot(app.homeWindow(), out + u"/home-restore-"_s + size + u".png");
        app.homeWindow()->findChild<QPushButton*>(u"cmdRestoreCancel"_s)->click();
        folder.writeBytes(status, kept);
        folder.writeBytes(missing, gone);
    }
    {
        // 班级名单 and the class page over a class of 45.
        SandboxFolder classFolder;
        const QList<Player> children = writeClass(classFolder, clock.date);
        const AppFolder classApp(classFolder.path());
        RosterEditor editor(classApp, settings, files, [] { return QDateTime::currentDateTime(); });
        editor.setAttribute(Qt::WA_DeleteOnClose, false);
        editor.show();
        shoot(&editor, out + u"/roster-"_s + size + u".png");
        ClassPage page(classApp, children, Volume::Upper, clock, launcher,
                       classFolder.file(u"\\报告"_s));
        page.setAttribute(Qt::WA_DeleteOnClose, false);
        page.showMaximized();
        shoot(&page, out + u"/class-"_s + size + u".png");
    }
    app.homeWindow()->findChild<QPushButton*>(u"Command4"_s)->click();
    if (QWidget* page = app.homeWindow()->findChild<QWidget*>(u"zhengshu"_s)) {
        shoot(page, out + u"/certificate-"_s + size + u".png");
        page->close();
    }
    {
        // The growth page over an application folder of its own, where the journal and the
        // status files tell one story.
        SandboxFolder growthFolder;
        growthFolder.writeGbk(u"\\txt\\韵对晨读上卷.txt"_s, primer("上卷.txt"));
        const GrowthFixture fixture(growthFolder, u"1号选手"_s, u"1"_s, clock.date);
        Session growthSession({AppFolder(growthFolder.path()), QString()}, clock, launcher);
        SessionState& s = growthSession.state();
        s.UserNo = u"1"_s;
        s.BookName = Volume::Upper;
        s.player = yd::Player::numbered(1);
        GrowthWindow page(growthSession, player, growthFolder.file(u"\\报告"_s));
        page.setAttribute(Qt::WA_DeleteOnClose, false);
        page.Form_Load();
        page.showMaximized();
        shoot(&page, out + u"/growth-"_s + size + u".png");
    }
    for (int g = 1; g <= 10; ++g) {
        app.OpenGroup(QString::number(g));
        shoot(app.readerWindow(), out + u"/reader-group%1-"_s.arg(g) + size + u".png");
        // With pinyin, and with a pair lit as it sounds.
        auto* pinyin = app.readerWindow()->findChild<QPushButton*>(u"cmdPinyin"_s);
        pinyin->click();
        player.beginItem(0, 2000);
        shoot(app.readerWindow(), out + u"/reader-group%1-pinyin-"_s.arg(g) + size + u".png");
        if (g == 1 || g == 10) {
            // 背诵, pinyin on: the first characters, then only the marks, with their
            // place-holders.
            QTest::keyClick(app.readerWindow(), Qt::Key_F8);
            shoot(app.readerWindow(), out + u"/reader-group%1-first-"_s.arg(g) + size + u".png");
            QTest::keyClick(app.readerWindow(), Qt::Key_F8);
            shoot(app.readerWindow(), out + u"/reader-group%1-hidden-"_s.arg(g) + size + u".png");
            QTest::keyClick(app.readerWindow(), Qt::Key_F8);
        }
        if (g == 10) {
            // The child's turn in practice: the cue, the countdown and the level.
            app.readerWindow()->findChild<QPushButton*>(u"cmdPractice"_s)->click();
            player.beginItem(0, 2000);
            practiceClock.advance(2000);
            player.finish();
            practiceAudio.finishPlayback(); // the turn's cue
            practiceAudio.speak(0.05);
            practiceClock.advance(400);
            shoot(app.readerWindow(), out + u"/reader-practice-"_s + size + u".png");
            // The studio over the reader: as it opens, while a pair is recorded, with the
            // checks' reasons for a take too short and too quiet, and asking before it closes.
            QTest::keyClick(app.readerWindow(), Qt::Key_F10);
            QWidget* studio = app.studioWindow();
            shoot(studio, out + u"/studio-"_s + size + u".png");
            QTest::keyClick(studio, Qt::Key_3);
            QTest::keyClick(studio, Qt::Key_R);
            practiceAudio.speak(0.1);
            practiceClock.advance(1200);
            practiceAudio.speak(0.1);
            shoot(studio, out + u"/studio-recording-"_s + size + u".png");
            practiceAudio.attempts = {FakePracticeAudio::voice(600, 0.01)};
            QTest::keyClick(studio, Qt::Key_R);
            shoot(studio, out + u"/studio-checks-"_s + size + u".png");
            QTest::keyClick(studio, Qt::Key_Escape);
            shoot(studio, out + u"/studio-confirm-"_s + size + u".png");
            QTest::keyClick(studio, Qt::Key_Escape);
        }
        pinyin->click();
        if (g == 1) {
            app.openRecorder();
            newrecorder* recorder = app.recorderWindow();
            shoot(recorder, out + u"/recorder-"_s + size + u".png");
            // The recorder beside the reader, as the child sees them together.
            const QRect frame =
                recorder->frameGeometry().translated(-app.readerWindow()->geometry().topLeft());
            QPixmap both = app.readerWindow()->grab();
            {
                QPainter painter(&both);
                painter.drawPixmap(frame.topLeft(), recorder->grab());
            }
            both.save(out + u"/reader-with-recorder-"_s + size + u".png");
            recorder->close();
        }
        app.ReturnHome();
    }
    return g_problems == 0 ? 0 : 1;
}
