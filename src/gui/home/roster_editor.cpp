#include "gui/home/roster_editor.h"

#include "core/common/units.h"
#include "core/roster/avatar.h"
#include "gui/common/file_chooser.h"
#include "gui/common/look.h"
#include "gui/resources/art_resources.h"

#include <QBoxLayout>
#include <QFileSystemWatcher>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QStandardPaths>

#include <utility>

using namespace Qt::StringLiterals;

namespace yd {

namespace {

// Read from across a classroom: names and buttons as large as the home window's lists.
constexpr qreal kNamePoints = 24;
constexpr qreal kButtonPoints = 20;
// The avatar as the editor shows it: a quarter of the stored picture, its shape kept.
constexpr QSize kPreviewPixels{kAvatarPixels.width() / 4, kAvatarPixels.height() / 4};
const QString kBundledAvatars[] = {u"avatar1.svg"_s, u"avatar2.svg"_s};

} // namespace

RosterEditor::RosterEditor(const AppFolder& folder, SettingsStore& settings, FileChooser& files,
                           std::function<QDateTime()> now, QWidget* parent)
    : QWidget(parent, Qt::Window), m_roster(folder, &settings), m_folder(folder), m_files(files),
      m_now(std::move(now))
{
    setObjectName(u"frmRoster"_s);
    setWindowTitle(u"班级名单"_s);
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);

    const QFont nameFont = designFont(u"宋体"_s, kNamePoints);
    const QFont buttonFont = designFont(u"宋体"_s, kButtonPoints);
    auto button = [&](const QString& name, const QString& text, const QString& tip) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setFont(buttonFont);
        b->setToolTip(tip);
        b->setAccessibleName(text);
        return b;
    };

    auto* title = new QLabel(u"班级名单"_s, this);
    title->setFont(designFont(u"黑体"_s, 32, true));

    lstChildren = new QListWidget(this);
    lstChildren->setObjectName(u"lstChildren"_s);
    lstChildren->setFont(nameFont);
    lstChildren->setAccessibleName(u"班里的孩子"_s);

    txtName = new QLineEdit(this);
    txtName->setObjectName(u"txtName"_s);
    txtName->setFont(nameFont);
    txtName->setPlaceholderText(u"在这里输入孩子的名字"_s);
    txtName->setAccessibleName(u"名字"_s);
    // Chinese names come through the system's input method (fcitx5, IBus).
    txtName->setAttribute(Qt::WA_InputMethodEnabled);

    lblReason = new QLabel(this);
    lblReason->setObjectName(u"lblReason"_s);
    lblReason->setFont(buttonFont);
    lblReason->setWordWrap(true);
    setTextColour(lblReason, colors::red);

    cmdAdd = button(u"cmdAdd"_s, u"添加"_s, u"把输入的名字加到名单末尾（回车）"_s);
    cmdRename =
        button(u"cmdRename"_s, u"改名"_s, u"把选中的孩子改成输入的名字，录音和进度跟着走"_s);
    cmdRemove = button(u"cmdRemove"_s, u"移除"_s, u"从名单上拿掉；文件放进存档，随时可以找回"_s);
    cmdUp = button(u"cmdUp"_s, u"上移"_s, u"在首页名单里往上挪"_s);
    cmdDown = button(u"cmdDown"_s, u"下移"_s, u"在首页名单里往下挪"_s);

    auto* archiveTitle = new QLabel(u"已移除的孩子"_s, this);
    archiveTitle->setFont(buttonFont);
    lstArchive = new QListWidget(this);
    lstArchive->setObjectName(u"lstArchive"_s);
    lstArchive->setFont(buttonFont);
    lstArchive->setAccessibleName(archiveTitle->text());
    cmdBringBack = button(u"cmdBringBack"_s, u"找回"_s, u"把选中的孩子连同文件放回名单"_s);
    cmdClose = button(u"cmdClose"_s, u"关闭"_s, u"回到首页"_s);

    imgAvatar = new QLabel(this);
    imgAvatar->setObjectName(u"imgAvatar"_s);
    imgAvatar->setFixedSize(kPreviewPixels);
    imgAvatar->setScaledContents(true);
    imgAvatar->setFrameShape(QFrame::Box);
    imgAvatar->setAccessibleName(u"头像"_s);
    cmdAvatar1 = button(u"cmdAvatar1"_s, u"图一"_s, u"用第一张自带的图片做选中孩子的头像"_s);
    cmdAvatar2 = button(u"cmdAvatar2"_s, u"图二"_s, u"用第二张自带的图片做选中孩子的头像"_s);
    cmdPhoto = button(u"cmdPhoto"_s, u"照片…"_s, u"选一张照片做选中孩子的头像"_s);
    const QSize icon = kPreviewPixels / 2;
    for (int i = 0; i < 2; ++i) {
        QPushButton* b = i == 0 ? cmdAvatar1 : cmdAvatar2;
        b->setIcon(renderArt(kBundledAvatars[i], icon * devicePixelRatioF()));
        b->setIconSize(icon);
    }
    // The three ways to an avatar stand as one row of equal buttons.
    cmdPhoto->setMinimumHeight(cmdAvatar1->sizeHint().height());

    auto* tools = new QVBoxLayout;
    for (QPushButton* b : {cmdAdd, cmdRename, cmdRemove, cmdUp, cmdDown})
        tools->addWidget(b);
    tools->addSpacing(24);
    tools->addWidget(archiveTitle);
    tools->addWidget(lstArchive, 1);
    tools->addWidget(cmdBringBack);
    tools->addSpacing(24);
    tools->addWidget(cmdClose);

    auto* left = new QVBoxLayout;
    left->addWidget(title);
    left->addWidget(lstChildren, 1);
    left->addWidget(txtName);
    left->addWidget(lblReason);
    auto* avatarRow = new QHBoxLayout;
    avatarRow->addWidget(imgAvatar);
    for (QPushButton* b : {cmdAvatar1, cmdAvatar2, cmdPhoto})
        avatarRow->addWidget(b);
    avatarRow->addStretch(1);
    left->addLayout(avatarRow);

    auto* page = new QHBoxLayout(this);
    page->addLayout(left, 3);
    page->addLayout(tools, 1);

    connect(cmdAdd, &QPushButton::clicked, this, &RosterEditor::addTyped);
    connect(txtName, &QLineEdit::returnPressed, this, &RosterEditor::addTyped);
    connect(cmdRename, &QPushButton::clicked, this, &RosterEditor::renameChosen);
    connect(cmdRemove, &QPushButton::clicked, this, &RosterEditor::removeChosen);
    connect(cmdUp, &QPushButton::clicked, this, [this] { moveChosen(-1); });
    connect(cmdDown, &QPushButton::clicked, this, [this] { moveChosen(1); });
    connect(cmdBringBack, &QPushButton::clicked, this, &RosterEditor::bringBackChosen);
    connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);
    connect(cmdAvatar1, &QPushButton::clicked, this,
            [this] { useBundledPicture(kBundledAvatars[0]); });
    connect(cmdAvatar2, &QPushButton::clicked, this,
            [this] { useBundledPicture(kBundledAvatars[1]); });
    connect(cmdPhoto, &QPushButton::clicked, this, &RosterEditor::usePhoto);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    connect(lstChildren, &QListWidget::currentRowChanged, this, [this](int row) {
        const bool editable = row >= 0 && row < m_roster.children().size() &&
                              !ClassRoster::isFixed(m_roster.children().at(row));
        cmdRename->setEnabled(editable);
        cmdRemove->setEnabled(editable);
        showAvatar();
    });

    // The roster's folder is watched too: an editor that saves by replacing the file ends the
    // watch on the file itself.
    m_watcher = new QFileSystemWatcher(this);
    m_watcher->addPath(folder.rosterFile());
    m_watcher->addPath(folder.root());
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &RosterEditor::rereadIfEdited);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &RosterEditor::rereadIfEdited);

    showRoster(0);
    if (!m_roster.skipped().isEmpty())
        lblReason->setText(
            u"名单文件里有几个名字用不了，已跳过：%1"_s.arg(m_roster.skipped().join(u"、"_s)));
    resize(1100, 760);
}

void RosterEditor::showRoster(int selectRow)
{
    lstChildren->clear();
    for (const Player& child : m_roster.children()) {
        auto* item = new QListWidgetItem(child.name(), lstChildren);
        if (ClassRoster::isFixed(child))
            item->setToolTip(u"固定的名字，不能改名或移除"_s);
    }
    lstChildren->setCurrentRow(qBound(0, selectRow, int(lstChildren->count()) - 1));
    lstArchive->clear();
    for (const ArchivedChild& child : m_roster.archived()) {
        auto* item = new QListWidgetItem(
            u"%1（%2 移除）"_s.arg(child.player.name(),
                                   child.removedAt.toString(u"yyyy-MM-dd HH:mm"_s)),
            lstArchive);
        item->setData(Qt::UserRole, child.folder);
    }
    cmdBringBack->setEnabled(lstArchive->count() > 0);
    if (lstArchive->count() > 0)
        lstArchive->setCurrentRow(0);
}

void RosterEditor::rereadIfEdited()
{
    if (!m_roster.changedOnDisk())
        return;
    m_roster.reload();
    showRoster(chosenRow());
    lblReason->setText(u"名单刚在别处改过，已重新读入。"_s);
    emit rosterChanged();
}

void RosterEditor::report(const std::optional<QString>& refusal, int selectRow)
{
    showRoster(selectRow);
    if (refusal) {
        lblReason->setText(*refusal);
        return;
    }
    lblReason->clear();
    txtName->clear();
    emit rosterChanged();
}

int RosterEditor::chosenRow() const
{
    return lstChildren->currentRow();
}

void RosterEditor::addTyped()
{
    const std::optional<QString> refusal = m_roster.add(txtName->text());
    report(refusal, refusal ? chosenRow() : int(m_roster.children().size()) - 1);
    if (refusal)
        txtName->setFocus();
}

void RosterEditor::renameChosen()
{
    const int row = chosenRow();
    const std::optional<Player> from = row >= 0 && row < m_roster.children().size()
                                           ? std::optional(m_roster.children().at(row))
                                           : std::nullopt;
    const std::optional<QString> refusal = m_roster.rename(row, txtName->text());
    if (!refusal && from && m_roster.children().at(row) != *from)
        emit childRenamed(*from, m_roster.children().at(row));
    report(refusal, row);
}

void RosterEditor::removeChosen()
{
    const int row = chosenRow();
    report(m_roster.remove(row, m_now()), row);
}

void RosterEditor::moveChosen(int by)
{
    const int row = chosenRow();
    const std::optional<QString> refusal = m_roster.move(row, row + by);
    report(refusal, refusal ? row : row + by);
}

void RosterEditor::bringBackChosen()
{
    const QListWidgetItem* item = lstArchive->currentItem();
    if (!item)
        return;
    for (const ArchivedChild& child : m_roster.archived()) {
        if (child.folder == item->data(Qt::UserRole).toString()) {
            const std::optional<QString> refusal = m_roster.bringBack(child);
            report(refusal, int(m_roster.children().size()) - 1);
            return;
        }
    }
}

} // namespace yd

namespace yd {

void RosterEditor::showAvatar()
{
    const int row = chosenRow();
    const bool chosen = row >= 0 && row < m_roster.children().size();
    for (QPushButton* b : {cmdAvatar1, cmdAvatar2, cmdPhoto})
        b->setEnabled(chosen);
    const std::optional<QString> path =
        chosen ? m_folder.avatarFile(m_roster.children().at(row).name(), u".jpg"_s) : std::nullopt;
    // A picture that is missing or cannot be read leaves the box empty, as on the home window.
    QPixmap picture = path ? pictureAt(*path, kPreviewPixels * devicePixelRatioF()) : QPixmap();
    picture.setDevicePixelRatio(devicePixelRatioF());
    imgAvatar->setPixmap(picture);
}

void RosterEditor::useBundledPicture(const QString& art)
{
    keepAvatar(avatarFromPicture(renderArt(art, kAvatarPixels).toImage()));
}

void RosterEditor::usePhoto()
{
    const QString path =
        m_files.fileToRead(this, u"选一张照片做头像"_s,
                           QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                           u"照片 (*.jpg *.jpeg *.png *.bmp);;所有文件 (*)"_s);
    if (path.isEmpty())
        return;
    const std::variant<QImage, QString> read = avatarFromPhoto(path);
    if (const QString* refusal = std::get_if<QString>(&read)) {
        lblReason->setText(*refusal);
        return;
    }
    keepAvatar(std::get<QImage>(read));
}

void RosterEditor::keepAvatar(const QImage& avatar)
{
    const int row = chosenRow();
    if (row < 0 || row >= m_roster.children().size())
        return;
    const Player child = m_roster.children().at(row);
    if (const WriteResult written = saveAvatar(m_folder, child, avatar); !written) {
        lblReason->setText(written.failedWith(WriteError::Kind::Refused)
                               ? u"“%1”的头像没能保存。"_s.arg(child.name())
                               : saveFailureNotice(written.error()));
        return;
    }
    lblReason->clear();
    showAvatar();
    emit avatarChanged();
}

} // namespace yd
