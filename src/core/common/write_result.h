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
        Busy,       // another process held the file for too long
        Refused,    // nothing was tried: a name that cannot be a file name, a value out of range
        NotFound,   // nothing to write from (no such player)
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

    WriteResult(WriteError::Kind kind, QString message)
        : m_error(WriteError{kind, std::move(message)})
    {}

    bool ok() const { return !m_error.has_value(); }
    operator bool() const { return ok(); }
    // Only on failure.
    const WriteError& error() const { return *m_error; }
    // Whether it failed for this reason.
    bool failedWith(WriteError::Kind kind) const { return m_error && m_error->kind == kind; }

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
