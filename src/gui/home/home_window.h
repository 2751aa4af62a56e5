#pragma once

#include "core/common/piece_address.h"

#include <QDateTime>
#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;
class QFrame;

namespace yd {

class DesignLayout;
class FileChooser;
class Player;
class Session;
class Notice;
class TeacherTools;
class ShelfPanel;

// The home window: player, volume and status lists, fourteen buttons that open the reader in a
// line group, the certificate page, the growth page and the exit. Control names follow the
// window's design (`List1`, `Commandtext7`, `Image3`...) and are also the widgets' objectNames.
class form0 final : public QWidget
{
    Q_OBJECT

public:
    // The teacher's backup and restore ask `files` where to write and read, starting in
    // `documentsFolder`.
    form0(Session& session, FileChooser& files, const QString& documentsFolder,
          QWidget* parent = nullptr);
    ~form0() override;

    // HomeLoad: runs completely at every load of the window.
    void Form_Load();
    // Closes the window for good without ending the program (the reader takes over).
    void unload();
    // Lets an unloaded window's native window and screen-sized backing store go now, before
    // the window itself is deleted.
    void releaseWindow();
    // Fills the player list from the roster again (the class's names were edited).
    void refreshPlayers();
    // A short message over the window that goes away by itself.
    void showNotice(const QString& text);
    // The scale the window's design is drawn at (1 on a screen as large as the design).
    qreal layoutScale() const;

signals:
    // A start button or an illustration: open the reader in this line group ("1".."10").
    void groupChosen(const QString& code);
    // 退  出.
    void exitRequested();
    // 成长记录 or F9: the growth page is wanted over the home window.
    void growthRequested();
    // 班级 or Ctrl+L: the class's names are to be edited.
    void rosterRequested();
    // 班级进度 or F11: the class page is wanted over the home window.
    void classPageRequested();
    // The window frame closed the home window while no other window is open.
    void closedByUser();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls(FileChooser& files, const QString& documentsFolder);
    void showArt(QLabel* picture, const QString& art);
    void fitListRows();
    void List1_Click();
    void List2_Click();
    void List3_Click();
    // The chosen book's title, its volumes in the volume list and the groups its pieces have.
    void showBook();
    void enableGroups();
    void openShelf();
    static QString titleOf(Book book);
    void ShowAvatar();
    void Command4_Click();
    void selectEntry(QListWidget* list, const QString& text);
    void selectPlayerEntry(const Player& player);
    // Tells the user when the choice just made could not be stored; it is kept for the run.
    void reportStateWrite();

    Session& m_session;
    bool m_unloading = false;
    // The avatar on show: its file as it was read, and the box (device pixels) it was read for.
    QString m_avatarPath;
    QDateTime m_avatarModified;
    QSize m_avatarBox;
    DesignLayout* m_layout = nullptr;

    QLabel* lblTitle = nullptr;
    QLabel* Image5 = nullptr;
    QLabel* Image6 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QFrame* Line1 = nullptr;
    QListWidget* List1 = nullptr;
    QListWidget* List2 = nullptr;
    QListWidget* List3 = nullptr;
    QPushButton* Command0 = nullptr;
    QPushButton* Command4 = nullptr;
    QPushButton* cmdGrowth = nullptr;
    QPushButton* cmdClass = nullptr;
    QPushButton* cmdClassPage = nullptr;
    QPushButton* cmdShelf = nullptr;
    ShelfPanel* m_shelf = nullptr;
    Notice* m_notice = nullptr;
    TeacherTools* m_teacherTools = nullptr;
};

// The certificate page: one stretched picture, closed only by the window frame.
class zhengshu final : public QWidget
{
    Q_OBJECT

public:
    explicit zhengshu(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fitScreen();

    QLabel* Image1 = nullptr;
};

} // namespace yd
