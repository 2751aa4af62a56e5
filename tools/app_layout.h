#pragma once

#include "narration.h"
#include "verse_check.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

namespace yd::data {

// What the tool's commands return to the shell.
enum ExitCode : int
{
    kExitOk = 0,
    kExitRefused = 1, // the input has problems; nothing was changed
    kExitUsage = 2,
    kExitFailed = 3, // a file could not be written or a narration could not be made
};

struct Console
{
    QTextStream& out;
    QTextStream& err;
};

// Both external programs run at once: the machines this runs on have few cores.
inline constexpr int kParallelJobs = 2;

// The two accounts an installation starts with.
QStringList defaultPlayers();

// The volume sources kept with the project: <source>/verse/上卷.txt and 下卷.txt.
QString sourceVolumePath(const QString& sourceFolder, int book);

// Reads (UTF-8 or GBK) and checks one volume text; a file that cannot be read is a problem.
VolumeCheck loadVolumeFile(const QString& path, const QString& volume);

// Lays out the application folder from the sources: refuses, changing nothing, when either
// volume has a problem. Volume files and pages follow the sources; the children's status
// files and everything else a school may have changed are only made when missing.
int layoutApp(const QString& appFolder, const QString& sourceFolder, Synthesizer& synthesizer,
              int parallel, Console console);

// Checks the sources (a folder holding verse/上卷.txt and verse/下卷.txt, or one file; book 1 or
// 2 names that file's volume in messages, 0 takes its file name).
int validateSource(const QString& sourceFolderOrFile, int book, Console console);

// Checks an installed application folder: volume files, status files, roster, daily-launch
// file, pictures, pages, the recording folders and that every narration file decodes.
int validateApp(const QString& appFolder, Console console);

// Replaces one volume of an installed folder with a school's own text and remakes the
// narration that changed. Nothing changes when the text is refused.
int importVolume(const QString& appFolder, int book, const QString& file, Synthesizer& synthesizer,
                 int parallel, Console console);

} // namespace yd::data
