#include "gui/progress/class_page.h"

#include "core/reader/bookshelf.h"

#include "core/app/platform.h"
#include "core/common/write_result.h"
#include "core/progress/progress_painter.h"
#include "gui/common/look.h"
#include "gui/common/notice.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QUrl>

#include <utility>

using namespace Qt::StringLiterals;

namespace yd {

namespace {

constexpr int kHeaderRows = 1;

} // namespace

ClassGrid::ClassGrid(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"grdClass"_s);
    setFont(designFont(u"宋体"_s, 14));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ClassGrid::setProgress(ClassProgress progress)
{
    m_progress = std::move(progress);
    setMinimumHeight(sizeHint().height());
    updateGeometry();
    update();
}

QSize ClassGrid::sizeHint() const
{
    return {m_nameWidth + m_summaryWidth + m_progress.pieceCount * 24,
            m_rowHeight * (kHeaderRows + int(m_progress.children.size()))};
}

int ClassGrid::cellWidth() const
{
    return qMax(12, (width() - m_nameWidth - m_summaryWidth) / qMax(m_progress.pieceCount, 1));
}

QRect ClassGrid::cellRect(int row, int piece) const
{
    return {m_nameWidth + (piece - 1) * cellWidth(), m_rowHeight * (kHeaderRows + row), cellWidth(),
            m_rowHeight};
}

QRect ClassGrid::pieceHeaderRect(int piece) const
{
    return {m_nameWidth + (piece - 1) * cellWidth(), 0, cellWidth(), m_rowHeight};
}

QRect ClassGrid::nameHeaderRect() const
{
    return {0, 0, m_nameWidth, m_rowHeight};
}

void ClassGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    update();
}

void ClassGrid::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
    const QFontMetrics metrics(font());
    const int first = qMax(0, event->rect().top() / m_rowHeight - kHeaderRows);
    const int last = qMin(int(m_progress.children.size()) - 1,
                          event->rect().bottom() / m_rowHeight - kHeaderRows);
    const int summaryLeft = m_nameWidth + m_progress.pieceCount * cellWidth();

    painter.setPen(Qt::black);
    painter.drawText(nameHeaderRect().adjusted(8, 0, 0, 0), Qt::AlignVCenter, u"名字 ▾"_s);
    // Where two-digit numbers are wider than a cell (a laptop screen), every fifth piece is
    // numbered: numbers that run together cannot be read, and a count of five is easy to follow.
    const int numberWidth = metrics.horizontalAdvance(u"45"_s) + 4;
    const int numberEvery = numberWidth <= cellWidth() ? 1 : 5;
    for (int piece = 1; piece <= m_progress.pieceCount; ++piece) {
        if (piece == 1 || piece % numberEvery == 0)
            painter.drawText(pieceHeaderRect(piece).adjusted(-numberWidth, 0, numberWidth, 0),
                             Qt::AlignCenter, QString::number(piece));
    }
    painter.drawText(QRect(summaryLeft + 8, 0, m_summaryWidth - 8, m_rowHeight), Qt::AlignVCenter,
                     u"已会  连续  最近练习"_s);

    for (int row = first; row <= last; ++row) {
        const ChildProgress& child = m_progress.children.at(std::size_t(row));
        const int y = m_rowHeight * (kHeaderRows + row);
        if (row % 2)
            painter.fillRect(QRect(0, y, width(), m_rowHeight), QColor(245, 245, 245));
        painter.setPen(Qt::black);
        painter.drawText(QRect(8, y, m_nameWidth - 8, m_rowHeight), Qt::AlignVCenter,
                         metrics.elidedText(child.player.name(), Qt::ElideRight, m_nameWidth - 8));
        for (int piece = 1; piece <= m_progress.pieceCount; ++piece) {
            const QRect cell = cellRect(row, piece).adjusted(1, 2, -1, -2);
            painter.fillRect(cell, statusColour(child.status[piece]).value_or(Qt::lightGray));
            if (child.recited[piece]) {
                painter.setPen(Qt::white);
                painter.drawText(cell, Qt::AlignCenter, u"★"_s);
            }
        }
        painter.setPen(Qt::black);
        painter.drawText(
            QRect(summaryLeft + 8, y, m_summaryWidth - 8, m_rowHeight), Qt::AlignVCenter,
            u"%1 首   %2 天   %3"_s.arg(child.known, 2)
                .arg(child.streak, 2)
                .arg(child.lastPractice.isValid() ? child.lastPractice.toString(u"M月d日"_s)
                                                  : u"还没有"_s));
    }
}

void ClassGrid::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    const int row = at.y() / m_rowHeight - kHeaderRows;
    const int left = at.x() - m_nameWidth;
    const int piece = left >= 0 ? left / cellWidth() + 1 : 0;
    if (row < 0) {
        if (at.x() < m_nameWidth)
            sortByName(m_progress.children);
        else if (piece >= 1 && piece <= m_progress.pieceCount)
            sortByPiece(m_progress.children, piece);
        update();
        return;
    }
    if (row < int(m_progress.children.size()) && piece >= 1 && piece <= m_progress.pieceCount)
        emit cellChosen(m_progress.children.at(std::size_t(row)).player, piece);
}

ClassPage::ClassPage(const AppFolder& folder, QList<Player> children, Volume volume, Clock& clock,
                     PageLauncher& launcher, QString reportFolder, QWidget* parent)
    : QWidget(parent, Qt::Window), m_folder(folder), m_children(std::move(children)),
      m_clock(clock), m_launcher(launcher), m_reportFolder(std::move(reportFolder))
{
    setObjectName(u"frmClass"_s);
    setWindowTitle(u"班级进度"_s);
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    const QFont controlFont = designFont(u"宋体"_s, 20);

    auto* title = new QLabel(u"班级进度"_s, this);
    title->setFont(designFont(u"黑体"_s, 28, true));
    cboVolume = new QComboBox(this);
    cboVolume->setObjectName(u"cboVolume"_s);
    cboVolume->setFont(controlFont);
    // Every volume on the shelf, by book: the page shows one at a time.
    for (const ShelfBook& book : readShelf(m_folder)) {
        for (const ShelfVolume& v : book.volumes) {
            cboVolume->addItem(book.title + u' ' + v.name, volumeTag(v.volume));
            if (v.volume == volume)
                cboVolume->setCurrentIndex(cboVolume->count() - 1);
        }
    }
    cboVolume->setAccessibleName(u"书和册"_s);
    cboGroup = new QComboBox(this);
    cboGroup->setObjectName(u"cboGroup"_s);
    cboGroup->setFont(controlFont);
    for (int group = 1; group <= 10; ++group)
        cboGroup->addItem(u"%1 %2"_s.arg(group).arg(groupName(group)), group);
    cboGroup->setCurrentIndex(9);
    cboGroup->setAccessibleName(u"朗读组"_s);
    auto* legend =
        new QLabel(u"绿 已会　蓝 正在　红 等待　★ 背会　点名字或题号排序，点格子去朗读"_s, this);
    legend->setFont(designFont(u"宋体"_s, 14));
    cmdPrint = new QPushButton(u"打印"_s, this);
    cmdPrint->setObjectName(u"cmdPrint"_s);
    cmdPrint->setFont(controlFont);
    cmdPrint->setToolTip(u"把这张表存成 PDF 放进“文档”文件夹并打开"_s);
    cmdBack = new QPushButton(u"返回首页"_s, this);
    cmdBack->setObjectName(u"cmdBack"_s);
    cmdBack->setFont(controlFont);

    auto* top = new QHBoxLayout;
    top->addWidget(title);
    top->addSpacing(24);
    top->addWidget(cboVolume);
    top->addWidget(cboGroup);
    top->addWidget(legend, 1);
    top->addWidget(cmdPrint);
    top->addWidget(cmdBack);

    m_grid = new ClassGrid(this);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"scrClass"_s);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(m_grid);
    lblEmpty = new QLabel(u"名单上还没有孩子。请先在首页点“班级”输入孩子的名字。"_s, this);
    lblEmpty->setObjectName(u"lblEmpty"_s);
    lblEmpty->setFont(controlFont);
    lblEmpty->setAlignment(Qt::AlignCenter);

    auto* page = new QVBoxLayout(this);
    page->addLayout(top);
    page->addWidget(m_scroll, 1);
    page->addWidget(lblEmpty);

    m_notice = new Notice(this, 20);

    connect(cboVolume, &QComboBox::currentIndexChanged, this, &ClassPage::reload);
    connect(cboGroup, &QComboBox::currentIndexChanged, this, &ClassPage::reload);
    connect(cmdPrint, &QPushButton::clicked, this, &ClassPage::print);
    connect(cmdBack, &QPushButton::clicked, this, &QWidget::close);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    connect(m_grid, &ClassGrid::cellChosen, this, [this](const Player& player, int piece) {
        emit readerWanted(player, chosenVolume(), cboGroup->currentData().toInt(), piece);
    });
    reload();
}

Volume ClassPage::chosenVolume() const
{
    return volumeFromTag(cboVolume->currentData().toString()).value_or(Volume::Upper);
}

void ClassPage::reload()
{
    m_grid->setProgress(loadClassProgress(m_folder, m_children, chosenVolume(),
                                          cboGroup->currentData().toInt(), m_clock.today()));
    lblEmpty->setVisible(m_children.isEmpty());
}

void ClassPage::print()
{
    const ClassProgress& progress = m_grid->progress();
    QDir().mkpath(m_reportFolder);
    const QString file = QDir(m_reportFolder)
                             .filePath(u"班级进度-%1-第%2组-%3.pdf"_s
                                           .arg(QString(progress.volumeName).replace(u' ', u'-'))
                                           .arg(progress.group)
                                           .arg(m_clock.now().toString(u"yyyyMMdd-HHmmss"_s)));
    const WriteResult written = writeClassReport(progress, file);
    if (!written) {
        m_notice->showMessage(saveFailureNotice(written.error()));
        return;
    }
    m_notice->showMessage(u"已存到“文档”：%1"_s.arg(QDir::toNativeSeparators(file)));
    m_launcher.openPage(QUrl::fromLocalFile(file));
}

} // namespace yd
