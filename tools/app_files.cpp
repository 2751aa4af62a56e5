#include "app_files.h"

#include "core/common/codec.h"
#include "core/common/list_input.h"
#include "core/common/records.h"
#include "core/common/text_file.h"
#include "core/reader/sound_file_reader.h"
#include "core/reader/volume_text.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <vector>

namespace yd::data {

QString volumeRelative(int book)
{
    return AppFolder::volumeName(primerVolume(book));
}

QString shown(const QString& relative)
{
    return AppFolder::displayName(relative);
}

QByteArray fileHash(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

std::optional<QByteArray> readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.read(kMaxDataFileBytes + 1);
}

QMap<int, QByteArray> readImportMarks(const AppFolder& appFolder)
{
    QMap<int, QByteArray> marks;
    const std::optional<QByteArray> bytes = readBytes(appFolder.file(kImportMarks));
    if (!bytes)
        return marks;
    for (const QByteArray& line : bytes->split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() == 2 && (parts.at(0) == "1" || parts.at(0) == "2"))
            marks.insert(parts.at(0).toInt(), parts.at(1));
    }
    return marks;
}

WriteResult writeImportMarks(const AppFolder& appFolder, const QMap<int, QByteArray>& marks)
{
    const QString path = appFolder.file(kImportMarks);
    if (marks.isEmpty()) {
        QFile file(path);
        if (!file.exists() || file.remove())
            return {};
        return WriteError{WriteError::Kind::Other, file.errorString()};
    }
    QByteArray bytes;
    for (auto it = marks.cbegin(); it != marks.cend(); ++it)
        bytes += QByteArray::number(it.key()) + ' ' + it.value() + '\n';
    return writeFileAtomically(path, bytes);
}

QString statusRelative(int book, const QString& player, int group)
{
    const std::optional<Volume> volume = primerVolumeFromNumber(book);
    const std::optional<GroupCode> code = GroupCode::fromNumber(group);
    if (!volume || !code)
        return {};
    return AppFolder::statusName(*volume, player, *code).value_or(QString());
}

QString avatarRelative(const QString& player)
{
    return AppFolder::avatarName(player, QStringLiteral(".jpg")).value_or(QString());
}

QStringList folders()
{
    return AppFolder::installedFolderNames();
}

bool makeFolders(const AppFolder& appFolder, QTextStream& err)
{
    QDir root(appFolder.root());
    for (const QString& folder : folders()) {
        if (!root.mkpath(folder)) {
            err << "cannot create the folder " << root.filePath(folder) << Qt::endl;
            return false;
        }
    }
    return true;
}

// Why a write failed, as the system put it, for the line that reports it.
QString reason(const WriteResult& written)
{
    return failureReason(written);
}

// Failed comes with the reason in `why`.
Put putFile(const QString& path, const QByteArray& bytes, When when, QString& why)
{
    if (QFileInfo::exists(path)) {
        if (when == When::Missing)
            return Put::Kept;
        if (readBytes(path) == bytes)
            return Put::Kept;
    }
    const WriteResult written = writeFileAtomically(path, bytes);
    why = reason(written);
    return written ? Put::Written : Put::Failed;
}

QString describe(Put put, const QString& why)
{
    switch (put) {
    case Put::Written:
        return QStringLiteral("written");
    case Put::Kept:
        return QStringLiteral("kept");
    case Put::Failed:
        break;
    }
    return u"could NOT be written" + why;
}

QByteArray statusFileBytes()
{
    QString text;
    for (int piece = 0; piece < kPiecesPerVolume; ++piece)
        text += printNumberLine(kWaitingStatus);
    return text.toLatin1();
}

QByteArray rosterBytes()
{
    // Read back to front by the home window, so 1号选手 ends up first in its list.
    const QStringList players = defaultPlayers();
    const QString text = quotedRecord({players.at(1)}) + quotedRecord({players.at(0)});
    return encodeGbk(text).value();
}

// Brings one volume file in line with the project's text, unless it holds a school's import.
// `installed` receives the text the program will now show.
bool installVolume(const AppFolder& appFolder, int book, const VolumeText& source,
                   VolumeText& installed, bool& imported, QMap<int, QByteArray>& marks,
                   QTextStream& out, QTextStream& err)
{
    imported = false;
    const QString relative = volumeRelative(book);
    const QString path = appFolder.file(relative);
    const QByteArray wanted = encodeGbk(volumeFileText(source)).value();
    const std::optional<QByteArray> current = readBytes(path);
    if (current == wanted) {
        marks.remove(book);
        installed = source;
        out << shown(relative) << ": up to date" << Qt::endl;
        return true;
    }
    if (current && marks.value(book) == fileHash(*current)) {
        const VolumeCheck school = checkVolumeText(decodeText(*current), volumeName(book));
        if (school.ok()) {
            installed = school.pieces;
            imported = true;
            out << shown(relative) << ": kept, it holds a school's imported text" << Qt::endl;
            return true;
        }
    }
    marks.remove(book);
    if (const WriteResult written = writeGbkFile(path, volumeFileText(source)); !written) {
        err << shown(relative) << ": could NOT be written" << reason(written) << Qt::endl;
        return false;
    }
    installed = source;
    out << shown(relative) << ": written" << Qt::endl;
    return true;
}

bool reportNarration(const NarrationReport& report, Console console)
{
    console.out << "narration: made " << report.made << ", " << report.upToDate
                << " already up to date";
    if (report.ownKept > 0)
        console.out << ", " << report.ownKept
                    << " teacher's recordings kept (yd-data narration reset brings the machine "
                       "voice back)";
    console.out << Qt::endl;
    for (const QString& failure : report.failures)
        console.err << failure << Qt::endl;
    if (!report.failures.isEmpty())
        console.err << report.failures.size()
                    << " narration files could not be made; run the command again to retry them"
                    << Qt::endl;
    return report.failures.isEmpty();
}

bool printProblems(const QStringList& problems, QTextStream& err)
{
    constexpr qsizetype kShown = 200;
    for (qsizetype i = 0; i < problems.size() && i < kShown; ++i)
        err << problems.at(i) << Qt::endl;
    if (problems.size() > kShown)
        err << "... and " << problems.size() - kShown << " more problems" << Qt::endl;
    return problems.isEmpty();
}

// A narration file counts when its first samples decode.
bool decodesAsAudio(const QString& path)
{
    SoundFileReader reader(path);
    std::vector<float> samples;
    return reader.isOpen() && reader.read(samples, 1024) > 0;
}

void checkStatusFile(const AppFolder& appFolder, const QString& relative, QStringList& problems)
{
    const std::optional<QString> text = readGbkFile(appFolder.file(relative));
    if (!text) {
        problems.append(shown(relative) + u": missing");
        return;
    }
    ListInput input(*text);
    for (int piece = 1; piece <= kPiecesPerVolume; ++piece) {
        const std::optional<qint64> value = input.nextNumber();
        if (!value || *value < 0 || *value > 2) {
            problems.append(QStringLiteral("%1, piece %2: no status code 0, 1 or 2")
                                .arg(shown(relative))
                                .arg(piece));
            return;
        }
    }
}

// The companion as the tool writes it: UTF-8, one field per line.
QByteArray companionBytes(const PinyinText& pinyin)
{
    QByteArray bytes;
    for (const QStringList& piece : pinyin) {
        for (const QString& line : piece)
            bytes += line.toUtf8() + '\n';
    }
    return bytes;
}

QString verseLines(const VolumeText& verse)
{
    QString text;
    for (const QStringList& piece : verse) {
        for (const QString& line : piece)
            text += line + u'\n';
    }
    return text;
}

// The installed pinyin of a volume, checked against the installed text.
CompanionCheck installedCompanion(const AppFolder& appFolder, int book, const VolumeText& verse)
{
    const QString relative = installedCompanionRelative(book);
    QString error;
    const std::optional<QString> text = readSourceFile(appFolder.file(relative), &error);
    if (!text) {
        CompanionCheck check;
        check.problems.append(shown(relative) + u": missing");
        return check;
    }
    return checkCompanion(verse, *text, shown(relative));
}

} // namespace yd::data
