#include "core/common/text_file.h"

#include "core/common/codec.h"
#include "core/common/platform_files.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace yd {

namespace {

WriteError failureOf(const QFileDevice& file)
{
    const QString message =
        file.error() == QFileDevice::NoError ? QStringLiteral("short write") : file.errorString();
    return {fileErrorKind(file.error(), message), message};
}

} // namespace

bool isRegularFile(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

std::optional<QString> readGbkFile(const QString& path)
{
    if (!isRegularFile(path))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Sized to the file: a fixed 1 MiB buffer per read would cost more than the small files do.
    const qint64 size = file.size();
    const QByteArray bytes =
        file.read(size > 0 && size < kMaxDataFileBytes ? size + 1 : kMaxDataFileBytes);
    // A roster or text saved by a newer editor is UTF-8; read as GBK it would show as garbage.
    return decodeText(bytes);
}

WriteResult writeStreamAtomically(const QString& path, const ChunkSource& source)
{
    const QFileInfo existing(path);
    if (existing.exists() && !existing.isWritable())
        return WriteError{WriteError::Kind::Permission,
                          QStringLiteral("%1 is read-only").arg(existing.filePath())};

    QSaveFile file(path);
    // Unbuffered, so every write reaches the system at once and a short one is seen here. A
    // buffered QSaveFile writes in the flush at commit(), and a flush that fails there still
    // renames the truncated file into place and reports success.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failureOf(file);
    std::vector<char> buffer(kStreamChunkBytes);
    for (;;) {
        const qint64 filled = source(buffer.data(), kStreamChunkBytes);
        if (filled < 0 || filled > kStreamChunkBytes) {
            file.cancelWriting();
            return WriteError{WriteError::Kind::Other,
                              QStringLiteral("the content to write could not be read")};
        }
        if (filled == 0)
            break;
        qint64 done = 0;
        while (done < filled) {
            // A write cut short by a full disk or a size limit returns what fitted; the next
            // one then fails and says why.
            const qint64 n = file.write(buffer.data() + done, filled - done);
            if (n <= 0)
                break;
            done += n;
        }
        if (done != filled || file.error() != QFileDevice::NoError) {
            const WriteError error = failureOf(file);
            file.cancelWriting();
            return error;
        }
    }
    if (std::optional<WriteError> error = syncToDisk(file)) {
        file.cancelWriting();
        return *error;
    }
    if (!file.commit())
        return failureOf(file);
    return {};
}

WriteResult writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    qint64 offset = 0;
    return writeStreamAtomically(path, [&bytes, &offset](char* buffer, qint64 size) {
        const qint64 n = qMin(size, bytes.size() - offset);
        std::memcpy(buffer, bytes.constData() + offset, size_t(n));
        offset += n;
        return n;
    });
}

WriteResult writeFilesAtomically(const QList<FileContent>& files)
{
    std::vector<std::unique_ptr<QSaveFile>> pending;
    for (const FileContent& content : files) {
        const QFileInfo existing(content.path);
        if (existing.exists() && !existing.isWritable())
            return WriteError{WriteError::Kind::Permission,
                              QStringLiteral("%1 is read-only").arg(existing.filePath())};
        auto file = std::make_unique<QSaveFile>(content.path);
        if (!file->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return failureOf(*file);
        qint64 done = 0;
        while (done < content.bytes.size()) {
            const qint64 n = file->write(content.bytes.constData() + done,
                                         std::min(kStreamChunkBytes, content.bytes.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        if (done != content.bytes.size() || file->error() != QFileDevice::NoError)
            return failureOf(*file);
        if (std::optional<WriteError> error = syncToDisk(*file))
            return *error;
        pending.push_back(std::move(file));
    }
    // Each QSaveFile not committed removes its new copy as it goes.
    for (std::unique_ptr<QSaveFile>& file : pending) {
        if (!file->commit())
            return failureOf(*file);
    }
    return {};
}

WriteResult writeGbkFile(const QString& path, const QString& text)
{
    const std::optional<QByteArray> bytes = encodeGbk(text);
    if (!bytes)
        return WriteError{WriteError::Kind::Other,
                          QStringLiteral("the text holds a character GBK cannot encode")};
    return writeFileAtomically(path, *bytes);
}

WriteResult updateGbkFile(const QString& path, const QString& text)
{
    const std::optional<QByteArray> bytes = encodeGbk(text);
    if (!bytes)
        return WriteError{WriteError::Kind::Other,
                          QStringLiteral("the text holds a character GBK cannot encode")};
    if (isRegularFile(path)) {
        QFile file(path);
        // One byte more than expected, so that a longer file is seen to differ.
        if (file.open(QIODevice::ReadOnly) && file.read(bytes->size() + 1) == *bytes)
            return {};
    }
    return writeFileAtomically(path, *bytes);
}

} // namespace yd
