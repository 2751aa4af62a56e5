// F1 opens the guide page from every window the program shows, reached as a user reaches it:
// presses at the buttons' places and keys.
#include "core/app/session.h"
#include "gui/app/app_controller.h"
#include "gui/home/home_window.h"
#include "gui/studio/studio_window.h"
#include "support/fake_capture_device.h"
#include "support/fake_file_chooser.h"
#include "support/fakes.h"
#include "support/practice_fakes.h"
#include "support/recording_media_player.h"
#include "support/sandbox_folder.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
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
    {
        folder.writeGbk(u"\\选手名单.txt"_s, u"\"2号选手\"\r\n\"1号选手\"\r\n"_s);
        folder.writeBytes(u"\\txt\\d.txt"_s, "12-23-2024\r\n");
        // 1号选手, 上卷, 全部朗读.
        folder.writeBytes(u"\\txt\\init.txt"_s, "\"1\",\"1\",3\r\n");
        folder.writeGbk(u"\\txt\\韵对晨读上卷.txt"_s, SandboxFolder::syntheticVolume());
        app.setReportFolder(documents.path());
    }

    static QWidget* shown(QWidget* window)
    {
        if (!window || !QTest::qWaitForWindowExposed(window))
            qFatal("a window never showed");
        return window;
    }
    // A press where the button stands in its window, taken by whatever lies there.
    static void press(QWidget* window, const QString& name)
    {
        auto* b = window->findChild<QPushButton*>(name);
        if (!b)
            qFatal("no button %s", qPrintable(name));
        const QPoint at = b->mapTo(window, b->rect().center());
        QWidget* hit = window->childAt(at);
        QVERIFY2(hit == b, qPrintable(name + u" is covered"_s));
        QTest::mouseClick(hit, Qt::LeftButton, {}, b->rect().center());
    }

    QWidget* home()
    {
        app.start();
        return shown(app.homeWindow());
    }
    QWidget* reader()
    {
        press(home(), u"Commandtext1"_s);
        return shown(app.readerWindow());
    }

    SandboxFolder folder;
    QTemporaryDir homeDir;
    QTemporaryDir documents;
    FakeClock clock;
    RecordingPageLauncher launcher;
    MemorySettingsStore settings;
    RecordingMediaPlayer player;
    FakeCaptureDevice capture;
    FakePracticeAudio audio;
    FakePracticeClock practiceClock;
    FakeFileChooser files;
    Session session{
        {yd::AppFolder(folder.path()), homeDir.filePath(u"选手名单.txt"_s)}, clock, launcher};
    AppController app{session,
                      {clock, launcher, settings, player, capture, &audio, &practiceClock, &files}};
};

using Reach = QWidget* (*)(Fixture&);

} // namespace

Q_DECLARE_METATYPE(Reach)

class TestGuideKey : public QObject
{
    Q_OBJECT

private slots:
    void f1OpensTheGuide_data()
    {
        QTest::addColumn<Reach>("reach");
        QTest::newRow("home") << Reach([](Fixture& f) { return f.home(); });
        QTest::newRow("certificate") << Reach([](Fixture& f) -> QWidget* {
            QWidget* home = f.home();
            Fixture::press(home, u"Command4"_s);
            return Fixture::shown(home->findChild<zhengshu*>());
        });
        QTest::newRow("growth") << Reach([](Fixture& f) {
            Fixture::press(f.home(), u"cmdGrowth"_s);
            return Fixture::shown(f.app.growthWindow());
        });
        QTest::newRow("reader") << Reach([](Fixture& f) { return f.reader(); });
        QTest::newRow("recorder") << Reach([](Fixture& f) {
            Fixture::press(f.reader(), u"Command8"_s);
            return Fixture::shown(f.app.recorderWindow());
        });
        QTest::newRow("studio") << Reach([](Fixture& f) {
            QTest::keyClick(f.reader(), Qt::Key_F10);
            return Fixture::shown(f.app.studioWindow());
        });
        // A text field takes every key it is given; F1 still reaches the guide.
        QTest::newRow("studio, typing the reader's name") << Reach([](Fixture& f) -> QWidget* {
            QTest::keyClick(f.reader(), Qt::Key_F10);
            auto* name = Fixture::shown(f.app.studioWindow())->findChild<QLineEdit*>();
            QTest::mouseClick(name, Qt::LeftButton);
            QTest::keyClicks(name, u"Wang"_s);
            return name;
        });
    }

    void f1OpensTheGuide()
    {
        QFETCH(Reach, reach);
        Fixture f;
        QWidget* at = reach(f);
        QVERIFY(at);
        f.launcher.opened.clear();
        QTest::keyClick(at, Qt::Key_F1);
        QCOMPARE(f.launcher.opened,
                 QList<QUrl>{QUrl::fromLocalFile(f.folder.path() + u"/pages/guide.html"_s)});
        // Held down, the key repeats; the browser is asked once.
        QTest::keyPress(at, Qt::Key_F1);
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(at, &repeat);
        QTest::keyRelease(at, Qt::Key_F1);
        QCOMPARE(f.launcher.opened.size(), 2);
    }
};

QTEST_MAIN(TestGuideKey)
#include "tst_guide_key.moc"
