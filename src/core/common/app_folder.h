#pragma once

#include "core/common/piece_address.h"
#include "core/common/player.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace yd {

// The one owner of the application folder's map: every file the program and the data tool read
// or write is named here and nowhere else. Volumes, line groups and pieces come in as values;
// a player's name from a data file or the roster is trimmed of blanks and refused when it could
// leave its folder or name a device, so a damaged file can never point a read or a write
// elsewhere; a refused name gives no path at all.
//
// The narration library may live apart from the children's files: an installed program reads it
// from its shared template and keeps the children's files in their own folder.
class AppFolder
{
public:
    AppFolder() = default;
    explicit AppFolder(QString root, QString narrationRoot = {});

    // The folder itself, without a trailing separator.
    const QString& root() const { return m_root; }
    // Where the program's own library lives: the narration of every book and the texts of the
    // shelf's books other than the primer. The folder itself unless set apart.
    const QString& narrationRoot() const { return m_narrationRoot; }
    // The root a book's program-owned files (text, narration) are under: the library's for the
    // shelf's books, the folder itself for the teacher's own texts, which this folder makes.
    const QString& libraryRoot(Book book) const;

    // Files by their fixed names.
    QString stateFile() const;
    QString dailyFile() const;
    QString rosterFile() const;
    // What went wrong at a start, for a program that has no console (Windows).
    QString startupLogFile() const;
    QString productPage() const;
    QString makerPage() const;
    // The text folder, which holds the primer's volumes, its status folders and the state file.
    QString textFolder() const;
    // The primer's narration folder ("mp3" in the library).
    QString narrationFolder() const;
    // A book's narration folder: the primer's, or books/<key>/mp3 in its library root.
    QString narrationFolder(Book book) const;

    // The volume file: the primer's 上卷 or 下卷, or books/<key>/txt/<n>.txt.
    QString volumeFile(Volume volume) const;
    // books/<key>/book.txt: a book's title and the names of its volumes; nothing for the
    // primer, whose volumes are always 上卷 and 下卷.
    std::optional<QString> bookFile(Book book) const;
    // [books/<key>/]txt/<n>/<name><group>.txt: a player's status file of one line group.
    std::optional<QString> statusFile(Volume volume, const QString& username,
                                      GroupCode group) const;
    // image\<name><extension>, the player's avatar picture (".jpg" or ".bmp").
    std::optional<QString> avatarFile(const QString& username, const QString& extension) const;
    // [books/<key>/]mp3/<n>/<pair>/<piece>.mp3, the model reading of pair 1..6 of a piece.
    QString narrationFile(Volume volume, int pair, int piece) const;
    // [books/<key>/]mp3/<n>/pinyin.txt, the reviewed pinyin installed beside the narration.
    QString companionFile(Volume volume) const;
    // [books/<key>/]wav/<n>/<player key>/<pair>/<piece>.wav, the player's saved take of pair
    // 1..6; nothing without a player.
    std::optional<QString> recordingFile(Volume volume, const Player& player, int pair,
                                         int piece) const;
    // [books/<key>/]voice/<n>/<pair>/<piece>.mp3: a teacher's model reading of pair 1..6 of a
    // piece, recorded in the studio or brought by a voice pack. It lives with the children's
    // files (the user's own folder when installed), never in the library, and plays in place
    // of the library's reading of that pair.
    QString voiceFile(Volume volume, int pair, int piece) const;
    // txt\journal\<name>.csv, the player's history.
    std::optional<QString> journalFile(const QString& playerName) const;

    // Relative names ('/' between parts), for archives and for the data tool's bookkeeping. A
    // book's program-owned files (volume, book file, narration, installed pinyin) are relative
    // to its library root; everything else to the folder itself.
    static QString rosterName();
    static QString stateName();
    static QString dailyName();
    static QString startupLogName();
    // "" for the primer, "books/<key>" for every other book: the folder its files are laid
    // out in as the primer's are in the folder itself.
    static QString bookFolderName(Book book);
    static QString booksFolderName();
    static QString volumeName(Volume volume);
    static std::optional<QString> bookName(Book book);
    static std::optional<QString> statusName(Volume volume, const QString& username,
                                             GroupCode group);
    static std::optional<QString> avatarName(const QString& username, const QString& extension);
    static std::optional<QString> recordingName(Volume volume, const Player& player, int pair,
                                                int piece);
    static QString productPageName();
    static QString makerPageName();
    static QString textFolderName();
    static QString imageFolderName();
    static QString pagesFolderName();
    // wav: the primer's recordings; another book's are under its own folder.
    static QString recordingsFolderName();
    static QString narrationFolderName(Volume volume, int pair);
    // [books/<key>/]mp3/<n>: a volume's narration, relative to the library root.
    static QString narrationVolumeFolderName(Volume volume);
    static QString recordingFolderName(Volume volume, int userNo, int group);
    static QString recordingsFolderName(Volume volume, int userNo);
    // [books/<key>/]wav/<n>/<player key>: every recording and practice take of a player in a
    // volume.
    static QString playerRecordingsFolderName(Volume volume, const Player& player);
    static QString statusFolderName(Volume volume);
    // [books/<key>/]wav/<n>/<player key>/practice/<piece>: the dated attempts of guided
    // practice, beside the saved takes and never one of them.
    static std::optional<QString> practiceFolderName(Volume volume, const Player& player,
                                                     int piece);
    static QString journalFolderName();
    // The teacher's voice: [books/<key>/]voice/<n>/<pair>/<piece>.<extension> ("mp3" as
    // played, "flac" the take as recorded), the volume's manifest of where each came from, and
    // the folder where a voice taken out or replaced is kept.
    static QString voiceFolderName(Book book = Book::Primer);
    static QString voiceName(Volume volume, int pair, int piece, QStringView extension);
    static QString voiceManifestName(Volume volume);
    static QString voiceKeptFolderName();
    static std::optional<QString> journalName(const QString& playerName);
    // archive/<player key>-<yyyyMMdd-HHmmss>: where a child taken off the roster keeps their
    // files, laid out as in the folder itself, beside a note of the name (archivedNoteName, in
    // the folder) until brought back. A second removal in the same second gets "~2", and so on.
    static QString archiveFolderName();
    static QString archivedChildFolderName(const Player& player, const QDateTime& removedAt,
                                           int attempt = 1);
    static QString archivedNoteName();
    // When the child whose archive folder has this name (its last part) was removed; nothing for
    // a folder of another form.
    static std::optional<QDateTime> archivedChildRemovedAt(QStringView folderName);
    // The data tool's bookkeeping: which volumes hold a school's own text, what each narration
    // file of a book was made from, and the reviewed pinyin installed beside a volume's
    // narration (relative to the library root).
    static QString importMarksName();
    static QString narrationManifestName(Book book = Book::Primer);
    static QString installedCompanionName(Volume volume);
    // A narration file of the primer by its name inside the narration folder ("1\3\12.mp3").
    static QString narrationName(QStringView nameInNarrationFolder);
    // A relative name as the data tool shows it to a teacher: "txt\d.txt".
    static QString displayName(QStringView relative);
    // The folders an installed application folder holds before anyone has used it: the
    // children's (dataFolderNames) and the primer's narration library's.
    static QStringList installedFolderNames();
    static QStringList dataFolderNames();
    static QStringList narrationFolderNames();
    // The files every installed folder holds by a fixed name: the primer's volumes, the
    // daily-launch file, the roster and the two pages.
    static QStringList fixedFileNames();

    // A practice take's file name, "<pair>-<yyyyMMdd-HHmmss>.wav" ("r-..." and pair 0 for a
    // recitation of the whole group), and what it says: the pair and the time stamp, whose text
    // order is its time order. The one place the pattern is written.
    struct PracticeTakeName
    {
        int pair = 0;
        QString stamp;
    };
    static QString practiceTakeFileName(int pair, const QDateTime& when);
    static std::optional<PracticeTakeName> parsePracticeTakeFileName(QStringView fileName);

    // The reverse of the map: what a relative name ('/' between parts) is, for backup and
    // restore. Only the children's files have a kind; everything else is Other.
    enum class FileKind
    {
        Other,
        Roster,       // 选手名单.txt
        State,        // txt/init.txt
        StatusFile,   // [books/<key>/]txt/<volume>/<name><group>.txt
        Journal,      // txt/journal/<name>.csv
        Recording,    // [books/<key>/]wav/<volume>/<player key>/<group>/<piece>.wav
        PracticeTake, // [books/<key>/]wav/<volume>/<player key>/practice/<piece>/<take file name>
        // archive/<folder>/name.txt or archive/<folder>/<a status file, journal, recording or
        // practice take>: a removed child's, kept so that the child can be brought back.
        ArchivedChildFile,
    };
    static FileKind classify(QStringView relative);
    // The book a relative name of the folder belongs to: the primer's own places, or
    // books/<key>/ of another; nothing inside books/ for a key no book has.
    static std::optional<Book> bookOf(QStringView relative);

    // Any file of the folder by its relative name, with '/' or '\' between the parts.
    QString file(QStringView relative) const;
    QString narrationPath(QStringView relativeToNarrationFolder) const;

    // A name from a data file, trimmed of blanks; nothing when it could leave its folder.
    static std::optional<QString> safePart(const QString& name);

private:
    // A name relative to the library root of the book, as a path.
    QString libraryFile(Book book, QStringView relative) const;

    QString m_root;
    QString m_narrationRoot;
};

} // namespace yd
