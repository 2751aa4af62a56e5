#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace yd {

// Data files are small; anything past this is not read, so a huge or hostile file cannot stall
// the window.
inline constexpr qint64 kMaxDataFileBytes = 1 << 20;

// Reads a GBK text file whole (up to kMaxDataFileBytes); nothing when it cannot be opened.
std::optional<QString> readGbkFile(const QString& path);

// Replaces the file's content in one step: the new bytes are written beside it and swapped in
// only once complete, so a crash or a full disk leaves the old file or the new one, never a
// torn one. False when nothing was replaced.
bool writeFileAtomically(const QString& path, const QByteArray& bytes);

// Hands over the next piece of a file's content: fills up to `size` bytes of `buffer` and returns
// how many it filled, 0 at the end, or -1 when the content cannot be had.
using ChunkSource = std::function<qint64(char* buffer, qint64 size)>;
inline constexpr qint64 kStreamChunkBytes = 64 * 1024;

// writeFileAtomically for content too large to hold in memory (recordings, archives): taken in
// pieces of kStreamChunkBytes. Nothing is replaced when the source reports -1.
bool writeStreamAtomically(const QString& path, const ChunkSource& source);

// Encodes text as GBK and replaces the file atomically; false (and nothing written) when the
// text holds a character that GBK cannot encode or the write fails.
bool writeGbkFile(const QString& path, const QString& text);

} // namespace yd
