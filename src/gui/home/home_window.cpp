#include "home/home_window.h"

#include "app/session.h"
#include "common/design_layout.h"
#include "common/look.h"
#include "common/notice.h"
#include "common/text_file.h"
#include "common/units.h"
#include "common/window_layers.h"
#include "home/picture_button.h"
#include "resources/art_resources.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>

#include <algorithm>

namespace yd {

namespace {

// Design client area of the home window, in twips, and the extent the layout shrinks to fit.
constexpr int kClientWidth = 29910;
constexpr int kClientHeight = 15465;
const QSize kExtent(28800, 15120);

struct PictureDesign
{
    const char* name;
    int left, top, width, height;
    const char16_t* tooltip;
    const char* art;
    const char* group; // the line group it opens
};

const PictureDesign kPictures[] = {
    {"Image1", 3840, 2040, 8475, 4635, u"点击进入  一/二字对", "illustration1.svg", "1"},
    {"Image2", 14280, 2040, 8475, 4575, u"点击进入  二字对", "illustration2.svg", "2"},
    {"Image3", 3840, 6960, 8475, 4995, u"点击进入 第一段", "illustration3.svg", "7"},
    {"Image4", 14280, 6960, 8475, 4995, u"点击进入 全文朗读", "illustration4.svg", "10"},
};

// The certificate page's client area in twips, and room left for a window frame whose size is
// not known yet.
constexpr int kPageWidth = 10335;
constexpr int kPageHeight = 14115;
constexpr int kFrameAllowance = 40;

// Where the player's picture stands.
constexpr QRect kAvatarTwips(25320, 360, 3015, 1800);

void centreOnScreen(QWidget* window)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

} // namespace

form0::form0(Session& session, QWidget* parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("form0"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    buildControls();
}

form0::~form0() = default;

void form0::buildControls()
{
    resize(twipsToPixels(kClientWidth), twipsToPixels(kClientHeight));
    m_layout = new DesignLayout(this, kExtent);
    const QFont song24 = designFont(QStringLiteral("宋体"), 24);
    const QFont song36 = designFont(QStringLiteral("宋体"), 36);

    lblTitle = new QLabel(QStringLiteral("童 声 书 房  《韵 对 晨 读》"), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    m_layout->place(lblTitle, QRect(4680, 0, 17160, 1185));
    lblTitle->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblTitle->setFont(designFont(QStringLiteral("黑体"), 48, true));
    setTextColour(lblTitle, colors::red);

    Image5 = new QLabel(this);
    Image5->setObjectName(QStringLiteral("Image5"));
    m_layout->place(Image5, QRect(2040, 120, 720, 720));
    showArt(Image5, QStringLiteral("logo.svg"));

    for (const PictureDesign& design : kPictures) {
        auto* picture = new PictureButton(this);
        picture->setObjectName(QString::fromLatin1(design.name));
        m_layout->place(picture, QRect(design.left, design.top, design.width, design.height));
        picture->setScaledContents(true);
        showArt(picture, QString::fromLatin1(design.art));
        picture->setCursor(Qt::PointingHandCursor);
        picture->setToolTip(QString::fromUtf16(design.tooltip));
        picture->setAccessibleName(picture->toolTip());
        const QString group = QString::fromLatin1(design.group);
        connect(picture, &PictureButton::clicked, this, [this, group] { emit groupChosen(group); });
    }

    // The row is not evenly spaced: the first gap is 120 twips narrower than the others.
    static constexpr int kButtonLefts[] = {3000,  5040,  7200,  9360,  11520,
                                           13680, 15840, 18000, 20160, 22320};
    for (int k = 1; k <= 10; ++k) {
        auto* button = new QPushButton(QString::number(k), this);
        button->setObjectName(QStringLiteral("Commandtext%1").arg(k));
        m_layout->place(button, QRect(kButtonLefts[k - 1], 12240, 1672, 1000));
        button->setFont(song36);
        button->setAccessibleName(button->text());
        const QString group = QString::number(k);
        connect(button, &QPushButton::clicked, this, [this, group] { emit groupChosen(group); });
    }

    Line1 = new QFrame(this);
    Line1->setObjectName(QStringLiteral("Line1"));
    // A 6-pixel grey rule from (2880, 13440) to (23880, 13440), centred on the line.
    m_layout->place(Line1, QRect(2880, 13440 - 45, 23880 - 2880, 90));
    Line1->setFrameShape(QFrame::NoFrame);
    setBackground(Line1, colors::grey);

    Label5 = new QLabel(QStringLiteral("启蒙教育，把握机会； 科学训练，事半功倍； "
                                       "寓教于乐，新颖趣味；童声书房，伴读成长。"),
                        this);
    Label5->setObjectName(QStringLiteral("Label5"));
    m_layout->place(Label5, QRect(3720, 13680, 19815, 735));
    Label5->setFont(song24);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    m_layout->place(Label1, QRect(9960, 14400, 7440, 615));
    Label1->setFont(song24);
    setTextColour(Label1, colors::blue);
    Label1->setCursor(Qt::PointingHandCursor);
    Label1->installEventFilter(this);
    Label1->setAccessibleName(QStringLiteral("童声书房  关于本软件"));

    Label4 = new QLabel(QStringLiteral("© 2026 童声书房"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    m_layout->place(Label4, QRect(25320, 14400, 3345, 615));
    Label4->setFont(designFont(QStringLiteral("宋体"), 12));
    Label4->setAlignment(Qt::AlignCenter);

    Image6 = new QLabel(this);
    Image6->setObjectName(QStringLiteral("Image6"));
    m_layout->place(Image6, kAvatarTwips);
    Image6->setScaledContents(true);
    // Read again at a new size, never stretched from the old one.
    m_layout->onRescale([this](qreal, qreal) {
        if (!Image6->pixmap().isNull())
            ShowAvatar();
    });

    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    m_layout->place(List1, QRect(25320, 2640, 3225, 1050));
    List1->setFont(song24);
    List1->setAccessibleName(QStringLiteral("选手"));

    Command4 = new QPushButton(QStringLiteral("软件证书"), this);
    Command4->setObjectName(QStringLiteral("Command4"));
    m_layout->place(Command4, QRect(25320, 3960, 3285, 1000));
    Command4->setFont(song36);
    Command4->setAccessibleName(Command4->text());
    connect(Command4, &QPushButton::clicked, this, &form0::Command4_Click);

    List3 = new QListWidget(this);
    List3->setObjectName(QStringLiteral("List3"));
    m_layout->place(List3, QRect(25320, 6720, 3345, 1050));
    List3->setFont(song24);
    List3->setAccessibleName(QStringLiteral("上卷 或 下卷"));

    List2 = new QListWidget(this);
    List2->setObjectName(QStringLiteral("List2"));
    m_layout->place(List2, QRect(25320, 9000, 3345, 2040));
    List2->setFont(song24);
    List2->setAccessibleName(QStringLiteral("朗读列表"));

    Command0 = new QPushButton(QStringLiteral("退  出"), this);
    Command0->setObjectName(QStringLiteral("Command0"));
    m_layout->place(Command0, QRect(25320, 12240, 3344, 1000));
    Command0->setFont(song36);
    Command0->setAccessibleName(Command0->text());
    connect(Command0, &QPushButton::clicked, this, [this] { emit exitRequested(); });

    // The growth page, in the free space under 退  出.
    cmdGrowth = new QPushButton(QStringLiteral("成长记录"), this);
    cmdGrowth->setObjectName(QStringLiteral("cmdGrowth"));
    m_layout->place(cmdGrowth, QRect(25320, 13400, 3345, 900));
    cmdGrowth->setFont(designFont(QStringLiteral("宋体"), 36));
    cmdGrowth->setAccessibleName(cmdGrowth->text());
    cmdGrowth->setToolTip(QStringLiteral("看看孩子的进步：曲线、练习日历、录音和今日复习（F9）"));
    connect(cmdGrowth, &QPushButton::clicked, this, [this] { emit growthRequested(); });

    // The handlers run whenever the selected entry changes, also when the program itself
    // selects one: HomeLoad relies on that to set the session from the state file.
    connect(List1, &QListWidget::currentRowChanged, this, [this] { List1_Click(); });
    connect(List2, &QListWidget::currentRowChanged, this, [this] { List2_Click(); });
    connect(List3, &QListWidget::currentRowChanged, this, [this] { List3_Click(); });

    // The illustrations and the link label are clicked; every other picture and caption lies
    // beneath the controls.
    QList<const QWidget*> clickable{Label1};
    for (const PictureButton* picture : findChildren<PictureButton*>(Qt::FindDirectChildrenOnly))
        clickable.append(picture);
    sinkDecorations(this, clickable);

    m_notice = new Notice(this, 24);
    m_layout->scaleFontOf(m_notice);
    m_layout->onRescale([this](qreal, qreal) { fitListRows(); });

    // The digit keys do what the start buttons do: 1 to 9, and 0 for 10.
    for (int k = 1; k <= 10; ++k) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::Key(Qt::Key_0 + k % 10)), this);
        shortcut->setContext(Qt::WindowShortcut);
        QPushButton* button = findChild<QPushButton*>(QStringLiteral("Commandtext%1").arg(k));
        connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
    }
    auto* growthKey = new QShortcut(QKeySequence(Qt::Key_F9), this);
    growthKey->setContext(Qt::WindowShortcut);
    connect(growthKey, &QShortcut::activated, cmdGrowth, &QPushButton::click);
}

void form0::fitListRows()
{
    // The lists were drawn for rows one em high, as the classic list box has them: two names,
    // two volumes and four status lists fill their boxes exactly. A face with more line spacing
    // than 宋体, or a box a pixel short after shrinking, would leave the last entry cut and the
    // list scrolled away from its first entry; the rows keep to the box.
    const struct
    {
        QListWidget* list;
        int shown;
    } lists[] = {{List1, 2}, {List3, 2}, {List2, 4}};
    for (const auto& [list, shown] : lists) {
        const int em = qRound(list->font().pointSizeF() * list->logicalDpiY() / 72.0);
        const int row = qMax(1, qMin(em, list->contentsRect().height() / shown));
        const QSize hint(list->contentsRect().width(), row);
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setSizeHint(hint);
        list->scrollToTop();
        if (QListWidgetItem* current = list->currentItem())
            list->scrollToItem(current);
    }
}

void form0::showArt(QLabel* picture, const QString& art)
{
    // Drawn anew for every scale and pixel ratio at the size it is shown, so it stays sharp.
    m_layout->onRescale([picture, art](qreal, qreal ratio) {
        const QSize size = (QSizeF(picture->size()) * ratio).toSize();
        // The first showing reports the scale the window was built at once more.
        const QPixmap shown = picture->pixmap();
        if (!shown.isNull() && shown.size() == size &&
            qFuzzyCompare(shown.devicePixelRatio(), ratio))
            return;
        QPixmap pixmap = renderArt(art, size);
        pixmap.setDevicePixelRatio(ratio);
        picture->setPixmap(pixmap);
    });
}

qreal form0::layoutScale() const
{
    return m_layout->scale();
}

void form0::Form_Load()
{
    Session& session = m_session;
    // 1. Caption.
    setWindowTitle(QStringLiteral("韵对晨读  —  版权所有 © 2026 童声书房"));
    // 2. The product's page, once a day.
    session.DailyWebPage();
    // 3. Roster and player list.
    session.LoadPlayerRoster();
    List1->blockSignals(true);
    List1->clear();
    List1->addItems(session.playerListEntries());
    List1->setCurrentRow(-1);
    List1->blockSignals(false);
    // 4. Volume and status lists, empty before this step.
    List3->blockSignals(true);
    List2->blockSignals(true);
    List3->clear();
    List3->addItems(volumeListEntries());
    List3->setCurrentRow(-1);
    List2->clear();
    List2->addItems(statusListEntries());
    List2->setCurrentRow(-1);
    List3->blockSignals(false);
    List2->blockSignals(false);
    // 5. The link label.
    Label1->setText(QStringLiteral("童声书房  关于本软件"));
    // 6, 7. The state file.
    session.EnsureStateFile();
    session.ReadStateFile();
    const SessionState& state = session.state();
    // 8. The stored player; selecting runs SelectPlayer before step 9.
    selectPlayerEntry(session.storedPlayer());
    // 9.
    ShowAvatar();
    // 10. The stored volume (runs SelectVolume).
    selectEntry(List3,
                state.BookName == u"1" ? volumeListEntries().at(0) : volumeListEntries().at(1));
    // 11. The stored status list (runs SelectStatusList); nothing for a value outside 0..3.
    if (state.TextGroupFlag >= 0 && state.TextGroupFlag <= 3)
        selectEntry(List2, statusListEntries().at(state.TextGroupFlag));
    fitListRows();
}

void form0::selectEntry(QListWidget* list, const QString& text)
{
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    if (!found.isEmpty())
        list->setCurrentItem(found.first());
}

void form0::selectPlayerEntry(const Player& player)
{
    // Roster fields may carry blanks around a name; the name is what is chosen.
    for (int row = 0; row < List1->count(); ++row) {
        if (Player::fromText(List1->item(row)->text()) == player) {
            List1->setCurrentRow(row);
            return;
        }
    }
}

void form0::List1_Click()
{
    const QListWidgetItem* item = List1->currentItem();
    if (m_session.SelectPlayer(item ? item->text() : QString()))
        ShowAvatar();
    reportStateWrite();
}

void form0::List2_Click()
{
    const QListWidgetItem* item = List2->currentItem();
    m_session.SelectStatusList(item ? item->text() : QString());
    reportStateWrite();
}

void form0::List3_Click()
{
    const QListWidgetItem* item = List3->currentItem();
    m_session.SelectVolume(item ? item->text() : QString());
    reportStateWrite();
}

void form0::reportStateWrite()
{
    const WriteResult& written = m_session.stateWrite();
    if (!written)
        m_notice->showMessage(saveFailureNotice(written.error()));
}

void form0::showNotice(const QString& text)
{
    m_notice->showMessage(text);
}

void form0::ShowAvatar()
{
    const QString path = m_session.avatarPath(QStringLiteral(".jpg"));
    const qreal ratio = devicePixelRatioF();
    // The box at the layout's scale: the window may not have laid its boxes out yet.
    const QSize box = (QSizeF(m_layout->toPixels(kAvatarTwips).size()) * ratio).toSize();
    // A missing or unreadable picture leaves the box empty.
    const QDateTime modified = isRegularFile(path) ? QFileInfo(path).lastModified() : QDateTime();
    // The loading asks twice for the same picture (selecting the player, then showing it).
    if (path == m_avatarPath && box == m_avatarBox && modified == m_avatarModified)
        return;
    m_avatarPath = path;
    m_avatarBox = box;
    m_avatarModified = modified;
    QPixmap picture = modified.isValid() ? pictureAt(path, box) : QPixmap();
    picture.setDevicePixelRatio(ratio);
    Image6->setPixmap(picture);
}

void form0::Command4_Click()
{
    auto* page = new zhengshu(this);
    page->show();
}

bool form0::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Label1 && event->type() == QEvent::MouseButtonRelease) {
        m_session.launcher().openPage(m_session.makerPageUrl());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void form0::unload()
{
    m_unloading = true;
    close();
    deleteLater();
}

void form0::releaseWindow()
{
    destroy();
}

void form0::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (!m_unloading) {
        deleteLater();
        emit closedByUser();
    }
}

zhengshu::zhengshu(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("zhengshu"));
    setWindowTitle(QStringLiteral("zhengshu"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Modal over the home window: it takes no input until the page is closed.
    setWindowModality(Qt::WindowModal);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setScaledContents(true);
    fitScreen();
}

void zhengshu::fitScreen()
{
    // The page is taller than many classroom screens: it shrinks, keeping its proportions,
    // until it fits the screen's free height with its frame.
    const QSize page(kPageWidth, kPageHeight);
    qreal scale = 1.0;
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        const int frame = qMax(kFrameAllowance, frameGeometry().height() - height());
        const int side = qMax(0, frameGeometry().width() - width());
        const QSizeF pixels = QSizeF(page) / kTwipsPerPixel;
        scale = std::min({1.0, (area.height() - frame) / pixels.height(),
                          (area.width() - side) / pixels.width()});
    }
    const auto px = [scale](int twips) {
        return qRound(twips * scale / kTwipsPerPixel);
    };
    setFixedSize(px(kPageWidth), px(kPageHeight));
    // The picture overlaps the client area's top, right and bottom edges a little.
    Image1->setGeometry(px(0), px(-120), px(10395), px(14265));
    const qreal ratio = devicePixelRatioF();
    QPixmap picture =
        renderArt(QStringLiteral("certificate.svg"), (QSizeF(Image1->size()) * ratio).toSize());
    picture.setDevicePixelRatio(ratio);
    Image1->setPixmap(picture);
}

void zhengshu::showEvent(QShowEvent* event)
{
    fitScreen();
    // Centred once the frame exists, so the frame and not just the client area is centred.
    centreOnScreen(this);
    QWidget::showEvent(event);
}

} // namespace yd
