#include "core/common/app_folder.h"

#include "core/common/player.h"
#include "core/common/records.h"
#include "core/common/safe_name.h"

#include <QRegularExpression>

#include <algorithm>

#include <utility>

using namespace Qt::StringLiterals;

namespace yd {

namespace {

// Functions rather than constants: other files' constants are made from these names, and the
// order in which files' constants are made is not defined.
QString textPart()
{
    return u"txt"_s;
}
QString imagePart()
{
    return u"image"_s;
}
QString pagesPart()
{
    return u"pages"_s;
}
QString narrationPart()
{
    return u"mp3"_s;
}
QString recordingsPart()
{
    return u"wav"_s;
}
QString voicePart()
{
    return u"voice"_s;
}

bool isVolumePart(Book book, QStringView part)
{
    const QString tag =
        book == Book::Primer ? part.toString() : bookKey(book) + u':' + part.toString();
    return volumeFromTag(tag).has_value();
}

QString booksPart()
{
    return u"books"_s;
}

// "" for the primer, "books/<key>/" for another book: what its names start with.
QString prefixOf(Book book)
{
    return book == Book::Primer ? QString() : booksPart() + u'/' + bookKey(book) + u'/';
}

// 1 to 3 ASCII digits: player numbers, line groups and pieces.
bool isSmallNumber(QStringView part)
{
    return !part.isEmpty() && part.size() <= 3 &&
           std::all_of(part.begin(), part.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The recordings' folder of a player: "1", "2", or the key any other name is filed under.
bool isPlayerFolder(QStringView part)
{
    return isSmallNumber(part) || isPlayerStorageKey(part);
}

const QString& stampFormat()
{
    static const QString format = u"yyyyMMdd-HHmmss"_s;
    return format;
}

QString withoutTrailingSeparators(QString folder)
{
    while (folder.size() > 1 && (folder.endsWith(u'/') || folder.endsWith(u'\\')))
        folder.chop(1);
    return folder;
}

QString joined(const QString& folder, QStringView relative)
{
    QString rel = relative.toString();
    rel.replace(u'\\', u'/');
    while (rel.startsWith(u'/'))
        rel.remove(0, 1);
    return folder + u'/' + rel;
}

} // namespace

AppFolder::AppFolder(QString root, QString narrationRoot)
    : m_root(withoutTrailingSeparators(std::move(root))),
      m_narrationRoot(narrationRoot.isEmpty() ? m_root
                                              : withoutTrailingSeparators(std::move(narrationRoot)))
{}

std::optional<QString> AppFolder::safePart(const QString& name)
{
    const QString trimmed = trimBlanks(name);
    if (!isSafeFileNamePart(trimmed))
        return std::nullopt;
    return trimmed;
}

QString AppFolder::file(QStringView relative) const
{
    return joined(m_root, relative);
}

QString AppFolder::narrationPath(QStringView relativeToNarrationFolder) const
{
    return joined(joined(m_narrationRoot, narrationPart()), relativeToNarrationFolder);
}

QString AppFolder::rosterName()
{
    return u"选手名单.txt"_s;
}

QString AppFolder::startupLogName()
{
    return u"yunduichendu.log"_s;
}

QString AppFolder::stateName()
{
    return textPart() + u"/init.txt";
}

QString AppFolder::dailyName()
{
    return textPart() + u"/d.txt";
}

QString AppFolder::volumeName(Volume volume)
{
    if (volume.isPrimer())
        return textPart() + (volume == Volume::Upper ? u"/韵对晨读上卷.txt" : u"/韵对晨读下卷.txt");
    return prefixOf(volume.book()) + textPart() + u'/' + volume.numberText() + u".txt";
}

std::optional<QString> AppFolder::bookName(Book book)
{
    if (book == Book::Primer)
        return std::nullopt;
    return prefixOf(book) + u"book.txt";
}

QString AppFolder::bookFolderName(Book book)
{
    return book == Book::Primer ? QString() : booksPart() + u'/' + bookKey(book);
}

QString AppFolder::booksFolderName()
{
    return booksPart();
}

QString AppFolder::productPageName()
{
    return pagesPart() + u"/guide.html";
}

QString AppFolder::makerPageName()
{
    return pagesPart() + u"/about.html";
}

QString AppFolder::textFolderName()
{
    return textPart();
}

QString AppFolder::imageFolderName()
{
    return imagePart();
}

QString AppFolder::pagesFolderName()
{
    return pagesPart();
}

QString AppFolder::recordingsFolderName()
{
    return recordingsPart();
}

QString AppFolder::statusFolderName(Volume volume)
{
    return prefixOf(volume.book()) + textPart() + u'/' + volume.numberText();
}

QString AppFolder::narrationVolumeFolderName(Volume volume)
{
    return prefixOf(volume.book()) + narrationPart() + u'/' + volume.numberText();
}

QString AppFolder::narrationFolderName(Volume volume, int pair)
{
    return narrationVolumeFolderName(volume) + u'/' + QString::number(pair);
}

QString AppFolder::recordingsFolderName(Volume volume, int userNo)
{
    return prefixOf(volume.book()) + recordingsPart() + u'/' + volume.numberText() + u'/' +
           QString::number(userNo);
}

QString AppFolder::recordingFolderName(Volume volume, int userNo, int group)
{
    return recordingsFolderName(volume, userNo) + u'/' + QString::number(group);
}

QString AppFolder::playerRecordingsFolderName(Volume volume, const Player& player)
{
    return prefixOf(volume.book()) + recordingsPart() + u'/' + volume.numberText() + u'/' +
           player.storageKey();
}

std::optional<QString> AppFolder::practiceFolderName(Volume volume, const Player& player, int piece)
{
    if (player.isNull())
        return std::nullopt;
    return playerRecordingsFolderName(volume, player) + u"/practice/" + QString::number(piece);
}

QString AppFolder::journalFolderName()
{
    return textPart() + u'/' + u"journal"_s;
}

QString AppFolder::archiveFolderName()
{
    return u"archive"_s;
}

QString AppFolder::archivedChildFolderName(const Player& player, const QDateTime& removedAt,
                                           int attempt)
{
    QString name =
        archiveFolderName() + u'/' + player.storageKey() + u'-' + removedAt.toString(stampFormat());
    if (attempt > 1)
        name += u'~' + QString::number(attempt);
    return name;
}

QString AppFolder::archivedNoteName()
{
    return u"name.txt"_s;
}

std::optional<QDateTime> AppFolder::archivedChildRemovedAt(QStringView folderName)
{
    const QStringView withoutAttempt =
        folderName.first(folderName.contains(u'~') ? folderName.indexOf(u'~') : folderName.size());
    const qsizetype stampLength = stampFormat().size();
    if (withoutAttempt.size() < stampLength + 2 ||
        withoutAttempt.at(withoutAttempt.size() - stampLength - 1) != u'-' ||
        !isPlayerFolder(withoutAttempt.first(withoutAttempt.size() - stampLength - 1)))
        return std::nullopt;
    if (withoutAttempt.size() != folderName.size() &&
        !isSmallNumber(folderName.sliced(withoutAttempt.size() + 1)))
        return std::nullopt;
    const QDateTime when =
        QDateTime::fromString(withoutAttempt.last(stampLength).toString(), stampFormat());
    if (!when.isValid())
        return std::nullopt;
    return when;
}

QString AppFolder::voiceFolderName(Book book)
{
    return prefixOf(book) + voicePart();
}

QString AppFolder::voiceName(Volume volume, int pair, int piece, QStringView extension)
{
    return voiceFolderName(volume.book()) + u'/' + volume.numberText() + u'/' +
           QString::number(pair) + u'/' + QString::number(piece) + u'.' + extension;
}

QString AppFolder::voiceManifestName(Volume volume)
{
    return voiceFolderName(volume.book()) + u'/' + volume.numberText() + u"/manifest.json";
}

QString AppFolder::voiceKeptFolderName()
{
    return voicePart() + u"/replaced";
}

QString AppFolder::importMarksName()
{
    return textPart() + u"/.imported";
}

QString AppFolder::narrationManifestName(Book book)
{
    return prefixOf(book) + narrationPart() + u"/.manifest";
}

QString AppFolder::installedCompanionName(Volume volume)
{
    return narrationVolumeFolderName(volume) + u"/pinyin.txt";
}

QString AppFolder::narrationName(QStringView nameInNarrationFolder)
{
    QString name = nameInNarrationFolder.toString();
    name.replace(u'\\', u'/');
    return narrationPart() + u'/' + name;
}

QString AppFolder::displayName(QStringView relative)
{
    QString shown = relative.toString();
    shown.replace(u'/', u'\\');
    return shown;
}

QStringList AppFolder::installedFolderNames()
{
    return dataFolderNames() + narrationFolderNames();
}

QStringList AppFolder::dataFolderNames()
{
    QStringList folders = {statusFolderName(Volume::Upper), statusFolderName(Volume::Lower),
                           imagePart(), pagesPart()};
    for (const Volume volume : kPrimerVolumes) {
        for (int user = 1; user <= 2; ++user) {
            for (int group = 1; group <= 6; ++group)
                folders.append(recordingFolderName(volume, user, group));
        }
    }
    return folders;
}

QStringList AppFolder::narrationFolderNames()
{
    QStringList folders;
    for (const Volume volume : kPrimerVolumes) {
        for (int pair = 1; pair <= 6; ++pair)
            folders.append(narrationFolderName(volume, pair));
    }
    return folders;
}

QStringList AppFolder::fixedFileNames()
{
    return {volumeName(Volume::Upper),
            volumeName(Volume::Lower),
            dailyName(),
            rosterName(),
            productPageName(),
            makerPageName()};
}

std::optional<QString> AppFolder::statusName(Volume volume, const QString& username,
                                             GroupCode group)
{
    const std::optional<QString> name = safePart(username);
    if (!name)
        return std::nullopt;
    // The group joins the name: "2号选手" and "3" make "2号选手3.txt", which must itself stay a
    // plain file name.
    const std::optional<QString> fileName = safePart(*name + group.text() + u".txt");
    if (!fileName)
        return std::nullopt;
    return statusFolderName(volume) + u'/' + *fileName;
}

std::optional<QString> AppFolder::avatarName(const QString& username, const QString& extension)
{
    const std::optional<QString> name = safePart(username);
    if (!name)
        return std::nullopt;
    return imagePart() + u'/' + *name + extension;
}

QString AppFolder::stateFile() const
{
    return file(stateName());
}

QString AppFolder::dailyFile() const
{
    return file(dailyName());
}

QString AppFolder::rosterFile() const
{
    return file(rosterName());
}

QString AppFolder::startupLogFile() const
{
    return file(startupLogName());
}

QString AppFolder::productPage() const
{
    return file(productPageName());
}

QString AppFolder::makerPage() const
{
    return file(makerPageName());
}

QString AppFolder::textFolder() const
{
    return file(textPart());
}

QString AppFolder::narrationFolder() const
{
    return joined(m_narrationRoot, narrationPart());
}

const QString& AppFolder::libraryRoot(Book book) const
{
    return book == Book::Mine ? m_root : m_narrationRoot;
}

QString AppFolder::libraryFile(Book book, QStringView relative) const
{
    return joined(libraryRoot(book), relative);
}

QString AppFolder::narrationFolder(Book book) const
{
    return libraryFile(book, QString(prefixOf(book) + narrationPart()));
}

QString AppFolder::volumeFile(Volume volume) const
{
    // The primer's volumes are copied into every data folder (a school may import its own);
    // the shelf's are the library's and read where it is installed.
    if (volume.isPrimer())
        return file(volumeName(volume));
    return libraryFile(volume.book(), volumeName(volume));
}

std::optional<QString> AppFolder::bookFile(Book book) const
{
    const std::optional<QString> name = bookName(book);
    return name ? std::optional<QString>(libraryFile(book, *name)) : std::nullopt;
}

std::optional<QString> AppFolder::statusFile(Volume volume, const QString& username,
                                             GroupCode group) const
{
    const std::optional<QString> name = statusName(volume, username, group);
    return name ? std::optional<QString>(file(*name)) : std::nullopt;
}

std::optional<QString> AppFolder::avatarFile(const QString& username,
                                             const QString& extension) const
{
    const std::optional<QString> name = avatarName(username, extension);
    return name ? std::optional<QString>(file(*name)) : std::nullopt;
}

QString AppFolder::narrationFile(Volume volume, int pair, int piece) const
{
    return libraryFile(volume.book(), QString(narrationFolderName(volume, pair) + u'/' +
                                              QString::number(piece) + u".mp3"));
}

QString AppFolder::voiceFile(Volume volume, int pair, int piece) const
{
    return file(voiceName(volume, pair, piece, u"mp3"));
}

QString AppFolder::companionFile(Volume volume) const
{
    return libraryFile(volume.book(), installedCompanionName(volume));
}

std::optional<QString> AppFolder::recordingName(Volume volume, const Player& player, int pair,
                                                int piece)
{
    if (player.isNull())
        return std::nullopt;
    return playerRecordingsFolderName(volume, player) + u'/' + QString::number(pair) + u'/' +
           QString::number(piece) + u".wav";
}

std::optional<QString> AppFolder::recordingFile(Volume volume, const Player& player, int pair,
                                                int piece) const
{
    const std::optional<QString> name = recordingName(volume, player, pair, piece);
    return name ? std::optional<QString>(file(*name)) : std::nullopt;
}

std::optional<QString> AppFolder::journalName(const QString& playerName)
{
    const std::optional<QString> name = safePart(playerName);
    if (!name)
        return std::nullopt;
    const std::optional<QString> fileName = safePart(*name + u".csv");
    if (!fileName)
        return std::nullopt;
    return journalFolderName() + u'/' + *fileName;
}

std::optional<QString> AppFolder::journalFile(const QString& playerName) const
{
    const std::optional<QString> name = journalName(playerName);
    return name ? std::optional<QString>(file(*name)) : std::nullopt;
}

QString AppFolder::practiceTakeFileName(int pair, const QDateTime& when)
{
    if (pair < 0 || pair > 6 || !when.isValid())
        return {};
    // A recitation of the whole group is "r"; it goes first among takes of the same second.
    const QString prefix = pair == 0 ? u"r"_s : QString::number(pair);
    return prefix + u'-' + when.toString(stampFormat()) + u".wav";
}

std::optional<AppFolder::PracticeTakeName>
AppFolder::parsePracticeTakeFileName(QStringView fileName)
{
    static const QRegularExpression pattern(u"^([1-6r])-(\\d{8}-\\d{6})\\.wav$"_s);
    const QRegularExpressionMatch match = pattern.match(fileName);
    if (!match.hasMatch())
        return std::nullopt;
    const int pair = match.capturedView(1) == u"r" ? 0 : match.capturedView(1).toInt();
    return PracticeTakeName{pair, match.captured(2)};
}

std::optional<Book> AppFolder::bookOf(QStringView relative)
{
    const QString prefix = booksPart() + u'/';
    if (!relative.startsWith(prefix))
        return Book::Primer;
    const QStringView rest = relative.sliced(prefix.size());
    const std::optional<Book> book =
        bookFromKey(rest.first(std::max<qsizetype>(0, rest.indexOf(u'/'))));
    if (!book || *book == Book::Primer)
        return std::nullopt;
    return book;
}

AppFolder::FileKind AppFolder::classify(QStringView relative)
{
    if (relative == rosterName())
        return FileKind::Roster;
    if (relative == stateName())
        return FileKind::State;
    QList<QStringView> parts = relative.split(u'/');
    for (QStringView part : parts) {
        if (!isSafeFileNamePart(part))
            return FileKind::Other;
    }
    if (parts.size() >= 3 && parts.at(0) == archiveFolderName()) {
        if (!archivedChildRemovedAt(parts.at(1)))
            return FileKind::Other;
        const QStringView inside = relative.sliced(parts.at(0).size() + parts.at(1).size() + 2);
        if (inside == archivedNoteName())
            return FileKind::ArchivedChildFile;
        const FileKind kind = classify(inside);
        return kind == FileKind::StatusFile || kind == FileKind::Journal ||
                       kind == FileKind::Recording || kind == FileKind::PracticeTake
                   ? FileKind::ArchivedChildFile
                   : FileKind::Other;
    }
    // A player's history; the lock file beside it is only there while a line is written.
    if (parts.size() == 3 && relative.startsWith(QString(journalFolderName() + u'/')))
        return parts.at(2).size() > 4 && parts.at(2).endsWith(u".csv") ? FileKind::Journal
                                                                       : FileKind::Other;
    // Another book's children's files are laid out under its folder as the primer's are in the
    // folder itself.
    const std::optional<Book> book = bookOf(relative);
    if (!book)
        return FileKind::Other;
    if (*book != Book::Primer)
        parts.remove(0, 2);
    if (parts.size() == 3 && parts.at(0) == textPart() && isVolumePart(*book, parts.at(1)))
        return parts.at(2).size() > 4 && parts.at(2).endsWith(u".txt") ? FileKind::StatusFile
                                                                       : FileKind::Other;
    if (parts.size() < 5 || parts.at(0) != recordingsPart() || !isVolumePart(*book, parts.at(1)) ||
        !isPlayerFolder(parts.at(2)))
        return FileKind::Other;
    if (parts.size() == 5 && isSmallNumber(parts.at(3)) && parts.at(4).endsWith(u".wav") &&
        isSmallNumber(parts.at(4).chopped(4)))
        return FileKind::Recording;
    if (parts.size() == 6 && parts.at(3) == u"practice" && isSmallNumber(parts.at(4)) &&
        parsePracticeTakeFileName(parts.at(5)))
        return FileKind::PracticeTake;
    return FileKind::Other;
}

} // namespace yd
