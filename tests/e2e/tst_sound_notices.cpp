// When the sound server goes away and when it is back, the window the user looks at says so,
// whichever it is: the home window, the growth page over it, the reader, or the recorder over
// the reader. Windows behind it stay quiet.
#include "core/app/session.h"
#include "gui/app/app_controller.h"
#include "gui/home/home_window.h"
#include "gui/progress/growth_window.h"
#include "gui/reader/reader_window.h"
#include "gui/recorder/recorder_window.h"
#include "support/fake_capture_device.h"
#include "support/fake_sound_system.h"
#include "support/fakes.h"
#include "support/recording_media_player.h"
#include "support/sandbox_folder.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

namespace {

void click(QWidget* window, const QString& name)
{
    auto* button = window ? window->findChild<QPushButton*>(name) : nullptr;
    QVERIFY2(button && button->isVisible() && button->isEnabled(), qPrintable(name));
    QTest::mouseClick(button, Qt::LeftButton);
}

QString noticeOf(QWidget* window)
{
    auto* notice = window ? window->findChild<QLabel*>(u"notice"_s) : nullptr;
    return notice && notice->isVisible() ? notice->text() : QString();
}

struct Fixture
{
    Fixture()
    {
        folder.writeGbk(u"\\txt\\韵对晨读上卷.txt"_s, SandboxFolder::syntheticVolume());
        folder.writeGbk(u"\\txt\\init.txt"_s, u"\"1\",\"1\",3\r\n"_s);
        AppServices services{clock, launcher, settings, player, capture};
        services.sound = &sound;
        app = std::make_unique<AppController>(session, services);
    }

    SandboxFolder folder;
    FakeClock clock;
    RecordingPageLauncher launcher;
    MemorySettingsStore settings;
    RecordingMediaPlayer player;
    FakeCaptureDevice capture;
    FakeSoundSystem sound;
    Session session{
        {yd::AppFolder(folder.path()), folder.file(u"\\fallback.txt"_s)}, clock, launcher};
    std::unique_ptr<AppController> app;
};

} // namespace

class TestSoundNotices : public QObject
{
    Q_OBJECT

private slots:
    void theWindowInFrontTellsOfTheServer_data()
    {
        QTest::addColumn<QStringList>("clicks"); // window:button, from the home window on
        QTest::addColumn<QString>("front");
        QTest::addColumn<QString>("behind");
        QTest::newRow("home") << QStringList{} << u"home"_s << QString();
        QTest::newRow("growth page")
            << QStringList{u"home:cmdGrowth"_s} << u"growth"_s << u"home"_s;
        QTest::newRow("reader") << QStringList{u"home:Commandtext1"_s} << u"reader"_s << QString();
        QTest::newRow("recorder over the reader")
            << QStringList{u"home:Commandtext1"_s, u"reader:Command8"_s} << u"recorder"_s
            << u"reader"_s;
    }

    void theWindowInFrontTellsOfTheServer()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QString, front);
        QFETCH(QString, behind);
        Fixture f;
        AppController& app = *f.app;
        auto window = [&app](const QString& name) -> QWidget* {
            if (name == u"home")
                return app.homeWindow();
            if (name == u"growth")
                return app.growthWindow();
            if (name == u"reader")
                return app.readerWindow();
            if (name == u"recorder")
                return app.recorderWindow();
            return nullptr;
        };
        app.start();
        QVERIFY(QTest::qWaitForWindowExposed(app.homeWindow()));
        for (const QString& step : clicks) {
            const QStringList parts = step.split(u':');
            QWidget* target = window(parts.at(0));
            QVERIFY2(target, qPrintable(step));
            click(target, parts.at(1));
            if (QTest::currentTestFailed())
                return;
        }
        QWidget* inFront = window(front);
        QVERIFY(inFront && QTest::qWaitForWindowExposed(inFront));

        f.sound.loseServer();
        QCOMPARE(noticeOf(inFront), u"声音服务断开了，正在重新连接…"_s);
        if (!behind.isEmpty())
            QCOMPARE(noticeOf(window(behind)), QString());
        f.sound.bringServerBack();
        QCOMPARE(noticeOf(inFront), u"声音恢复了。"_s);
        if (!behind.isEmpty())
            QCOMPARE(noticeOf(window(behind)), QString());
    }
};

QTEST_MAIN(TestSoundNotices)
#include "tst_sound_notices.moc"
