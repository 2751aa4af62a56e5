#include "gui/home/home_window.h"

#include "core/app/session.h"
#include "core/common/text_file.h"
#include "core/common/units.h"
#include "core/reader/bookshelf.h"
#include "core/reader/volume_text.h"
#include "gui/common/design_layout.h"
#include "gui/common/key_binding.h"
#include "gui/common/look.h"
#include "gui/common/notice.h"
#include "gui/common/window_layers.h"
#include "gui/home/home_layout.h"
#include "gui/home/picture_button.h"
#include "gui/home/shelf_panel.h"
#include "gui/home/teacher_tools.h"
#include "gui/resources/art_resources.h"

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

#include <algorithm>

using namespace Qt::StringLiterals;

namespace yd {

namespace {

// What the four illustrations show and open; their places are in the window's table.
struct PictureDesign
{
    const char* name;
    const char16_t* tooltip;
    const char* art;
    const char* group; // the line group it opens
};

const PictureDesign kPictures[] = {
    {"Image1", u"点击进入  一/二字对", "illustration1.svg", "1"},
    {"Image2", u"点击进入  二字对", "illustration2.svg", "2"},
    {"Image3", u"点击进入 第一段", "illustration3.svg", "7"},
    {"Image4", u"点击进入 全文朗读", "illustration4.svg", "10"},
};

// The certificate page's client area in twips, and room left for a window frame whose size is
// not known yet.
constexpr int kPageWidth = 10335;
constexpr int kPageHeight = 14115;
constexpr int kFrameAllowance = 40;

// A control's box in the window's table.
QRect designBoxOf(const QWidget* control)
{
    const Placement* design = findPlacement(homePlacements(), control->objectName());
    return design ? design->twips : QRect();
}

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

form0::form0(Session& session, FileChooser& files, const QString& documentsFolder, QWidget* parent)
    : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("form0"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    buildControls(files, documentsFolder);
}

form0::~form0() = default;

void form0::buildControls(FileChooser& files, const QString& documentsFolder)
{
    resize(twipsToPixels(kHomeClientWidth), twipsToPixels(kHomeClientHeight));
    m_layout = new DesignLayout(this, QSize(kHomeExtentWidth, kHomeExtentHeight));
    for (const Placement& design : homePlacements()) {
        QWidget* control = nullptr;
        switch (design.kind) {
        case ControlKind::Label:
        case ControlKind::Picture:
            control = new QLabel(this);
            break;
        case ControlKind::PictureButton:
            control = new PictureButton(this);
            break;
        case ControlKind::Button:
            control = new QPushButton(this);
            break;
        case ControlKind::List:
            control = new QListWidget(this);
            break;
        case ControlKind::Rule: {
            auto* rule = new QFrame(this);
            rule->setFrameShape(QFrame::NoFrame);
            setBackground(rule, colors::grey);
            control = rule;
            break;
        }
        case ControlKind::Field:
        case ControlKind::Slider:
        case ControlKind::Toolbar:
        case ControlKind::Panel:
            // The home window has none of these; its table holds only the kinds made above.
            control = new QWidget(this);
            break;
        }
        control->setObjectName(design.name.toString());
        m_layout->place(control, design.twips);
        if (!design.face.isEmpty())
            control->setFont(designFont(design.face.toString(), design.points, design.bold));
    }
    const auto label = [this](const QString& name) {
        return findChild<QLabel*>(name, Qt::FindDirectChildrenOnly);
    };
    const auto button = [this](const QString& name, const QString& caption) {
        auto* b = findChild<QPushButton*>(name, Qt::FindDirectChildrenOnly);
        b->setText(caption);
        b->setAccessibleName(caption);
        return b;
    };
    const auto list = [this](const QString& name, const QString& accessible) {
        auto* l = findChild<QListWidget*>(name, Qt::FindDirectChildrenOnly);
        l->setAccessibleName(accessible);
        // A class longer than the box brings a vertical scroll bar; its rows, as wide as the
        // box, would then bring a horizontal one too, which takes a third of the box's height
        // and cuts the second entry in half.
        l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        return l;
    };

    lblTitle = label(QStringLiteral("lblTitle"));
    lblTitle->setText(titleOf(Book::Primer));
    lblTitle->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setTextColour(lblTitle, colors::red);

    Image5 = label(QStringLiteral("Image5"));
    showArt(Image5, QStringLiteral("logo.svg"));

    for (const PictureDesign& design : kPictures) {
        auto* picture =
            findChild<PictureButton*>(QString::fromLatin1(design.name), Qt::FindDirectChildrenOnly);
        picture->setScaledContents(true);
        showArt(picture, QString::fromLatin1(design.art));
        picture->setCursor(Qt::PointingHandCursor);
        picture->setToolTip(QString::fromUtf16(design.tooltip));
        picture->setAccessibleName(picture->toolTip());
        const QString group = QString::fromLatin1(design.group);
        connect(picture, &PictureButton::clicked, this, [this, group] { emit groupChosen(group); });
    }

    for (int k = 1; k <= 10; ++k) {
        QPushButton* start = button(QStringLiteral("Commandtext%1").arg(k), QString::number(k));
        const QString group = QString::number(k);
        connect(start, &QPushButton::clicked, this, [this, group] { emit groupChosen(group); });
    }

    Line1 = findChild<QFrame*>(QStringLiteral("Line1"), Qt::FindDirectChildrenOnly);

    Label5 = label(QStringLiteral("Label5"));
    Label5->setText(QStringLiteral("启蒙教育，把握机会； 科学训练，事半功倍； "
                                   "寓教于乐，新颖趣味；童声书房，伴读成长。"));

    Label1 = label(QStringLiteral("Label1"));
    setTextColour(Label1, colors::blue);
    Label1->setCursor(Qt::PointingHandCursor);
    Label1->installEventFilter(this);
    Label1->setAccessibleName(QStringLiteral("童声书房  关于本软件"));

    Label4 = label(QStringLiteral("Label4"));
    Label4->setText(QStringLiteral("© 2026 童声书房"));
    Label4->setAlignment(Qt::AlignCenter);

    Image6 = label(QStringLiteral("Image6"));
    Image6->setScaledContents(true);
    // Read again at a new size, never stretched from the old one.
    m_layout->onRescale([this](qreal, qreal) {
        if (!Image6->pixmap().isNull())
            ShowAvatar();
    });

    List1 = list(QStringLiteral("List1"), QStringLiteral("选手"));
    Command4 = button(QStringLiteral("Command4"), QStringLiteral("软件证书"));
    connect(Command4, &QPushButton::clicked, this, &form0::Command4_Click);
    List3 = list(QStringLiteral("List3"), QStringLiteral("这本书的一册"));
    cmdShelf = button(QStringLiteral("cmdShelf"), QStringLiteral("书  架"));
    cmdShelf->setToolTip(QStringLiteral("换一本书：声律启蒙、三字经、唐诗……（F3）"));
    connect(cmdShelf, &QPushButton::clicked, this, &form0::openShelf);
    List2 = list(QStringLiteral("List2"), QStringLiteral("朗读列表"));
    Command0 = button(QStringLiteral("Command0"), QStringLiteral("退  出"));
    connect(Command0, &QPushButton::clicked, this, [this] { emit exitRequested(); });

    cmdGrowth = button(QStringLiteral("cmdGrowth"), QStringLiteral("成长记录"));
    cmdGrowth->setToolTip(QStringLiteral("看看孩子的进步：曲线、练习日历、录音和今日复习（F9）"));
    connect(cmdGrowth, &QPushButton::clicked, this, [this] { emit growthRequested(); });

    cmdClass = button(QStringLiteral("cmdClass"), QStringLiteral("班级"));
    cmdClass->setToolTip(QStringLiteral("班级名单：输入、改名、移除和排列孩子的名字（Ctrl+L）"));
    connect(cmdClass, &QPushButton::clicked, this, [this] { emit rosterRequested(); });
    cmdClassPage = button(QStringLiteral("cmdClassPage"), QStringLiteral("班级进度"));
    cmdClassPage->setToolTip(QStringLiteral("全班每个孩子每一首的朗读进度（F11）"));
    connect(cmdClassPage, &QPushButton::clicked, this, [this] { emit classPageRequested(); });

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

    m_shelf = new ShelfPanel(this, *m_layout);
    placeControls(*m_layout, *this, shelfPlacements());
    connect(m_shelf, &ShelfPanel::chosen, this, [this](Volume volume) {
        m_shelf->close();
        m_session.SelectBook(volume);
        reportStateWrite();
        showBook();
    });

    m_teacherTools =
        new TeacherTools(this, *m_layout, m_session, files, documentsFolder, *m_notice);
    // A restore may bring another roster and other choices.
    connect(m_teacherTools, &TeacherTools::restored, this, &form0::Form_Load);
    m_notice->raise();

    // The digit keys do what the start buttons do: 1 to 9, and 0 for 10.
    bindEachKey(this, keys::Action::HomeStartGroup, [this](int i) {
        if (auto* start = findChild<QPushButton*>(QStringLiteral("Commandtext%1").arg(i + 1)))
            start->click();
    });
    bindKeys(this, keys::Action::HomeGrowth, [this] { cmdGrowth->click(); });
    bindKeys(this, keys::Action::HomeClassRoster, [this] { cmdClass->click(); });
    bindKeys(this, keys::Action::HomeClassPage, [this] { cmdClassPage->click(); });
    bindKeys(this, keys::Action::HomeShelf, [this] { cmdShelf->click(); });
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

void form0::refreshPlayers()
{
    m_session.LoadPlayerRoster();
    List1->blockSignals(true);
    List1->clear();
    List1->addItems(m_session.playerListEntries());
    List1->setCurrentRow(-1);
    List1->blockSignals(false);
    fitListRows();
    // The child on show stays chosen while the roster still holds the name.
    const Player chosen = m_session.state().player;
    for (int row = 0; row < List1->count(); ++row) {
        if (Player::fromText(List1->item(row)->text()) == chosen) {
            List1->blockSignals(true);
            List1->setCurrentRow(row);
            List1->blockSignals(false);
        }
    }
    // A renamed child's picture moved with them; a new one may have been chosen.
    ShowAvatar();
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
    // 10. The stored book's volumes, and the stored volume (runs SelectVolume).
    showBook();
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
    if (const std::optional<Volume> volume =
            item ? volumeFromTag(item->data(Qt::UserRole).toString()) : std::nullopt)
        m_session.SelectVolume(*volume);
    reportStateWrite();
    enableGroups();
}

QString form0::titleOf(Book book)
{
    return u"童 声 书 房  《"_s + spacedTitle(bookTitle(book)) + u"》"_s;
}

void form0::showBook()
{
    // A book taken off the shelf, or a volume it no longer has, gives way to one that is there.
    const QList<ShelfBook> shelf = readShelf(m_session.folder());
    const Volume wanted = m_session.state().BookName;
    const Volume available = availableVolume(shelf, wanted);
    if (available != wanted) {
        m_session.SelectBook(available);
        for (const ShelfBook& book : shelf) {
            if (book.book == wanted.book() && !book.usable())
                m_notice->showMessage(u"《%1》没能读出来，先打开《%2》。"_s.arg(
                    book.title, bookTitle(available.book())));
        }
    }
    const Volume volume = m_session.state().BookName;
    lblTitle->setText(titleOf(volume.book()));
    List3->blockSignals(true);
    List3->clear();
    for (const ShelfBook& book : shelf) {
        if (book.book != volume.book())
            continue;
        for (const ShelfVolume& v : book.volumes) {
            auto* item = new QListWidgetItem(v.name, List3);
            item->setData(Qt::UserRole, volumeTag(v.volume));
        }
    }
    List3->setCurrentRow(-1);
    List3->blockSignals(false);
    fitListRows();
    for (int row = 0; row < List3->count(); ++row) {
        if (List3->item(row)->data(Qt::UserRole).toString() == volumeTag(volume))
            List3->setCurrentRow(row);
    }
    enableGroups();
}

void form0::enableGroups()
{
    // A line group no piece of the volume has cannot be opened: a 绝句 has no fifth pair.
    const QList<int> shape = volumeShape(m_session.folder(), m_session.state().BookName);
    const auto hasGroup = [&shape](int code) {
        const GroupCode group = *GroupCode::fromNumber(code);
        return std::any_of(shape.begin(), shape.end(),
                           [group](int lines) { return group.fitsLines(lines); });
    };
    for (int k = 1; k <= 10; ++k) {
        if (auto* start = findChild<QPushButton*>(u"Commandtext%1"_s.arg(k)))
            start->setEnabled(hasGroup(k));
    }
    for (const PictureDesign& design : kPictures) {
        if (auto* picture = findChild<PictureButton*>(QString::fromLatin1(design.name)))
            picture->setEnabled(hasGroup(QString::fromLatin1(design.group).toInt()));
    }
}

void form0::openShelf()
{
    m_shelf->open(m_session.folder(), m_session.state().player.name(), m_session.state().BookName);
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
    const QSize box = (QSizeF(m_layout->toPixels(designBoxOf(Image6)).size()) * ratio).toSize();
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
