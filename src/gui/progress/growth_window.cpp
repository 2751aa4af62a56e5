#include "gui/progress/growth_window.h"

#include "core/reader/bookshelf.h"

#include "core/app/session.h"
#include "core/common/list_input.h"
#include "core/common/numbers.h"
#include "core/common/records.h"
#include "core/common/text_file.h"
#include "core/common/units.h"
#include "core/progress/progress_report.h"
#include "core/reader/media_player.h"
#include "core/reader/volume_text.h"
#include "gui/common/design_layout.h"
#include "gui/common/key_binding.h"
#include "gui/common/look.h"
#include "gui/common/notice.h"
#include "gui/common/placement.h"
#include "gui/common/window_layers.h"
#include "gui/progress/growth_layout.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QUrl>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace yd {

namespace {

// The page's design in twips: as wide as the home window's extent, so both scale alike.

// The chart and the calendar carry their own type; on a classroom screen it is drawn this much
// larger than on paper, so the dates and counts read from the back of the room.
constexpr qreal kPictureScale = 2.2;

const QColor kInk(40, 40, 40);
const QColor kQuiet(110, 110, 110);
const QColor kCaption(150, 40, 20);

// A widget that is one picture drawn by a function at its full size.
class PictureView final : public QWidget
{
public:
    using Paint = std::function<void(QPainter&, const QRectF&)>;

    PictureView(Paint paint, QWidget* parent) : QWidget(parent), m_paint(std::move(paint))
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        m_paint(painter, QRectF(rect()));
    }

private:
    Paint m_paint;
};

// Headings of pieces 1..45 of a volume; entries stay empty where the file cannot be read.
QStringList volumeHeadings(const AppFolder& folder, Volume volume)
{
    QStringList headings(kPiecesPerVolume + 1);
    const std::optional<QList<QStringList>> pieces = readAllPieces(folder, volume);
    if (!pieces)
        return headings;
    for (qsizetype piece = 1; piece <= pieces->size(); ++piece)
        headings[piece] = trimBlanks(pieces->at(piece - 1).value(1));
    return headings;
}

QString shortDate(QDate day, QDate today)
{
    if (day.year() != today.year())
        return u"%1年%2月%3日"_s.arg(day.year()).arg(day.month()).arg(day.day());
    return u"%1月%2日"_s.arg(day.month()).arg(day.day());
}

// A play symbol, drawn so no font has to carry it.
void paintPlaySymbol(QPainter& painter, const QRectF& box, const QColor& colour)
{
    QPainterPath triangle;
    triangle.moveTo(box.left(), box.top());
    triangle.lineTo(box.right(), box.center().y());
    triangle.lineTo(box.left(), box.bottom());
    triangle.closeSubpath();
    painter.fillPath(triangle, colour);
}

} // namespace

// --- The page ------------------------------------------------------------------------------

GrowthWindow::GrowthWindow(const Session& session, MediaPlayer& player, QString reportFolder,
                           QWidget* parent)
    : QWidget(parent, Qt::Window), m_session(session), m_player(player),
      m_reportFolder(std::move(reportFolder))
{
    setObjectName(u"GrowthWindow"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    // Modal over the home window, as the certificate page is: the home window keeps its
    // choices beneath it and is usable again the moment the page closes.
    setWindowModality(Qt::WindowModal);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(255, 253, 245));
    setPalette(palette);
    buildControls();
}

GrowthWindow::~GrowthWindow() = default;

qreal GrowthWindow::layoutScale() const
{
    return m_layout->scale();
}

ProgressStyle GrowthWindow::pictureStyle() const
{
    return ProgressStyle{songFamilies(), m_layout->scale() * kPictureScale};
}

void GrowthWindow::buildControls()
{
    resize(twipsToPixels(kGrowthExtent.width()), twipsToPixels(kGrowthExtent.height()));
    m_layout = new DesignLayout(this, kGrowthExtent);

    auto label = [this](const QString& name, const QColor& colour) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        setTextColour(l, colour);
        return l;
    };
    auto button = [this](const QString& name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAccessibleName(caption);
        return b;
    };

    // The left half: title, summary, chart, calendar and streak.
    lblTitle = label(u"lblTitle"_s, colors::red);
    lblTitle->setText(u"成长记录"_s);
    lblPlayer = label(u"lblPlayer"_s, colors::darkBlue);
    lblSummary = label(u"lblSummary"_s, kInk);

    lblChartCaption = label(u"lblChartCaption"_s, kCaption);
    lblChartCaption->setText(u"会读的课文：每个朗读组已会朗读的首数"_s);
    picChart = new PictureView(
        [this](QPainter& painter, const QRectF& area) {
            paintKnownChart(painter, area, m_data.known, pictureStyle());
        },
        this);
    picChart->setObjectName(u"picChart"_s);
    picChart->setAccessibleName(u"会读的课文曲线"_s);

    // A journal with nothing in it yet: a word of welcome where the curve will be.
    lblEmpty = label(u"lblEmpty"_s, colors::darkBlue);
    lblEmpty->setAlignment(Qt::AlignCenter);
    lblEmpty->setWordWrap(true);
    lblEmpty->setText(u"还没有成长记录。\n在朗读页点“已会朗读”、用“我要录音”录一段，\n"
                      u"这里就会画出孩子一天天的进步。"_s);
    setBackground(lblEmpty, QColor(255, 255, 255));
    lblEmpty->hide();

    lblCalendarCaption = label(u"lblCalendarCaption"_s, kCaption);
    lblCalendarCaption->setText(u"练习日历：最近十二周"_s);
    picCalendar = new PictureView(
        [this](QPainter& painter, const QRectF& area) {
            paintPracticeCalendar(painter, area, m_data.calendar, pictureStyle());
        },
        this);
    picCalendar->setObjectName(u"picCalendar"_s);
    picCalendar->setAccessibleName(u"练习日历"_s);

    lblStreakCaption = label(u"lblStreakCaption"_s, kCaption);
    lblStreakCaption->setText(u"连续练习"_s);
    lblStreak = label(u"lblStreak"_s, QColor(235, 120, 0));
    lblStreakNote = label(u"lblStreakNote"_s, kInk);
    lblStreakNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblStreakNote->setWordWrap(true);

    lblNote = label(u"lblNote"_s, kQuiet);

    // The right half: today's review, the takes, the report and the way back.
    lblReviewCaption = label(u"lblReviewCaption"_s, kCaption);
    lblReviewCaption->setText(u"今日复习：点一首，马上去读"_s);
    for (int i = 0; i < kReviewListSize; ++i) {
        QPushButton* b = button(u"cmdReview%1"_s.arg(i + 1), QString());
        b->setStyleSheet(u"text-align: left; padding-left: 0.5em;"_s);
        b->hide();
        connect(b, &QPushButton::clicked, this, [this, i] {
            if (size_t(i) < m_data.review.size())
                emit reviewChosen(m_data.review[size_t(i)].group, m_data.review[size_t(i)].piece,
                                  m_data.review[size_t(i)].recite);
        });
        cmdReview[size_t(i)] = b;
    }
    lblNoReview = label(u"lblNoReview"_s, kQuiet);
    lblNoReview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblNoReview->setWordWrap(true);
    lblNoReview->hide();

    lblTakesCaption = label(u"lblTakesCaption"_s, kCaption);
    lblTakesCaption->setText(u"第一次和最近的录音"_s);
    cmdPrevPage = button(u"cmdPrevPage"_s, u"上一页"_s);
    cmdNextPage = button(u"cmdNextPage"_s, u"下一页"_s);
    m_takes = new TakesPanel(this);
    m_takes->setObjectName(u"lstTakes"_s);
    m_takes->setAccessibleName(u"第一次和最近的录音"_s);
    connect(m_takes, &TakesPanel::playRequested, this, &GrowthWindow::play);
    connect(m_takes, &TakesPanel::pageChanged, this, &GrowthWindow::showTakesPage);
    connect(cmdPrevPage, &QPushButton::clicked, this,
            [this] { m_takes->setPage(m_takes->page() - 1); });
    connect(cmdNextPage, &QPushButton::clicked, this,
            [this] { m_takes->setPage(m_takes->page() + 1); });
    // The box of the take that plays stays marked until the sound ends.
    connect(&m_player, &MediaPlayer::stateChanged, this, [this](MediaPlayer::State state) {
        if (state == MediaPlayer::State::Stopped)
            m_takes->setPlaying(QString());
    });

    cmdReport = button(u"cmdReport"_s, u"打印报告"_s);
    cmdReport->setToolTip(u"把成长记录和奖状存成 PDF，打开后可以打印"_s);
    cmdHome = button(u"cmdHome"_s, u"返回首页"_s);
    connect(cmdReport, &QPushButton::clicked, this, &GrowthWindow::printReport);
    connect(cmdHome, &QPushButton::clicked, this, &QWidget::close);
    placeControls(*m_layout, *this, growthPlacements());

    sinkDecorations(this);

    m_notice = new Notice(this, 24);
    m_layout->scaleFontOf(m_notice);
    m_layout->onRescale([this](qreal scale, qreal) { m_takes->setScale(scale); });
    addKeys();
}

void GrowthWindow::addKeys()
{
    using keys::Action;
    // The key that opens the page closes it, as Escape leaves every page.
    bindKeys(this, Action::GrowthClose, [this] { close(); });
    bindKeys(this, Action::GrowthNextPage, [this] { cmdNextPage->click(); });
    bindKeys(this, Action::GrowthPreviousPage, [this] { cmdPrevPage->click(); });
    // The digits start something on the home window; here they start a review.
    bindEachKey(this, Action::GrowthReview, [this](int i) {
        if (i < kReviewListSize && cmdReview[size_t(i)]->isVisible())
            cmdReview[size_t(i)]->click();
    });
}

void GrowthWindow::Form_Load()
{
    const SessionState& s = m_session.state();
    m_volume = s.BookName;
    m_data = loadGrowthData(m_session.folder(), s.player.name(), m_volume, m_session.clock().now());
    m_headings = volumeHeadings(m_session.folder(), s.BookName);
    setWindowTitle(u"成长记录  —  "_s + s.player.name());
    showData();
}

QString GrowthWindow::heading(int piece) const
{
    const QString h = m_headings.value(piece);
    return h.isEmpty() ? u"第%1首"_s.arg(piece) : u"第%1首 %2"_s.arg(piece).arg(h);
}

void GrowthWindow::showData()
{
    const QString& name = m_session.state().player.name();
    lblPlayer->setText(name + u" · "_s + volumeLongName(m_session.folder(), m_volume));
    const PracticeCalendar& calendar = m_data.calendar;
    lblSummary->setText(u"已会朗读 %1 首（任一朗读组）  ·  背会 %2 首  ·  一共练习了 %3 天"_s
                            .arg(masteredPieces(m_data.statuses).size())
                            .arg(m_data.recited.size())
                            .arg(calendar.practiceDays));

    const bool nothingYet = m_data.journal.entries.empty() && m_data.known.isEmpty();
    lblEmpty->setVisible(nothingYet);
    picChart->setVisible(!nothingYet);

    lblStreak->setText(u"%1 天"_s.arg(calendar.streak));
    if (calendar.streak >= 3)
        lblStreakNote->setText(u"真棒！\n最近十二周练习了 %1 天。"_s.arg(calendar.windowDays));
    else if (calendar.streak > 0)
        lblStreakNote->setText(
            u"最近十二周练习了 %1 天，\n明天接着练！"_s.arg(calendar.windowDays));
    else
        lblStreakNote->setText(u"今天读一读、录一录，\n就开始新的连续练习。"_s);

    lblNote->setText(journalNote(m_data.journal));
    showReview();

    std::vector<TakesPanel::Row> rows;
    rows.reserve(m_data.takes.size());
    for (const PieceTakes& t : m_data.takes) {
        rows.push_back({heading(t.piece), u"%1 · 录了 %2 次"_s.arg(groupName(t.group)).arg(t.takes),
                        t.first, t.latest, t.first.file == t.latest.file});
    }
    // The pieces practised last come first: that is what a parent asks about tonight.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TakesPanel::Row& a, const TakesPanel::Row& b) {
                         return a.latest.time > b.latest.time;
                     });
    m_takes->setRows(std::move(rows), calendar.today);
    showTakesPage();
}

void GrowthWindow::showReview()
{
    const QDate today = m_data.calendar.today;
    for (size_t i = 0; i < cmdReview.size(); ++i) {
        QPushButton* b = cmdReview[i];
        if (i >= m_data.review.size()) {
            b->hide();
            continue;
        }
        const ReviewItem& item = m_data.review[i];
        b->setText(u"%1  ·  %2"_s.arg(heading(item.piece), groupName(item.group)) +
                   (item.recite ? u"  ·  背一背"_s : QString()));
        b->setAccessibleName(b->text());
        b->setToolTip(item.recite ? u"上次背诵：%1"_s.arg(shortDate(item.lastPractice, today))
                      : item.lastPractice.isValid()
                          ? u"上次复习：%1"_s.arg(shortDate(item.lastPractice, today))
                          : u"已会朗读，还没有复习记录"_s);
        b->show();
    }
    lblNoReview->setVisible(m_data.review.empty());
    lblNoReview->setText(m_data.known.isEmpty() ? u"学会的课文会按时出现在这里，提醒孩子复习。"_s
                                                : u"今天没有要复习的课文。"_s);
}

void GrowthWindow::showTakesPage()
{
    cmdPrevPage->setEnabled(m_takes->page() > 0);
    cmdNextPage->setEnabled(m_takes->page() + 1 < m_takes->pageCount());
}

void GrowthWindow::play(const QString& takeFile)
{
    m_takes->setPlaying(takeFile);
    m_played = true;
    m_player.setUrl(m_session.folder().file(takeFile));
}

void GrowthWindow::printReport()
{
    const QString& name = m_session.state().player.name();
    const QDateTime now = m_session.clock().now();
    const QString folder = QDir::cleanPath(m_reportFolder);
    const QString file =
        folder + u'/' + name + u"的成长记录-"_s + now.date().toString(u"yyyy-MM-dd"_s) + u".pdf"_s;
    QString notice;
    if (!QDir().mkpath(folder)) {
        notice = u"未能保存报告：无法建立文件夹 %1"_s.arg(QDir::toNativeSeparators(folder));
    } else {
        const WriteResult written = writeProgressReport(m_session.folder(), name, now, file);
        if (written) {
            notice = u"报告已保存：%1"_s.arg(QDir::toNativeSeparators(file));
            m_session.launcher().openPage(QUrl::fromLocalFile(file));
        } else if (written.failedWith(WriteError::Kind::NotFound)) {
            notice = u"还没有可以打印的记录。"_s;
        } else if (written.failedWith(WriteError::Kind::Refused)) {
            notice = u"这个名字不能用作文件名，未能保存报告。"_s;
        } else {
            notice = u"未能保存报告：%1"_s.arg(QDir::toNativeSeparators(file));
        }
    }
    m_notice->showMessage(notice);
}

void GrowthWindow::closeEvent(QCloseEvent* event)
{
    // A take still playing belongs to this page; it ends with it.
    if (m_played)
        m_player.setUrl(QString());
    event->accept();
    emit closed();
}

// --- The takes ------------------------------------------------------------------------------

namespace {

// Design pixels of a row and its parts.
constexpr qreal kRowHeight = 96;
constexpr qreal kBoxWidth = 200;
constexpr qreal kBoxGap = 10;
constexpr qreal kPad = 6;

const QColor kFirstBox(222, 240, 255);
const QColor kLatestBox(214, 245, 214);
const QColor kPlayingEdge(235, 120, 0);

} // namespace

TakesPanel::TakesPanel(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void TakesPanel::setRows(std::vector<Row> rows, QDate today)
{
    m_rows = std::move(rows);
    m_today = today;
    m_page = 0;
    m_playing.clear();
    update();
    emit pageChanged();
}

void TakesPanel::setScale(qreal scale)
{
    m_scale = scale;
    setPage(m_page);
    update();
}

qreal TakesPanel::rowHeight() const
{
    return kRowHeight * m_scale;
}

int TakesPanel::rowsPerPage() const
{
    return std::max(1, int(height() / rowHeight()));
}

int TakesPanel::pageCount() const
{
    const int perPage = rowsPerPage();
    return std::max(1, int((m_rows.size() + size_t(perPage) - 1) / size_t(perPage)));
}

void TakesPanel::setPage(int page)
{
    const int bounded = std::clamp(page, 0, pageCount() - 1);
    if (bounded == m_page)
        return;
    m_page = bounded;
    update();
    emit pageChanged();
}

void TakesPanel::setPlaying(const QString& takeFile)
{
    if (takeFile == m_playing)
        return;
    m_playing = takeFile;
    update();
}

QRect TakesPanel::playRect(int row, bool latest) const
{
    const int perPage = rowsPerPage();
    const int onPage = row - m_page * perPage;
    if (row < 0 || size_t(row) >= m_rows.size() || onPage < 0 || onPage >= perPage)
        return {};
    if (latest && m_rows[size_t(row)].single)
        return {};
    const qreal s = m_scale;
    const qreal top = onPage * rowHeight() + kPad * s;
    const qreal right = width() - kPad * s - (latest ? 0 : (kBoxWidth + kBoxGap) * s);
    return QRectF(right - kBoxWidth * s, top, kBoxWidth * s, rowHeight() - 2 * kPad * s)
        .toAlignedRect();
}

void TakesPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    setPage(m_page);
    emit pageChanged();
}

void TakesPanel::mouseReleaseEvent(QMouseEvent* event)
{
    const int perPage = rowsPerPage();
    for (int row = m_page * perPage; row < (m_page + 1) * perPage; ++row) {
        for (const bool latest : {false, true}) {
            if (playRect(row, latest).contains(event->position().toPoint())) {
                const Row& r = m_rows[size_t(row)];
                emit playRequested(latest ? r.latest.file : r.first.file);
                return;
            }
        }
    }
    QWidget::mouseReleaseEvent(event);
}

void TakesPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Qt::white);
    const qreal s = m_scale;
    const QStringList families = songFamilies();
    const QFont titleFont = progressFont(families, 28 * s);
    const QFont detailFont = progressFont(families, 22 * s);
    const QFont boxFont = progressFont(families, 26 * s, QFont::Bold);
    const QFont dateFont = progressFont(families, 22 * s);

    if (m_rows.empty()) {
        painter.setFont(progressFont(families, 24 * s));
        painter.setPen(kQuiet);
        painter.drawText(rect().adjusted(int(12 * s), 0, int(-12 * s), 0),
                         Qt::AlignCenter | Qt::TextWordWrap,
                         u"还没有录音。\n在朗读页点“我要录音”，\n录下孩子的声音吧。"_s);
        return;
    }

    const int perPage = rowsPerPage();
    for (int i = 0; i < perPage; ++i) {
        const int row = m_page * perPage + i;
        if (size_t(row) >= m_rows.size())
            break;
        const Row& r = m_rows[size_t(row)];
        const qreal top = i * rowHeight();
        if (i > 0) {
            painter.setPen(QPen(QColor(225, 225, 225), std::max<qreal>(1, s)));
            painter.drawLine(QPointF(kPad * s, top), QPointF(width() - kPad * s, top));
        }
        const QRect first = playRect(row, false);
        const QRectF text(kPad * 2 * s, top, first.left() - kPad * 3 * s, rowHeight());
        painter.setPen(kInk);
        painter.setFont(titleFont);
        painter.drawText(
            text.adjusted(0, kPad * s, 0, -rowHeight() / 2),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            QFontMetricsF(titleFont).elidedText(r.title, Qt::ElideRight, text.width()));
        painter.setPen(kQuiet);
        painter.setFont(detailFont);
        painter.drawText(
            text.adjusted(0, rowHeight() / 2, 0, -kPad * s),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            QFontMetricsF(detailFont).elidedText(r.detail, Qt::ElideRight, text.width()));

        for (const bool latest : {false, true}) {
            const Take& take = latest ? r.latest : r.first;
            QRectF box = playRect(row, latest);
            if (box.isEmpty()) {
                // One take: the place of the latest says so.
                box = QRectF(first).translated((kBoxWidth + kBoxGap) * s, 0);
                painter.setPen(kQuiet);
                painter.setFont(dateFont);
                painter.drawText(box, Qt::AlignCenter, u"只录过一次"_s);
                continue;
            }
            const bool playing = !m_playing.isEmpty() && take.file == m_playing;
            painter.setPen(playing ? QPen(kPlayingEdge, 3 * s) : Qt::NoPen);
            painter.setBrush(latest ? kLatestBox : kFirstBox);
            painter.drawRoundedRect(box, 8 * s, 8 * s);
            const qreal symbol = 22 * s;
            const QRectF mark(box.left() + 12 * s, box.center().y() - symbol / 2, symbol * 0.85,
                              symbol);
            paintPlaySymbol(painter, mark, playing ? kPlayingEdge : QColor(40, 120, 60));
            const QRectF words(mark.right() + 10 * s, box.top(),
                               box.right() - mark.right() - 14 * s, box.height());
            painter.setPen(kInk);
            painter.setFont(boxFont);
            painter.drawText(words.adjusted(0, 2 * s, 0, -box.height() / 2),
                             Qt::AlignLeft | Qt::AlignBottom, latest ? u"最近"_s : u"第一次"_s);
            painter.setPen(kQuiet);
            painter.setFont(dateFont);
            painter.drawText(words.adjusted(0, box.height() / 2, 0, -2 * s),
                             Qt::AlignLeft | Qt::AlignTop,
                             shortDate(journalDay(take.time), m_today));
        }
    }
}

} // namespace yd
