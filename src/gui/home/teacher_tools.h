#pragma once

#include <QObject>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;
class QWidget;

namespace yd {

class DesignLayout;
class FileChooser;
class Notice;
class Session;

// The home window's tools for a teacher or parent: 备份… packs every child's work into one zip
// file, 恢复… brings such a file back. A restore first shows, over the window, what it would
// add and replace; nothing changes until the teacher says 恢复, and every file it replaces is
// kept first, as the data tool's forced restore keeps it.
class TeacherTools final : public QObject
{
    Q_OBJECT

public:
    // The buttons stand in the window's free left column; `documentsFolder` is where the file
    // dialogs start.
    TeacherTools(QWidget* window, DesignLayout& layout, Session& session, FileChooser& files,
                 QString documentsFolder, Notice& notice);

    // The name a new backup is offered under: dated, never one that is already there.
    QString suggestedBackupPath() const;

signals:
    // A restore has changed the folder: the window shows the roster and choices afresh.
    void restored();

private:
    void backUp();
    void chooseRestore();
    void restoreChosen();
    void closeConfirmation();

    QWidget* m_window;
    Session& m_session;
    FileChooser& m_files;
    QString m_documents;
    Notice& m_notice;
    QString m_pendingArchive;

    QPushButton* cmdBackup = nullptr;
    QPushButton* cmdRestore = nullptr;
    QFrame* frmRestore = nullptr;
    QLabel* lblRestore = nullptr;
    QPushButton* cmdRestoreNow = nullptr;
    QPushButton* cmdRestoreCancel = nullptr;
};

} // namespace yd
