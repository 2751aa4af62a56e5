#pragma once

#include "core/progress/growth.h"
#include "core/progress/progress_painter.h"

#include <QDate>
#include <QStringList>
#include <QWidget>

#include <array>

class QLabel;
class QPushButton;

namespace yd {

class DesignLayout;
class MediaPlayer;
class Notice;
class Session;
class TakesPanel;

// 成长记录: one player's progress in the current volume for a parent or teacher, on one page
// drawn for a classroom screen. The pieces known per line group over time, the last twelve
// weeks of practice and the streak, the first and the latest take of each recorded piece side
// by side, today's review, and a printable report. It reads the journal and the status files
// when it loads and writes nothing but the report; what the user asks of other windows goes out
// as a signal.
class GrowthWindow final : public QWidget
{
    Q_OBJECT

public:
    // The report goes into `reportFolder` (made when missing).
    GrowthWindow(const Session& session, MediaPlayer& player, QString reportFolder,
                 QWidget* parent = nullptr);
    ~GrowthWindow() override;

    // Reads what the page shows for the session's player and volume.
    void Form_Load();
    // The scale the window's design is drawn at (1 on a screen as large as the design).
    qreal layoutScale() const;

    // What the page shows, and how its pictures are drawn (the chart and the calendar fill the
    // rects of their widgets `picChart` and `picCalendar`).
    const GrowthData& data() const { return m_data; }
    ProgressStyle pictureStyle() const;
    TakesPanel* takesPanel() const { return m_takes; }

signals:
    // A review entry: the reader is wanted on this piece in this line group; a recitation
    // review opens it with the first characters only.
    void reviewChosen(int group, int piece, bool recite);
    // The page closed (Escape, F9, 返回首页 or the frame); the home window is in front again.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void addKeys();
    void showData();
    void showReview();
    void showTakesPage();
    void printReport();
    void play(const QString& takeFile);
    QString heading(int piece) const;

    const Session& m_session;
    MediaPlayer& m_player;
    QString m_reportFolder;
    DesignLayout* m_layout = nullptr;
    GrowthData m_data;
    Volume m_volume;
    bool m_played = false; // a take was asked to play: closing the page stops it
    // Headings of the volume's pieces (entries 1..45), empty where the volume cannot be read.
    QStringList m_headings;

    QLabel* lblTitle = nullptr;
    QLabel* lblPlayer = nullptr;
    QLabel* lblSummary = nullptr;
    QLabel* lblChartCaption = nullptr;
    QWidget* picChart = nullptr;
    QLabel* lblEmpty = nullptr;
    QLabel* lblCalendarCaption = nullptr;
    QWidget* picCalendar = nullptr;
    QLabel* lblStreakCaption = nullptr;
    QLabel* lblStreak = nullptr;
    QLabel* lblStreakNote = nullptr;
    QLabel* lblNote = nullptr;
    QLabel* lblReviewCaption = nullptr;
    std::array<QPushButton*, kReviewListSize> cmdReview{};
    QLabel* lblNoReview = nullptr;
    QLabel* lblTakesCaption = nullptr;
    QPushButton* cmdPrevPage = nullptr;
    QPushButton* cmdNextPage = nullptr;
    TakesPanel* m_takes = nullptr;
    QPushButton* cmdReport = nullptr;
    QPushButton* cmdHome = nullptr;
    Notice* m_notice = nullptr;
};

// The first and the latest take of each recorded piece, a page of rows at a time, each row with
// two play boxes side by side. Drawn rather than built of buttons, so a volume of hundreds of
// takes opens as fast as a few.
class TakesPanel final : public QWidget
{
    Q_OBJECT

public:
    struct Row
    {
        QString title;  // "第12首 一 东 其二"
        QString detail; // "三/二字对 · 录了 3 次"
        Take first;
        Take latest;
        bool single = false; // one take only: the latest box stays empty
    };

    explicit TakesPanel(QWidget* parent = nullptr);

    // Dates show without their year within the year of `today`.
    void setRows(std::vector<Row> rows, QDate today);
    const std::vector<Row>& rows() const { return m_rows; }
    // Device pixels per design pixel, as the window's layout has it.
    void setScale(qreal scale);

    int rowsPerPage() const;
    int pageCount() const;
    int page() const { return m_page; }
    void setPage(int page);
    // The take whose box was pressed last, while it plays; empty otherwise.
    void setPlaying(const QString& takeFile);

    // Where the play box of row `row` stands (first or latest take); empty when the row is not
    // on the page or has no such box.
    QRect playRect(int row, bool latest) const;

signals:
    void playRequested(const QString& takeFile);
    void pageChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    qreal rowHeight() const;

    std::vector<Row> m_rows;
    qreal m_scale = 1.0;
    int m_page = 0;
    QDate m_today;
    QString m_playing;
};

} // namespace yd
