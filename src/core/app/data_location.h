#pragma once

#include "core/common/app_folder.h"
#include "core/common/write_result.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace yd {

// Where the children's files live. A copy of the program kept in its own application folder
// (unpacked from an archive, laid out by scripts/run) uses that folder in place, as it always
// did. An installed program cannot write beside itself: each user then gets a data folder of
// their own, made from the template installed with the program, and the narration library is
// read from the template, not copied.

// The names the program and the data tool go by; the per-user data folder and the settings are
// found under them, so both must set them before asking for either.
void setProgramNames();

// The data-set template installed with a program that lives in programDir.
QString installedTemplate(const QString& programDir);

// This user's own data folder (the platform's per-user application data folder).
QString perUserDataFolder();

// An application folder the program may use in place: it holds the text folder and a file can
// be made in it.
bool isPortableFolder(const QString& folder);

// The folder whose narration library a data folder plays: the folder itself when it holds a
// library of its own, otherwise the template's.
QString narrationRootFor(const QString& dataFolder, const QString& templateFolder);

struct DataLocation
{
    enum class Kind
    {
        Portable, // an application folder with its own narration, used as it is
        PerUser,  // a data folder that takes its start from the template and plays its narration
    };

    Kind kind = Kind::Portable;
    AppFolder folder;
    // Per-user only: the installed template (which may be missing).
    QString templateFolder;
};

// The folder a program in programDir uses: portable when its folder qualifies, otherwise
// perUserFolder with the program's installed template; an application folder that cannot be
// written serves as the template itself.
DataLocation locateData(const QString& programDir, const QString& perUserFolder);

// A folder named by hand (the data tool's --app): an application folder with its own narration,
// or a data folder that plays the template of the tool in programDir.
DataLocation dataLocationAt(const QString& folder, const QString& programDir);

// What seeding did and what went wrong; written and problems name files relative to the folders.
struct SeedResult
{
    QStringList written;
    bool templateMissing = false;
    QStringList missingInTemplate;
    // On failure, the write that stopped the seed and why.
    QString failedName;
    WriteResult lastWrite;

    bool ok() const { return !templateMissing && missingInTemplate.isEmpty() && lastWrite; }
};

// Makes a per-user data folder complete: its folders, and every file of the template's text,
// picture and page folders and the roster that it does not hold yet. A file the folder holds is
// never replaced, with one exception: the volume texts and the pages follow the template while
// the folder plays the template's narration, so that text and narration always belong together
// after the program is updated. Each file is written in one step; a seed cut short (full disk,
// crash) leaves whole files only and is completed by the next one. Nothing for a portable
// folder.
SeedResult seedDataFolder(const DataLocation& location);

// For the user: one line per problem with the folders and the system's reasons (for stderr and
// the data tool), and one short notice for the home window. Both empty after a good seed.
QStringList seedProblemLines(const SeedResult& result, const DataLocation& location);
QString seedNotice(const SeedResult& result);

// Adds the lines, each with its time, to the start-up log of the folder, where a teacher or a
// helper finds them when the program runs without a console (Windows) and stderr goes nowhere.
// Written in one step like every data file; the log keeps its latest part only, so that it
// never grows without bound. Nothing is written for no lines.
WriteResult appendStartupLog(const AppFolder& folder, const QStringList& lines,
                             const QDateTime& now);

// The user's login name: USERNAME on Windows, USER (or LOGNAME) elsewhere; empty when the
// environment has none.
QString currentUserName();

// Names the single running copy: one per user, from the user's name, or from the per-user data
// folder when there is no name. Hashed, so any name makes a valid socket and lock-file name.
QString singleInstanceKey(const QString& userName, const QString& perUserFolder);

// Where the roster fallback appends its two names: C:\ on Windows as the program always did;
// elsewhere the folder above the per-user data folder, so that the file is never the roster
// that a per-user data folder reads.
QString rosterFallbackFile();

} // namespace yd
