#include "core/common/write_result.h"

namespace yd {

QString failureReason(const WriteResult& written)
{
    if (written)
        return {};
    return u" (" + written.error().message + u')';
}

QString saveFailureNotice(const WriteError& error)
{
    switch (error.kind) {
    case WriteError::Kind::DiskFull:
        return QStringLiteral("磁盘已满，未能保存。");
    case WriteError::Kind::Permission:
        return QStringLiteral("没有写入权限，未能保存。");
    case WriteError::Kind::Busy:
    case WriteError::Kind::Refused:
    case WriteError::Kind::NotFound:
    case WriteError::Kind::Other:
        break;
    }
    return QStringLiteral("未能保存。");
}

QString noSoundDeviceNotice()
{
    return QStringLiteral("没有可用的声音设备");
}

} // namespace yd
