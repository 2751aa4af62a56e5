#pragma once

#include "core/common/write_result.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace yd {

// Data files are small; anything past this is not read, so a huge or hostile file cannot stall
// the window.
inline constexpr qint64 kMaxDataFileBytes = 1 << 20;

// True for a regular file (or a link to one). Asked of the file system without opening the
// file, so a pipe or device put in a data file's place cannot block the program.
bool isRegularFile(const QString& path);

// Reads a data file whole (up to kMaxDataFileBytes): GBK, or UTF-8 as an editor saved it
// (decodeText); nothing when it is not a regular file or cannot be opened.
std::optional<QString> readGbkFile(const QString& path);

// Replaces the file's content in one step: the new bytes are written beside it, forced onto the
// disk and swapped in only once complete, so a crash, a full disk or a file-size limit leaves
// the old file or the new one, never a torn or empty one. On failure nothing was replaced and
// the result says why.
WriteResult writeFileAtomically(const QString& path, const QByteArray& bytes);

// Hands over the next piece of a file's content: fills up to `size` bytes of `buffer` and returns
// how many it filled, 0 at the end, or -1 when the content cannot be had.
using ChunkSource = std::function<qint64(char* buffer, qint64 size)>;
inline constexpr qint64 kStreamChunkBytes = 64 * 1024;

// writeFileAtomically for content too large to hold in memory (recordings, archives): taken in
// pieces of kStreamChunkBytes. Nothing is replaced when the source reports -1.
WriteResult writeStreamAtomically(const QString& path, const ChunkSource& source);

struct FileContent
{
    QString path;
    QByteArray bytes;
};

// Several files that belong together (a recording and its lossless original): every one is
// written beside its old file and forced onto the disk before any of them replaces its old one,
// so that a full disk or a read-only folder while writing any of them changes none. Only a
// crash between the final renames, a moment long, could leave some replaced and some not.
WriteResult writeFilesAtomically(const QList<FileContent>& files);

// Encodes text as GBK and replaces the file atomically; fails (and writes nothing) when the
// text holds a character that GBK cannot encode or the write fails.
WriteResult writeGbkFile(const QString& path, const QString& text);

// writeGbkFile for a file that is mostly written with what it already holds: a regular file
// whose bytes are already these is left as it is, and that counts as written. Every write
// forces the disk, which on a school's spinning disk costs tens of milliseconds.
WriteResult updateGbkFile(const QString& path, const QString& text);

} // namespace yd
