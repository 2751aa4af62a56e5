#pragma once

// What the layout, validation and import commands share: the files of an application folder as
// the data tool writes and checks them.

#include "app_layout.h"

#include "core/common/app_folder.h"
#include "core/common/write_result.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <optional>

namespace yd::data {

// The primer's volume a command's number (1 上卷, 2 下卷) names.
inline Volume primerVolume(int book)
{
    return book == 2 ? Volume::Lower : Volume::Upper;
}

// Remembers which volumes hold a school's imported text, with the hash of the file as
// imported, so that laying the folder out again does not put the project's text back.
const QString kImportMarks = AppFolder::importMarksName();
const QString kRoster = AppFolder::rosterName();
const QString kDailyFile = AppFolder::dailyName();
// Any day before the first start will do: the program then opens its page once that day.
const QString kEarlierDate = QStringLiteral("01-01-2000");
constexpr int kLineGroups = 10;
constexpr int kSubGroups = 6;
constexpr qint64 kWaitingStatus = 2;

enum class Put
{
    Written,
    Kept,
    Failed,
};

// Files children or teachers may have changed are only made when missing; the ones the
// project owns are brought up to date.
enum class When
{
    Missing,
    Different,
};

QString volumeRelative(int book);
// A relative name as the tool shows it: "txt\\d.txt".
QString shown(const QString& relative);
QByteArray fileHash(const QByteArray& bytes);
std::optional<QByteArray> readBytes(const QString& path);
QMap<int, QByteArray> readImportMarks(const AppFolder& appFolder);
WriteResult writeImportMarks(const AppFolder& appFolder, const QMap<int, QByteArray>& marks);
QString statusRelative(int book, const QString& player, int group);
QString avatarRelative(const QString& player);
QStringList folders();
bool makeFolders(const AppFolder& appFolder, QTextStream& err);
// Why a write failed, as the system put it, for the line that reports it.
QString reason(const WriteResult& written);
// Writes a file when `when` says so; Failed comes with the reason in `why`.
Put putFile(const QString& path, const QByteArray& bytes, When when, QString& why);
QString describe(Put put, const QString& why);
QByteArray statusFileBytes();
QByteArray rosterBytes();
// Brings one volume file in line with the project's text, unless it holds a school's import.
// `installed` receives the text the program will now show.
bool installVolume(const AppFolder& appFolder, int book, const VolumeText& source,
                   VolumeText& installed, bool& imported, QMap<int, QByteArray>& marks,
                   QTextStream& out, QTextStream& err);
bool reportNarration(const NarrationReport& report, Console console);
bool printProblems(const QStringList& problems, QTextStream& err);
// A narration file counts when its first samples decode.
bool decodesAsAudio(const QString& path);
void checkStatusFile(const AppFolder& appFolder, const QString& relative, QStringList& problems);
// The companion as the tool writes it: UTF-8, one field per line.
QByteArray companionBytes(const PinyinText& pinyin);
QString verseLines(const VolumeText& verse);
// The installed pinyin of a volume, checked against the installed text.
CompanionCheck installedCompanion(const AppFolder& appFolder, int book, const VolumeText& verse);

} // namespace yd::data
