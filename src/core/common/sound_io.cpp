#include "core/common/sound_io.h"

#include <QIODevice>

#include <cstdio>

namespace yd {

namespace {

QIODevice& fileOf(void* user)
{
    return *static_cast<QIODevice*>(user);
}

sf_count_t fileLength(void* user)
{
    return fileOf(user).size();
}

sf_count_t fileSeek(sf_count_t offset, int whence, void* user)
{
    QIODevice& file = fileOf(user);
    qint64 target = offset;
    if (whence == SEEK_CUR)
        target += file.pos();
    else if (whence == SEEK_END)
        target += file.size();
    if (target < 0 || !file.seek(target))
        return -1;
    return file.pos();
}

sf_count_t fileRead(void* buffer, sf_count_t count, void* user)
{
    const qint64 n = fileOf(user).read(static_cast<char*>(buffer), count);
    return n < 0 ? 0 : n;
}

sf_count_t fileWrite(const void* data, sf_count_t count, void* user)
{
    const qint64 n = fileOf(user).write(static_cast<const char*>(data), count);
    return n < 0 ? 0 : n;
}

sf_count_t fileTell(void* user)
{
    return fileOf(user).pos();
}

} // namespace

SF_VIRTUAL_IO& soundIo()
{
    static SF_VIRTUAL_IO io{fileLength, fileSeek, fileRead, fileWrite, fileTell};
    return io;
}

} // namespace yd
