#include "gui/home/shelf_panel.h"

#include "core/common/units.h"
#include "core/progress/growth.h"
#include "core/progress/progress_report.h"
#include "core/reader/bookshelf.h"
#include "core/reader/volume_text.h"
#include "gui/common/design_layout.h"
#include "gui/common/look.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace yd {

namespace {

// Inside the panel, in twips: a title line, then a row a book with its title on the left and
// its volumes to the right, as wide as the row allows.
constexpr QRect kTitleBox(360, 120, 23640, 760);
constexpr int kFirstRowTop = 1000;
constexpr int kRowPitch = 1180;
constexpr int kRowHeight = 1080;
constexpr int kBookLeft = 360;
constexpr int kBookWidth = 3480;
constexpr int kChipsLeft = 3960;
constexpr int kChipsRight = 24000;
constexpr int kChipGap = 120;
constexpr int kWidestChip = 3600;

const QColor kChosen(255, 236, 179);

} // namespace

ShelfPanel::ShelfPanel(QWidget* window, DesignLayout& layout) : QFrame(window), m_layout(layout)
{
    setObjectName(u"frmShelf"_s);
    setFrameShape(QFrame::Box);
    setLineWidth(2);
    setAutoFillBackground(true);
    setBackground(this, colors::white);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(u"书架"_s);
    lblShelfTitle =
        new QLabel(u"书架：选一本书、一册课文（↑↓ 选择，Enter 打开，Esc 不换）"_s, this);
    lblShelfTitle->setObjectName(u"lblShelfTitle"_s);
    lblShelfTitle->setFont(designFont(u"宋体"_s, 24, true));
    m_layout.place(lblShelfTitle, kTitleBox);
    hide();
}

void ShelfPanel::clear()
{
    for (QWidget* row : std::as_const(m_rows))
        row->deleteLater();
    m_rows.clear();
    m_chips.clear();
    m_volumes.clear();
    m_index = -1;
}

void ShelfPanel::open(const AppFolder& folder, const QString& playerName, Volume current)
{
    clear();
    const QList<ShelfBook> shelf = readShelf(folder);
    int row = 0;
    for (const ShelfBook& book : shelf) {
        const int top = kFirstRowTop + row * kRowPitch;
        auto* title = new QLabel(u"《%1》"_s.arg(book.title), this);
        title->setObjectName(u"lblBook_%1"_s.arg(bookKey(book.book)));
        title->setFont(designFont(u"宋体"_s, 24, true));
        title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_layout.place(title, QRect(kBookLeft, top, kBookWidth, kRowHeight));
        title->show();
        m_rows.append(title);
        ++row;
        if (!book.usable()) {
            auto* why = new QLabel(
                u"这本书没能读出来（%1），请重新安装或检查它的文件。"_s.arg(book.problem), this);
            why->setObjectName(u"lblBookProblem_%1"_s.arg(bookKey(book.book)));
            why->setFont(designFont(u"宋体"_s, 16));
            why->setWordWrap(true);
            setTextColour(why, colors::red);
            m_layout.place(why, QRect(kChipsLeft, top, kChipsRight - kChipsLeft, kRowHeight));
            why->show();
            m_rows.append(why);
            continue;
        }
        const int count = int(book.volumes.size());
        const int step = std::min(kWidestChip, (kChipsRight - kChipsLeft) / std::max(1, count));
        for (int i = 0; i < count; ++i) {
            const ShelfVolume& v = book.volumes.at(i);
            const int pieces = int(volumeShape(folder, v.volume).size());
            const int known =
                int(masteredPieces(readGroupStatuses(folder, playerName, v.volume)).size());
            auto* chip =
                new QPushButton(u"%1\n已会 %2/%3"_s.arg(v.name).arg(known).arg(pieces), this);
            chip->setObjectName(
                u"cmdVolume_%1_%2"_s.arg(bookKey(book.book)).arg(v.volume.number()));
            chip->setAccessibleName(
                u"%1 %2，已会 %3 首，共 %4 首"_s.arg(book.title, v.name).arg(known).arg(pieces));
            chip->setFont(designFont(u"宋体"_s, 18));
            chip->setFocusPolicy(Qt::NoFocus);
            m_layout.place(chip, QRect(kChipsLeft + i * step, top, step - kChipGap, kRowHeight));
            const int index = int(m_chips.size());
            connect(chip, &QPushButton::clicked, this, [this, index] {
                standOn(index);
                emit chosen(m_volumes.at(index));
            });
            chip->show();
            m_rows.append(chip);
            m_chips.append(chip);
            m_volumes.append(v.volume);
        }
    }
    m_layout.apply();
    const qsizetype at = m_volumes.indexOf(current);
    standOn(at >= 0 ? int(at) : 0);
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
}

void ShelfPanel::close()
{
    hide();
    clear();
}

std::optional<Volume> ShelfPanel::standingOn() const
{
    if (m_index < 0 || m_index >= m_volumes.size())
        return std::nullopt;
    return m_volumes.at(m_index);
}

void ShelfPanel::standOn(int index)
{
    if (m_chips.isEmpty())
        return;
    m_index = std::clamp(index, 0, int(m_chips.size()) - 1);
    for (int i = 0; i < m_chips.size(); ++i) {
        QPalette palette = m_chips.at(i)->palette();
        palette.setColor(QPalette::Button,
                         i == m_index ? kChosen : QPalette().color(QPalette::Button));
        m_chips.at(i)->setPalette(palette);
    }
}

void ShelfPanel::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Left:
        standOn(m_index - 1);
        return;
    case Qt::Key_Down:
    case Qt::Key_Right:
        standOn(m_index + 1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (const std::optional<Volume> volume = standingOn())
            emit chosen(*volume);
        return;
    case Qt::Key_Escape:
        close();
        return;
    default:
        QFrame::keyPressEvent(event);
    }
}

} // namespace yd
