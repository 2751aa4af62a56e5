#include "gui/home/teacher_tools.h"

#include "core/app/session.h"
#include "core/backup/backup.h"
#include "core/common/app_folder.h"
#include "core/common/units.h"
#include "gui/common/design_layout.h"
#include "gui/common/file_chooser.h"
#include "gui/common/look.h"
#include "gui/common/notice.h"
#include "gui/common/placement.h"
#include "gui/home/home_layout.h"

#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <utility>

namespace yd {

using namespace Qt::StringLiterals;

namespace {

const QString kArchiveFilter = u"韵对晨读备份 (*.zip)"_s;

QString volumeName(QStringView volume)
{
    return volume == u"2" ? u"下卷"_s : u"上卷"_s;
}

// What a file of a child's work is, in the words a teacher uses: "2号选手的朗读进度".
QString kindOf(const QString& relative)
{
    if (relative == AppFolder::rosterName())
        return u"选手名单"_s;
    if (relative == AppFolder::stateName())
        return u"上次选的选手、卷和列表"_s;
    const QStringList parts = relative.split(u'/');
    if (relative.startsWith(AppFolder::journalFolderName() + u'/'))
        return QFileInfo(parts.at(2)).completeBaseName() + u"的成长记录"_s;
    if (parts.size() == 3 && parts.at(0) == AppFolder::textFolderName()) {
        // <name><line group>.txt; no line group is 0, so a name that ends in a digit is kept.
        QString name = QFileInfo(parts.at(2)).completeBaseName();
        name.chop(name.endsWith(u"10") ? 2 : 1);
        return name + u"的" + volumeName(parts.at(1)) + u"朗读进度";
    }
    if (parts.size() >= 5 && parts.at(0) == AppFolder::recordingsFolderName()) {
        const QString player =
            parts.at(2) == u"1" || parts.at(2) == u"2" ? parts.at(2) + u"号选手的"_s : QString();
        return player + volumeName(parts.at(1)) +
               (parts.at(3) == u"practice" ? u"跟读录音"_s : u"录音"_s);
    }
    return AppFolder::displayName(relative);
}

// The files grouped by what they are, in the order met: "2号选手的上卷朗读进度（3 个）、选手名单".
QString summary(const QStringList& files)
{
    QList<std::pair<QString, int>> kinds;
    for (const QString& file : files) {
        const QString kind = kindOf(file);
        auto found = std::find_if(kinds.begin(), kinds.end(),
                                  [&kind](const auto& counted) { return counted.first == kind; });
        if (found == kinds.end())
            kinds.append({kind, 1});
        else
            ++found->second;
    }
    QStringList told;
    for (const auto& [kind, count] : std::as_const(kinds))
        told << (count > 1 ? u"%1（%2 个文件）"_s.arg(kind).arg(count) : kind);
    return told.join(u"、"_s);
}

} // namespace

TeacherTools::TeacherTools(QWidget* window, DesignLayout& layout, Session& session,
                           FileChooser& files, QString documentsFolder, Notice& notice)
    : QObject(window), m_window(window), m_session(session), m_files(files),
      m_documents(std::move(documentsFolder)), m_notice(notice)
{
    auto button = [&](QWidget* parent, const QString& name, const QString& text) {
        auto* b = new QPushButton(text, parent);
        b->setObjectName(name);
        b->setAccessibleName(text);
        return b;
    };
    cmdBackup = button(window, u"cmdBackup"_s, u"备份…"_s);
    cmdBackup->setToolTip(u"把所有孩子的进度、录音和成长记录存进一个文件，换电脑或重装前用"_s);
    cmdRestore = button(window, u"cmdRestore"_s, u"恢复…"_s);
    cmdRestore->setToolTip(u"从备份文件取回孩子的进度和录音；先告诉你会改动什么"_s);
    connect(cmdBackup, &QPushButton::clicked, this, &TeacherTools::backUp);
    connect(cmdRestore, &QPushButton::clicked, this, &TeacherTools::chooseRestore);

    frmRestore = new QFrame(window);
    frmRestore->setObjectName(u"frmRestore"_s);
    frmRestore->setFrameShape(QFrame::Box);
    frmRestore->setLineWidth(2);
    frmRestore->setAutoFillBackground(true);
    setBackground(frmRestore, colors::white);
    lblRestore = new QLabel(frmRestore);
    lblRestore->setObjectName(u"lblRestore"_s);
    lblRestore->setWordWrap(true);
    lblRestore->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    cmdRestoreNow = button(frmRestore, u"cmdRestoreNow"_s, u"恢复"_s);
    cmdRestoreCancel = button(frmRestore, u"cmdRestoreCancel"_s, u"取消"_s);
    placeControls(layout, *window, teacherToolPlacements());
    placeControls(layout, *frmRestore, restoreConfirmationPlacements());
    connect(cmdRestoreNow, &QPushButton::clicked, this, &TeacherTools::restoreChosen);
    connect(cmdRestoreCancel, &QPushButton::clicked, this, &TeacherTools::closeConfirmation);
    frmRestore->hide();
}

QString TeacherTools::suggestedBackupPath() const
{
    const QDir folder(m_documents);
    const QString dated = u"韵对晨读备份 "_s + m_session.clock().today().toString(u"yyyy-MM-dd"_s);
    QString path = folder.filePath(dated + u".zip"_s);
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder.filePath(u"%1 (%2).zip"_s.arg(dated).arg(n));
    return path;
}

void TeacherTools::backUp()
{
    closeConfirmation();
    const AppFolder& root = m_session.folder();
    const QStringList files = backup::allChildFiles(root);
    if (files.isEmpty()) {
        m_notice.showMessage(u"还没有孩子的进度或录音，不用备份。"_s);
        return;
    }
    QString path =
        m_files.fileToWrite(m_window, u"备份孩子的进度"_s, suggestedBackupPath(), kArchiveFilter);
    if (path.isEmpty())
        return;
    if (!path.endsWith(u".zip"_s, Qt::CaseInsensitive) && !QFileInfo::exists(path + u".zip"_s))
        path += u".zip"_s;
    // The dialog has asked before a file is replaced. The old file goes only once the new one
    // is whole beside it, so a full stick never leaves the teacher with no backup at all.
    const bool replacing = QFileInfo::exists(path);
    QString writing = path;
    if (replacing) {
        writing = path + u".new"_s;
        for (int n = 2; QFileInfo::exists(writing); ++n)
            writing = path + u".new%1"_s.arg(n);
    }
    const backup::BackupResult result = backup::writeBackup(root, files, writing);
    if (!result.written.ok() || (replacing && !QFile::remove(path))) {
        if (result.written.ok())
            QFile::remove(writing);
        m_notice.showMessage(u"没能写出备份文件 %1，请换一个地方再试。孩子的文件都没有动。"_s.arg(
            QFileInfo(path).fileName()));
        return;
    }
    // Should the rename fail, the old file is gone and the new one whole under its interim name.
    const QString written = replacing && !QFile::rename(writing, path) ? writing : path;
    m_notice.showMessage(
        u"已备份 %1 个文件到 %2。"_s.arg(result.files).arg(QDir::toNativeSeparators(written)));
}

void TeacherTools::chooseRestore()
{
    closeConfirmation();
    const QString path = m_files.fileToRead(m_window, u"从备份恢复"_s, m_documents, kArchiveFilter);
    if (path.isEmpty())
        return;
    const backup::RestorePreview preview = backup::previewRestore(path, m_session.folder());
    if (!preview.ok()) {
        m_notice.showMessage(
            u"%1 不是一个完好的韵对晨读备份，什么也没有改动。"_s.arg(QFileInfo(path).fileName()));
        return;
    }
    if (preview.added.isEmpty() && preview.replaced.isEmpty()) {
        m_notice.showMessage(
            u"备份里的 %1 个文件和现在的一模一样，不用恢复。"_s.arg(preview.unchanged.size()));
        return;
    }
    QStringList told;
    told << u"从 %1 恢复，会这样改动："_s.arg(QFileInfo(path).fileName());
    if (!preview.added.isEmpty())
        told << u"● 新添 %1 个文件：%2。"_s.arg(preview.added.size()).arg(summary(preview.added));
    if (!preview.replaced.isEmpty())
        told << u"● 换掉 %1 个文件：%2。换下的文件先存进数据文件夹里的 %3 文件夹，不会丢。"_s
                    .arg(preview.replaced.size())
                    .arg(summary(preview.replaced))
                    .arg(QString::fromUtf16(backup::kKeptFolder));
    if (!preview.unchanged.isEmpty())
        told << u"● 另有 %1 个文件和现在的一样，不动。"_s.arg(preview.unchanged.size());
    told << u"要恢复吗？"_s;
    lblRestore->setText(told.join(u"\n\n"_s));
    m_pendingArchive = path;
    frmRestore->show();
    frmRestore->raise();
}

void TeacherTools::restoreChosen()
{
    const QString path = std::exchange(m_pendingArchive, QString());
    frmRestore->hide();
    if (path.isEmpty())
        return;
    // Forced as the teacher has seen what it replaces; the files it replaces are kept first.
    const backup::RestoreResult result =
        backup::restoreBackup(path, m_session.folder(), {true, m_session.clock().now()});
    const qsizetype changed = result.restored.size() + result.replaced.size();
    if (!result.ok()) {
        m_notice.showMessage(
            changed == 0 ? u"没能恢复，什么也没有改动。"_s
                         : u"恢复到一半停下了：已恢复 %1 个文件，其余的没有改动。"_s.arg(changed));
    } else {
        m_notice.showMessage(u"已恢复 %1 个文件。"_s.arg(changed));
    }
    if (changed > 0)
        emit restored();
}

void TeacherTools::closeConfirmation()
{
    m_pendingArchive.clear();
    frmRestore->hide();
}

} // namespace yd
