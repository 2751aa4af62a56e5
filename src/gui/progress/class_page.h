#pragma once

#include "core/progress/class_progress.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace yd {

class Clock;
class Notice;
class PageLauncher;

// The grid of a class: a row per child, a cell per piece coloured by its status (green 已会,
// blue 正在, red 等待, ★ recited), and each child's pieces known, streak and last practice. A
// click on a name sorts by name, on a piece number by that piece (who has not read it yet comes
// first); a click on a cell asks for the reader on that child and piece.
class ClassGrid final : public QWidget
{
    Q_OBJECT

public:
    explicit ClassGrid(QWidget* parent = nullptr);

    void setProgress(ClassProgress progress);
    const ClassProgress& progress() const { return m_progress; }
    // The box of a cell (row in the order shown, piece 1..45), for the tests' clicks.
    QRect cellRect(int row, int piece) const;
    QRect pieceHeaderRect(int piece) const;
    QRect nameHeaderRect() const;
    QSize sizeHint() const override;

signals:
    void cellChosen(const Player& player, int piece);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int cellWidth() const;

    ClassProgress m_progress;
    int m_rowHeight = 40;
    int m_nameWidth = 200;
    int m_summaryWidth = 330;
};

// 班级进度: the class grid for a volume and a line group, with 打印 (a PDF in the documents
// folder, opened at once).
class ClassPage final : public QWidget
{
    Q_OBJECT

public:
    ClassPage(const AppFolder& folder, QList<Player> children, Volume volume, Clock& clock,
              PageLauncher& launcher, QString reportFolder, QWidget* parent = nullptr);

    ClassGrid* grid() const { return m_grid; }

signals:
    // The reader is wanted for this child on this piece, in this volume and line group.
    void readerWanted(const Player& player, Volume volume, int group, int piece);

private:
    void reload();
    Volume chosenVolume() const;
    void print();

    AppFolder m_folder;
    QList<Player> m_children;
    Clock& m_clock;
    PageLauncher& m_launcher;
    QString m_reportFolder;

    QComboBox* cboVolume = nullptr;
    QComboBox* cboGroup = nullptr;
    QScrollArea* m_scroll = nullptr;
    ClassGrid* m_grid = nullptr;
    QLabel* lblEmpty = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdBack = nullptr;
    Notice* m_notice = nullptr;
};

} // namespace yd
