#include "common/text_file.h"

#include "common/codec.h"

#include <QFile>
#include <QSaveFile>

#include <vector>

namespace yd {

std::optional<QString> readGbkFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Sized to the file: a fixed 1 MiB buffer per read would cost more than the small files do.
    const qint64 size = file.size();
    const QByteArray bytes =
        file.read(size > 0 && size < kMaxDataFileBytes ? size + 1 : kMaxDataFileBytes);
    // Editors on newer systems save UTF-8 with a byte-order mark; honour it rather than turn a
    // teacher's roster into mojibake.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    return decodeGbk(bytes);
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool writeStreamAtomically(const QString& path, const ChunkSource& source)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    std::vector<char> buffer(kStreamChunkBytes);
    for (;;) {
        const qint64 filled = source(buffer.data(), kStreamChunkBytes);
        if (filled < 0 || filled > kStreamChunkBytes) {
            file.cancelWriting();
            return false;
        }
        if (filled == 0)
            break;
        if (file.write(buffer.data(), filled) != filled) {
            file.cancelWriting();
            return false;
        }
    }
    return file.commit();
}

bool writeGbkFile(const QString& path, const QString& text)
{
    const std::optional<QByteArray> bytes = encodeGbk(text);
    if (!bytes)
        return false;
    return writeFileAtomically(path, *bytes);
}

} // namespace yd
