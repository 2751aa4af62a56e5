#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace yd {

// Why a file could not be written. The kind decides what the child is told; the message is the
// system's own words, for the data tool and the log.
struct WriteError
{
    enum class Kind
    {
        DiskFull,   // no space left, a quota or a file-size limit reached
        Permission, // a read-only file, folder or disk
        Other,
    };

    Kind kind = Kind::Other;
    QString message;
};

// The outcome of a write: success, or the reason nothing was changed. It tests true on success,
// so a caller that only needs yes or no reads as it did when writes answered with a bool.
class WriteResult
{
public:
    WriteResult() = default;
    WriteResult(WriteError error) : m_error(std::move(error)) {}

    bool ok() const { return !m_error.has_value(); }
    operator bool() const { return ok(); }
    // Only on failure.
    const WriteError& error() const { return *m_error; }

private:
    std::optional<WriteError> m_error;
};

// The system's reason after a failed write, as " (reason)" for a line of the data tool's
// report; empty after success.
QString failureReason(const WriteResult& written);

// What a window shows when a save failed: "磁盘已满，未能保存。", "没有写入权限，未能保存。" or,
// for any other reason, "未能保存。".
QString saveFailureNotice(const WriteError& error);

// Shown when no sound device can be opened or the one in use went away.
QString noSoundDeviceNotice();

} // namespace yd
