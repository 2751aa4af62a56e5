#pragma once

#include "companion.h"
#include "narration.h"
#include "verse_check.h"

#include "core/common/app_folder.h"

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

// The pinyin the narration of a volume speaks, as installed: mp3\<book>\pinyin.txt.
QString installedCompanionRelative(int book);

// Reads the pinyin companion beside a verse file and checks it against the verse. When there
// is none, the converter makes one from its first choices; it is written beside the verse with
// the converter's output, and the console says that its readings still want a review. When
// there is none and the converter cannot run, that is a problem: narration is never made from
// a guess.
CompanionCheck loadCompanion(const QString& versePath, const VolumeText& verse,
                             PinyinConverter& converter, Console console);

// Makes the companion of a verse file with the converter when it has none (`yd-data pinyin`).
int makeCompanion(const QString& versePath, PinyinConverter& converter, Console console);

// Lays out the application folder from the sources: refuses, changing nothing, when either
// volume or its pinyin has a problem. Volume files, pinyin and pages follow the sources; the
// children's status files, a teacher's recordings and everything else a school may have
// changed are only made when missing.
int layoutApp(const AppFolder& appFolder, const QString& sourceFolder, Synthesizer& synthesizer,
              PinyinConverter& converter, int parallel, Console console);

// Checks the sources (a folder holding verse/上卷.txt and verse/下卷.txt, or one file; book 1 or
// 2 names that file's volume in messages, 0 takes its file name) and their pinyin companions,
// and lists every reading that differs from the converter's first choice.
int validateSource(const QString& sourceFolderOrFile, int book, Console console);

// Checks an application folder or a per-user data folder: volume files and their pinyin, status
// files, roster, daily-launch file, pictures, pages, the recording folders, that every narration
// file decodes and that the speech engine keeps to Mandarin in every narration text. The
// narration and its pinyin are looked for where the folder plays them from.
int validateApp(const AppFolder& folder, Synthesizer& synthesizer, int parallel, Console console);

// Replaces one volume of an installed folder with a school's own text and its pinyin (made by
// the converter when missing) and remakes the narration that changed. Nothing changes when the
// text or the pinyin is refused.
int importVolume(const AppFolder& appFolder, int book, const QString& file,
                 Synthesizer& synthesizer, PinyinConverter& converter, int parallel,
                 Console console);

} // namespace yd::data
