#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace yd::data {

// One volume as the reader loads it: 45 pieces of 14 fields (number, heading, twelve lines).
using VolumeText = QList<QStringList>;

// "上卷" for volume 1, "下卷" for volume 2.
QString volumeName(int book);

// The verse lengths, punctuation included, of lines 1 to 12. The last pair may instead be
// 12 and 12.
inline constexpr int kLineLengths[12] = {8, 6, 6, 6, 8, 6, 6, 6, 8, 8, 13, 13};
inline constexpr int kShortLastPairLength = 12;

// What a check found: the text when every record is sound, otherwise one message per problem,
// each naming the volume, the piece and the line.
struct VolumeCheck
{
    VolumeText pieces;
    QStringList problems;
    bool ok() const { return problems.isEmpty(); }
};

// Checks a volume given one field per line (CR LF, LF or CR). Lines are checked for what the
// program's list-input reader would make of them, so a line that would split, vanish or shift
// later fields is refused rather than written.
VolumeCheck checkVolumeText(const QString& text, const QString& volume);

// Reads and decodes a source file (UTF-8 with or without a byte-order mark, or GBK, as
// decodeText tells; undecodable bytes turn into U+FFFD, which the check reports); nothing when it
// cannot be read or is larger than any volume could be (the message says which).
std::optional<QString> readSourceFile(const QString& path, QString* error);

// The volume file as the program reads it: GBK-ready text, one field per line, CR LF.
QString volumeFileText(const VolumeText& pieces);

} // namespace yd::data
