#pragma once

#include "core/roster/class_roster.h"

#include <QWidget>

#include <functional>

class QFileSystemWatcher;
class QImage;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace yd {

class FileChooser;

// 班级名单: the teacher types the class's names, renames, removes (the files wait in the
// archive) and brings back children, and sets their order on the home list. Every change is
// written at once; a refusal says why under the name box. A roster edited elsewhere while the
// page is open is read again and shown, never written over. A child's avatar is one of the
// bundled pictures or a photo from a file.
class RosterEditor final : public QWidget
{
    Q_OBJECT

public:
    // `now` stamps a removal; `settings` keeps each child's practice options; `files` asks
    // for a photo.
    RosterEditor(const AppFolder& folder, SettingsStore& settings, FileChooser& files,
                 std::function<QDateTime()> now, QWidget* parent = nullptr);

    const ClassRoster& roster() const { return m_roster; }

signals:
    // The roster file was changed (here or elsewhere): the home list is filled afresh.
    void rosterChanged();
    // A child's name was changed; their files and options already carry the new one.
    void childRenamed(const Player& from, const Player& to);
    // A child's avatar was replaced.
    void avatarChanged();

private:
    void showRoster(int selectRow);
    void rereadIfEdited();
    void report(const std::optional<QString>& refusal, int selectRow);
    void addTyped();
    void renameChosen();
    void removeChosen();
    void moveChosen(int by);
    void bringBackChosen();
    int chosenRow() const;
    void showAvatar();
    void useBundledPicture(const QString& art);
    void usePhoto();
    void keepAvatar(const QImage& avatar);

    ClassRoster m_roster;
    AppFolder m_folder;
    FileChooser& m_files;
    std::function<QDateTime()> m_now;
    QFileSystemWatcher* m_watcher = nullptr;

    QListWidget* lstChildren = nullptr;
    QLineEdit* txtName = nullptr;
    QLabel* lblReason = nullptr;
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdRename = nullptr;
    QPushButton* cmdRemove = nullptr;
    QPushButton* cmdUp = nullptr;
    QPushButton* cmdDown = nullptr;
    QListWidget* lstArchive = nullptr;
    QPushButton* cmdBringBack = nullptr;
    QPushButton* cmdClose = nullptr;
    QLabel* imgAvatar = nullptr;
    QPushButton* cmdAvatar1 = nullptr;
    QPushButton* cmdAvatar2 = nullptr;
    QPushButton* cmdPhoto = nullptr;
};

} // namespace yd
