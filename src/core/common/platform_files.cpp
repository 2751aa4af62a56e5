#include "core/common/platform_files.h"

#include <cerrno>
#include <initializer_list>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace yd {

namespace {

#ifdef Q_OS_WIN
// Qt words Windows failures with the system's message for the error code.
const std::initializer_list<int> kDiskFullCodes = {ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL,
                                                   ERROR_FILE_TOO_LARGE};
const std::initializer_list<int> kPermissionCodes = {ERROR_ACCESS_DENIED, ERROR_WRITE_PROTECT,
                                                     ERROR_SHARING_VIOLATION};
#else
const std::initializer_list<int> kDiskFullCodes = {
    ENOSPC,
    EFBIG,
#ifdef EDQUOT
    EDQUOT,
#endif
};
const std::initializer_list<int> kPermissionCodes = {EACCES, EPERM, EROFS};
#endif

bool isOneOf(const QString& message, std::initializer_list<int> codes)
{
    for (int code : codes) {
        if (message == qt_error_string(code))
            return true;
    }
    return false;
}

#ifndef Q_OS_WIN
WriteError::Kind kindOfErrno(int code)
{
    for (int c : kDiskFullCodes) {
        if (c == code)
            return WriteError::Kind::DiskFull;
    }
    for (int c : kPermissionCodes) {
        if (c == code)
            return WriteError::Kind::Permission;
    }
    return WriteError::Kind::Other;
}
#endif

} // namespace

WriteError::Kind fileErrorKind(QFileDevice::FileError error, const QString& message)
{
    if (isOneOf(message, kDiskFullCodes))
        return WriteError::Kind::DiskFull;
    if (isOneOf(message, kPermissionCodes) || error == QFileDevice::PermissionsError)
        return WriteError::Kind::Permission;
    return WriteError::Kind::Other;
}

int noSuchFileError()
{
    return ENOENT;
}

std::optional<WriteError> syncToDisk(QFileDevice& file)
{
    const int fd = file.handle();
    // Without a descriptor the file was opened natively (Windows); QSaveFile flushes it to disk
    // itself before the rename.
    if (fd < 0)
        return std::nullopt;
#ifdef Q_OS_WIN
    if (_commit(fd) == 0)
        return std::nullopt;
    // The C runtime's errno, not a Windows error code.
    return WriteError{errno == ENOSPC ? WriteError::Kind::DiskFull : WriteError::Kind::Other,
                      QStringLiteral("the file could not be flushed to disk")};
#else
    int result = 0;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    if (result == 0)
        return std::nullopt;
    const int code = errno;
    // Some file systems (pipes, some network shares) cannot sync; that loses nothing.
    if (code == EINVAL || code == EROFS)
        return std::nullopt;
    return WriteError{kindOfErrno(code), qt_error_string(code)};
#endif
}

} // namespace yd
