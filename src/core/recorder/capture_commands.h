#pragma once

#include "core/recorder/capture_device.h"

#include <QString>

#include <optional>

namespace yd {

inline constexpr qint32 kDefaultCaptureRate = 110025;
inline constexpr qint16 kDefaultCaptureChannels = 1;
inline constexpr qint16 kDefaultCaptureResolution = 16;

// The format the device is asked for: frame alignment from bits × channels (16-bit product,
// divided by 8 and rounded half to even) and bytes per second (32-bit). Nothing when either
// product leaves its range.
std::optional<WaveFormat> captureFormat(qint32 rate, qint16 channels, qint16 resolution);

// The capture layer: one recording element driven through a fixed sequence of device commands
// per operation. Device refusals are not looked at; the recorder window follows the device
// only through GetCapturePosition. The fields live as long as the program, so the format and
// any pending rename survive the recorder window being closed and loaded again.
class Mdl_Sub
{
public:
    explicit Mdl_Sub(CaptureDevice& device) : m_device(device) {}

    qint32 CaptureRate = kDefaultCaptureRate;
    qint16 CaptureChannels = kDefaultCaptureChannels;
    qint16 CaptureResolution = kDefaultCaptureResolution;
    // A save that went to a stand-in path and still has to be moved to its target. Our device
    // writes any path directly, so SaveCapture never sets it; the rename step keeps its place
    // in the calling order for files left under a stand-in name.
    bool RenamePending = false;
    QString PendingShortPath;
    QString PendingLongPath;

    // Ends with a new, empty recording open; an earlier unsaved take is gone.
    void OpenCapture();
    // Rewinds and asks the device for the format of the three format fields. False, with
    // nothing sent, when the format computation overflows.
    bool SetCaptureFormat();
    void StartRecord();
    void StopCapture();
    void CloseCapture();
    qint32 GetCapturePosition();
    void PlayCaptureFrom(qint32 position);
    // Leaves the take as a wave file at path. The device replaces an earlier file only once the
    // new one is complete, so the old take is not deleted up front, and a save that fails (a
    // full disk, a read-only folder) keeps it whole and says why.
    WriteResult SaveCapture(const QString& path);
    void CompletePendingRename();

    static bool FileExists(const QString& path);
    // Our paths need no short form: any path, spaces and Chinese names included, is its own.
    static QString GetShortName(const QString& path);
    static bool HasSpace(const QString& path);

    CaptureDevice& device() { return m_device; }

private:
    CaptureDevice& m_device;
};

} // namespace yd
