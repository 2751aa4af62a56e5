#include "core/common/units.h"
#include "core/reader/media_player.h"
#include "gui/app/app_controller.h"
#include "gui/common/fonts.h"
#include "gui/common/notice.h"
#include "gui/recorder/recorder_layout.h"
#include "gui/recorder/recorder_window.h"
#include "support/fake_capture_device.h"
#include "support/fakes.h"
#include "support/offscreen_screen.h"
#include "support/placements_made.h"
#include "support/recording_media_player.h"
#include "support/sandbox_folder.h"
#include "test_config.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

using namespace yd;
using namespace yd::test;

namespace {

// A recorder window on its own, over the logging device.
struct WindowRig
{
    WindowRig()
    {
        session.BookName = Volume::Upper;
        session.UserNo = QStringLiteral("2");
        session.player = yd::Player::numbered(2);
        session.flag = GroupCode::fromNumber(3);
        window =
            new newrecorder(capture, clock, settings, session, AppFolder(QStringLiteral("/app")),
                            [] { return std::optional(4); });
    }
    ~WindowRig() { delete window; }

    template <typename T> T* find(const char* name) const
    {
        return window->findChild<T*>(QLatin1String(name));
    }
    QList<bool> toolbar() const
    {
        QList<bool> out;
        for (QAction* a : find<QToolBar>("Toolbar1")->actions())
            out << a->isEnabled();
        return out;
    }
    QAction* toolbarAction(const QString& key) const
    {
        for (QAction* a : find<QToolBar>("Toolbar1")->actions()) {
            if (a->data().toString() == key)
                return a;
        }
        return nullptr;
    }

    FakeCaptureDevice device;
    Mdl_Sub capture{device};
    FakeClock clock;
    MemorySettingsStore settings;
    SessionState session;
    QPointer<newrecorder> window;
};

// The whole application over fakes, with the reader open on line group 3.
struct AppRig
{
    AppRig()
    {
        session.state().BookName = Volume::Upper;
        session.state().UserNo = QStringLiteral("2");
        session.state().player = yd::Player::numbered(2);
        controller.OpenGroup(QStringLiteral("3"));
        controller.readerState().WavNo = 4;
    }

    SandboxFolder app;
    FakeClock clock;
    RecordingPageLauncher launcher;
    MemorySettingsStore settings;
    RecordingMediaPlayer player;
    FakeCaptureDevice device;
    Session session{{yd::AppFolder(app.path()), app.file(QStringLiteral("\\roster-fallback.txt"))},
                    clock,
                    launcher};
    AppController controller{session, {clock, launcher, settings, player, device}};
};

void clickToolbar(newrecorder* window, const QString& key)
{
    auto* toolbar = window->findChild<QToolBar*>(QStringLiteral("Toolbar1"));
    for (QAction* a : toolbar->actions()) {
        if (a->data().toString() == key)
            QTest::mouseClick(toolbar->widgetForAction(a), Qt::LeftButton);
    }
}

} // namespace

class TestRecorderWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void controlsAsDesigned_data();
    void controlsAsDesigned();
    void windowAndToolbar();
    void everyPlacementIsMade();
    void recordButtonPressedWhereItIsDrawn();
    void placedBelowRightOfReaderOnScreen_data();
    void placedBelowRightOfReaderOnScreen();
    void buttonsAndTimerDriveTheControls();
    void sliderDragSetsPlaybackStart();
    void openedModallyOnceAndHiddenByExit();
    void closingUnloadsAndNextOpeningLoadsAnew();
    void saveButtonStoresReaderPieceAndCloses();
    void failedSaveKeepsTheWindowAndTellsWhy();
};

void TestRecorderWindow::initTestCase()
{
    installFontSubstitutions();
}

void TestRecorderWindow::controlsAsDesigned_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<qreal>("points");

    QTest::newRow("Command1") << "Command1" << QRect(0, 0, 2400, 1005) << "录  音" << 26.25;
    QTest::newRow("Command2") << "Command2" << QRect(2640, 0, 2400, 1000) << "试  听" << 26.25;
    QTest::newRow("Command3") << "Command3" << QRect(5280, 0, 2760, 1000) << "保  存" << 26.25;
    QTest::newRow("Toolbar1") << "Toolbar1" << QRect(0, 0, 8160, 780) << "" << 0.0;
    QTest::newRow("Slider1") << "Slider1" << QRect(120, 1320, 5475, 675) << "" << 0.0;
    QTest::newRow("Lbl_Lenth") << "Lbl_Lenth" << QRect(6000, 1320, 1995, 675) << "长度:\r\n0.00秒"
                               << 15.75;
}

void TestRecorderWindow::controlsAsDesigned()
{
    QFETCH(QString, name);
    QFETCH(QRect, twips);
    QFETCH(QString, caption);
    QFETCH(qreal, points);

    WindowRig rig;
    rig.window->Form_Load(QRect());
    auto* control = rig.window->findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), twipsRect(twips.x(), twips.y(), twips.width(), twips.height()));
    if (auto* button = qobject_cast<QPushButton*>(control))
        QCOMPARE(button->text(), caption);
    if (auto* label = qobject_cast<QLabel*>(control))
        QCOMPARE(label->text(), caption);
    if (points > 0)
        QCOMPARE(control->font().pointSizeF(), points);
}

void TestRecorderWindow::windowAndToolbar()
{
    WindowRig rig;
    rig.window->Form_Load(QRect());
    rig.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.window));

    QCOMPARE(rig.window->windowTitle(), QStringLiteral("迷你录音机"));
    QCOMPARE(rig.window->size(), QSize(544, 151));
    QCOMPARE(rig.find<QSlider>("Slider1")->toolTip(),
             QStringLiteral("You can choose a beginning for playing the recording"));
    auto* timer = rig.find<QTimer>("Timer1");
    QCOMPARE(timer->interval(), 300);
    QVERIFY(!timer->isActive());

    const QList<QAction*> actions = rig.find<QToolBar>("Toolbar1")->actions();
    const QStringList captions{u"录音"_s, u"停止"_s, u"播放"_s, u"保存"_s, u"重置"_s, u"退出"_s};
    const QStringList keys{u"record"_s, u"stop"_s, u"play"_s, u"save"_s, u"clear"_s, u"exit"_s};
    QCOMPARE(actions.size(), captions.size());
    for (int i = 0; i < actions.size(); ++i) {
        QCOMPARE(actions.at(i)->text(), captions.at(i));
        QCOMPARE(actions.at(i)->data().toString(), keys.at(i));
        QVERIFY(!actions.at(i)->icon().pixmap(26, 26).isNull());
    }
    QCOMPARE(rig.toolbar(), (QList<bool>{true, false, false, false, true, true}));

    // The large buttons lie over the toolbar in the shared top strip.
    QCOMPARE(rig.window->childAt(10, 10), rig.find<QWidget>("Command1"));

    const QImage shot = rig.window->grab().toImage();
    QCOMPARE(shot.pixelColor(shot.width() - 3, shot.height() - 3), QColor(192, 255, 192));
    const QString screens = QStringLiteral(YD_TEST_BINARY_DIR "/../screens");
    QDir().mkpath(screens);
    QVERIFY(shot.save(screens + QStringLiteral("/recorder.png")));
}

// Every row of the window's table is a control the window made, inside the window.
void TestRecorderWindow::everyPlacementIsMade()
{
    WindowRig rig;
    rig.window->Form_Load(QRect());
    QString fault;
    QVERIFY2(placementsAreMade(*rig.window, *rig.window, recorderPlacements(), &fault),
             qPrintable(fault));
}

// What a child meets: 试  听 is drawn as a button face inside its design box, with the window's
// green right below it, and a press at the middle of 录  音's design box starts a recording.
void TestRecorderWindow::recordButtonPressedWhereItIsDrawn()
{
    WindowRig rig;
    rig.window->Form_Load(QRect());
    rig.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.window));

    const QColor green(192, 255, 192);
    const QImage shot = rig.window->grab().toImage();
    QCOMPARE(shot.devicePixelRatio(), 1.0);
    const QRect listen = twipsRect(2640, 0, 2400, 1000);
    const QPoint belowListen(listen.center().x(), listen.bottom() + 4);
    QCOMPARE(shot.pixelColor(belowListen), green);
    int ink = 0;
    int face = 0;
    for (int y = listen.top() + 4; y < listen.bottom() - 4; ++y) {
        for (int x = listen.left() + 4; x < listen.right() - 4; ++x) {
            const QColor c = shot.pixelColor(x, y);
            ink += qGray(c.rgb()) < 100 ? 1 : 0;
            face += c == green ? 0 : 1;
        }
    }
    QVERIFY2(ink > 100, qPrintable(QString::number(ink))); // the caption's strokes
    QCOMPARE(face, (listen.width() - 9) * (listen.height() - 9));

    const QPoint record = twipsRect(0, 0, 2400, 1005).center();
    QTest::mouseClick(rig.window->windowHandle(), Qt::LeftButton, {}, record);
    QCOMPARE(rig.find<QPushButton>("Command1")->text(), QStringLiteral("停  止"));
    QVERIFY(rig.find<QTimer>("Timer1")->isActive());
}

void TestRecorderWindow::placedBelowRightOfReaderOnScreen_data()
{
    QTest::addColumn<QPoint>("readerTopLeft");
    QTest::addColumn<bool>("fitsUnmoved");

    QTest::newRow("reader far up and left: exact offset") << QPoint(-790, -860) << true;
    QTest::newRow("maximized reader: kept on the screen") << QPoint(0, 0) << false;
}

void TestRecorderWindow::placedBelowRightOfReaderOnScreen()
{
    QFETCH(QPoint, readerTopLeft);
    QFETCH(bool, fitsUnmoved);

    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    WindowRig rig;
    rig.window->Form_Load(QRect(readerTopLeft, QSize(20, 20)));
    const QPoint offset(800, 867); // 12000 and 13000 twips
    if (fitsUnmoved) {
        QCOMPARE(rig.window->pos(), readerTopLeft + offset);
    } else {
        QVERIFY(area.contains(rig.window->frameGeometry()));
        QCOMPARE(rig.window->frameGeometry().right(), area.right());
        QCOMPARE(rig.window->frameGeometry().bottom(), area.bottom());
    }
}

void TestRecorderWindow::buttonsAndTimerDriveTheControls()
{
    WindowRig rig;
    rig.window->Form_Load(QRect());
    rig.window->show();
    auto* command1 = rig.find<QPushButton>("Command1");
    auto* timer = rig.find<QTimer>("Timer1");
    auto* slider = rig.find<QSlider>("Slider1");
    auto* label = rig.find<QLabel>("Lbl_Lenth");

    QTest::mouseClick(command1, Qt::LeftButton);
    QCOMPARE(command1->text(), QStringLiteral("停  止"));
    QCOMPARE(label->text(), QStringLiteral("长度:\r\n30秒"));
    QCOMPARE(rig.toolbar(), (QList<bool>{false, true, false, false, true, true}));
    QVERIFY(timer->isActive());
    QCOMPARE(slider->maximum(), 12);

    // The real timer ticks against the fake clock.
    QSignalSpy ticks(timer, &QTimer::timeout);
    rig.clock.ms += 14400;
    QVERIFY(ticks.wait(2000));
    QCOMPARE(rig.window->recorder().sliderValue(), 14);
    QCOMPARE(slider->value(), 12); // the widget shows the nearest end

    rig.device.positionReply = 14420;
    QTest::mouseClick(command1, Qt::LeftButton);
    QCOMPARE(command1->text(), QStringLiteral("录  音"));
    QCOMPARE(label->text(), QStringLiteral("长度:\r\n14.40秒"));
    QCOMPARE(slider->maximum(), 14);
    QVERIFY(timer->isActive());
    QCOMPARE(rig.device.log.last(), QStringLiteral("playFrom 14"));

    // Played out: the timer stops, the controls stay as they were.
    rig.clock.ms += 14000;
    QVERIFY(ticks.wait(2000));
    QVERIFY(!timer->isActive());
    QCOMPARE(rig.toolbar(), (QList<bool>{false, true, false, true, true, true}));

    clickToolbar(rig.window, QStringLiteral("stop"));
    QVERIFY(!timer->isActive());
    QCOMPARE(rig.toolbar(), (QList<bool>{false, false, true, true, true, true}));
}

void TestRecorderWindow::sliderDragSetsPlaybackStart()
{
    WindowRig rig;
    rig.window->Form_Load(QRect());
    rig.device.positionReply = 6000;
    rig.window->recorder().Command1_Click();
    rig.clock.ms += 6000;
    rig.window->recorder().Timer1_Timer();
    rig.window->recorder().Toolbar1_ButtonClick(QStringLiteral("stop"));
    auto* slider = rig.find<QSlider>("Slider1");
    QCOMPARE(slider->maximum(), 6000);

    slider->triggerAction(QAbstractSlider::SliderToMaximum);
    rig.device.take();
    QTest::mouseClick(rig.find<QPushButton>("Command2"), Qt::LeftButton);
    QCOMPARE(rig.device.take(), QStringList{u"playFrom 6000"_s});
}

void TestRecorderWindow::openedModallyOnceAndHiddenByExit()
{
    AppRig rig;
    rig.controller.openRecorder();
    QPointer<newrecorder> window = rig.controller.recorderWindow();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowModality(), Qt::ApplicationModal);
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
    rig.device.take();

    clickToolbar(window, QStringLiteral("exit"));
    QVERIFY(!window->isVisible());
    QVERIFY(window->isLoaded());
    QVERIFY(window->findChild<QTimer*>(QStringLiteral("Timer1"))->isActive());
    QVERIFY(rig.device.take().isEmpty()); // the take runs on
    QVERIFY(rig.settings.values.isEmpty());

    rig.controller.openRecorder();
    QCOMPARE(rig.controller.recorderWindow(), window.data());
    QVERIFY(window->isVisible());
    QCOMPARE(window->findChild<QPushButton*>(QStringLiteral("Command1"))->text(),
             QStringLiteral("停  止"));
    QVERIFY(rig.device.take().isEmpty()); // not loaded again
}

void TestRecorderWindow::closingUnloadsAndNextOpeningLoadsAnew()
{
    AppRig rig;
    rig.controller.openRecorder();
    QPointer<newrecorder> first = rig.controller.recorderWindow();
    QTest::mouseClick(first->findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
    rig.device.take();

    first->close();
    QCOMPARE(rig.device.take(), QStringList{u"close"_s});
    QCOMPARE(rig.settings.values.value(QStringLiteral("AudioRecorder/StartUp/Rate")),
             QStringLiteral("110025"));
    QVERIFY(!rig.controller.recorderWindow());
    QTRY_VERIFY(!first);

    rig.controller.openRecorder();
    newrecorder* second = rig.controller.recorderWindow();
    QVERIFY(second);
    QCOMPARE(rig.device.take(), (QStringList{u"closeAll"_s, u"openNew"_s, u"seekToStart"_s,
                                             u"setFormat 2 16 110025 1 220050"_s}));
    QCOMPARE(second->findChild<QPushButton*>(QStringLiteral("Command1"))->text(),
             QStringLiteral("录  音"));
}

void TestRecorderWindow::saveButtonStoresReaderPieceAndCloses()
{
    AppRig rig;
    rig.controller.openRecorder();
    QPointer<newrecorder> window = rig.controller.recorderWindow();
    rig.controller.readerState().WavNo = 7;
    rig.device.take();

    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("Command3")), Qt::LeftButton);
    QCOMPARE(rig.device.take(),
             (QStringList{u"save "_s + rig.app.file(QStringLiteral("\\wav\\1\\2\\3\\7.wav")),
                          u"close"_s}));
    QVERIFY(!rig.controller.recorderWindow());
}

// A save onto a full disk: the window stays with its take and says why; the notice goes away by
// itself and never stands in the way of the buttons beneath it.
void TestRecorderWindow::failedSaveKeepsTheWindowAndTellsWhy()
{
    AppRig rig;
    rig.controller.openRecorder();
    QPointer<newrecorder> window = rig.controller.recorderWindow();
    rig.device.saveFailure = WriteError{WriteError::Kind::DiskFull, QStringLiteral("full")};
    auto* save = window->findChild<QPushButton*>(QStringLiteral("Command3"));
    QTest::mouseClick(save, Qt::LeftButton);
    QVERIFY(window && window->isVisible());
    QCOMPARE(rig.controller.recorderWindow(), window.data());
    auto* notice = window->findChild<QLabel*>(QStringLiteral("notice"));
    QVERIFY(notice && notice->isVisible());
    QCOMPARE(notice->text(), QStringLiteral("磁盘已满，未能保存。"));

    // Where the notice lies over 试  听, a press there reaches 试  听.
    auto* listen = window->findChild<QPushButton*>(QStringLiteral("Command2"));
    const QRect over = notice->geometry() & listen->geometry();
    QVERIFY(!over.isEmpty());
    QWidget* beneath = window->childAt(over.center());
    QCOMPARE(beneath, listen);
    rig.device.take();
    QTest::mouseClick(beneath, Qt::LeftButton);
    QCOMPARE(rig.device.take(), QStringList{u"playFrom 0"_s});

    QTRY_VERIFY_WITH_TIMEOUT(!notice->isVisible(), Notice::kShownMs + 2000);
    rig.device.saveFailure.reset();
    QTest::mouseClick(save, Qt::LeftButton);
    QVERIFY(!rig.controller.recorderWindow());
}

// A small screen, so that a recorder placed below and right of a maximized reader has to be
// kept on it.
YD_TEST_MAIN_WITH_SCREEN(TestRecorderWindow, 800, 600)
#include "tst_recorder_window.moc"
