#include "gui/recorder/recorder_window.h"

#include "core/common/units.h"
#include "gui/common/design_layout.h"
#include "gui/common/look.h"
#include "gui/common/notice.h"
#include "gui/common/placement.h"
#include "gui/common/window_layers.h"
#include "gui/recorder/recorder_layout.h"
#include "gui/resources/art_resources.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QToolBar>

namespace yd {

namespace {

constexpr int kReaderOffsetLeft = 12000;
constexpr int kReaderOffsetTop = 13000;
constexpr int kTickMs = 300;
constexpr int kToolbarPicturePixels = 26;

struct ToolbarButton
{
    const char16_t* caption;
    const char* picture;
};

// In position order; the keys come from MiniRecorder::toolbarKeys().
const ToolbarButton kToolbarButtons[MiniRecorder::kToolbarButtons] = {
    {u"录音", "tb_record.svg"}, {u"停止", "tb_stop.svg"},  {u"播放", "tb_play.svg"},
    {u"保存", "tb_save.svg"},   {u"重置", "tb_clear.svg"}, {u"退出", "tb_exit.svg"},
};

} // namespace

newrecorder::newrecorder(Mdl_Sub& capture, Clock& clock, SettingsStore& settings,
                         const SessionState& session, const AppFolder& folder,
                         std::function<std::optional<int>()> wavNo, QWidget* parent)
    : QWidget(parent), m_recorder(capture, clock, settings, session, folder, std::move(wavNo))
{
    setObjectName(QStringLiteral("newrecorder"));
    setWindowTitle(QStringLiteral("迷你录音机"));
    buildControls();
    connect(&m_recorder, &MiniRecorder::changed, this, &newrecorder::syncControls);
    connect(&m_recorder, &MiniRecorder::hideRequested, this, &QWidget::hide);
    connect(&m_recorder, &MiniRecorder::unloadRequested, this, &QWidget::close);
    connect(&m_recorder, &MiniRecorder::notice, m_notice, &Notice::showMessage);
    syncControls();
}

newrecorder::~newrecorder() = default;

void newrecorder::buildControls()
{
    setFixedSize(twipsToPixels(kRecorderClientWidth), twipsToPixels(kRecorderClientHeight));
    m_layout = new DesignLayout(this, QSize(kRecorderClientWidth, kRecorderClientHeight));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colors::recorderGreen);
    setPalette(pal);
    setAutoFillBackground(true);

    // The toolbar shares the top strip with the three large buttons, which a child uses; it
    // lies beneath them.
    Toolbar1 = new QToolBar(this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setMovable(false);
    Toolbar1->setFloatable(false);
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    for (int i = 0; i < MiniRecorder::kToolbarButtons; ++i) {
        QAction* action = Toolbar1->addAction(QString::fromUtf16(kToolbarButtons[i].caption));
        action->setData(MiniRecorder::toolbarKeys().at(size_t(i)));
    }
    m_layout->onRescale([this](qreal scale, qreal ratio) { showToolbarPictures(scale, ratio); });
    connect(Toolbar1, &QToolBar::actionTriggered, this, [this](QAction* action) {
        m_recorder.Toolbar1_ButtonClick(action->data().toString());
    });

    Command1 = new QPushButton(MiniRecorder::kRecordCaption, this);
    Command1->setObjectName(QStringLiteral("Command1"));
    connect(Command1, &QPushButton::clicked, this, [this] { m_recorder.Command1_Click(); });

    Command2 = new QPushButton(QStringLiteral("试  听"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setAccessibleName(Command2->text());
    connect(Command2, &QPushButton::clicked, this, [this] { m_recorder.Command2_Click(); });

    Command3 = new QPushButton(QStringLiteral("保  存"), this);
    Command3->setObjectName(QStringLiteral("Command3"));
    Command3->setAccessibleName(Command3->text());
    connect(Command3, &QPushButton::clicked, this, [this] { m_recorder.Command3_Click(); });

    Slider1 = new QSlider(Qt::Horizontal, this);
    Slider1->setObjectName(QStringLiteral("Slider1"));
    Slider1->setAccessibleName(QStringLiteral("从这里开始播放"));
    Slider1->setToolTip(QStringLiteral("You can choose a beginning for playing the recording"));
    connect(Slider1, &QSlider::valueChanged, this, [this](int value) {
        if (!m_syncing)
            m_recorder.setSliderValue(value);
    });

    Lbl_Lenth = new QLabel(this);
    Lbl_Lenth->setObjectName(QStringLiteral("Lbl_Lenth"));

    placeControls(*m_layout, *this, recorderPlacements());

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kTickMs);
    connect(Timer1, &QTimer::timeout, this, [this] { m_recorder.Timer1_Timer(); });

    sinkDecorations(this);

    m_notice = new Notice(this, 15.75);
}

void newrecorder::syncControls()
{
    m_syncing = true;
    Command1->setText(m_recorder.command1Caption());
    Command1->setAccessibleName(Command1->text());
    const QList<QAction*> actions = Toolbar1->actions();
    for (int i = 0; i < actions.size() && i < MiniRecorder::kToolbarButtons; ++i)
        actions.at(i)->setEnabled(m_recorder.toolbarButtonEnabled(i + 1));
    // The slider counts whole seconds and may pass its maximum; it shows the nearest end then.
    Slider1->setRange(m_recorder.sliderMinimum(), m_recorder.sliderMaximum());
    Slider1->setValue(m_recorder.sliderValue());
    Lbl_Lenth->setText(m_recorder.lengthText());
    m_syncing = false;

    if (m_recorder.timerEnabled() && !Timer1->isActive())
        Timer1->start();
    else if (!m_recorder.timerEnabled())
        Timer1->stop();
}

void newrecorder::showToolbarPictures(qreal scale, qreal ratio)
{
    const int side = qMax(8, qRound(kToolbarPicturePixels * scale));
    Toolbar1->setIconSize(QSize(side, side));
    const QList<QAction*> actions = Toolbar1->actions();
    for (int i = 0; i < actions.size() && i < MiniRecorder::kToolbarButtons; ++i) {
        QPixmap picture = renderArt(QString::fromLatin1(kToolbarButtons[i].picture),
                                    (QSizeF(side, side) * ratio).toSize());
        picture.setDevicePixelRatio(ratio);
        actions.at(i)->setIcon(QIcon(picture));
    }
}

void newrecorder::Form_Load(const QRect& readerFrame, qreal scale)
{
    // The recorder is drawn at the reader's scale, so it keeps its size beside the reader's
    // buttons on a small screen.
    m_layout->applyScale(scale);
    setFixedSize(m_layout->toPixels(kRecorderClientWidth),
                 m_layout->toPixels(kRecorderClientHeight));
    QPoint topLeft = readerFrame.topLeft() + QPoint(m_layout->toPixels(kReaderOffsetLeft),
                                                    m_layout->toPixels(kReaderOffsetTop));
    // The offsets were chosen for a large classroom screen; on a smaller one the window would
    // land partly or wholly off it.
    const QScreen* screen = QGuiApplication::screenAt(readerFrame.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        const QSize frame = frameGeometry().size();
        topLeft.setX(qMax(area.left(), qMin(topLeft.x(), area.right() + 1 - frame.width())));
        topLeft.setY(qMax(area.top(), qMin(topLeft.y(), area.bottom() + 1 - frame.height())));
    }
    move(topLeft);
    m_loaded = true;
    m_recorder.Form_Load();
}

void newrecorder::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (!m_loaded)
        return;
    m_loaded = false;
    Timer1->stop();
    m_recorder.Form_Unload();
    emit unloaded();
    deleteLater();
}

} // namespace yd
