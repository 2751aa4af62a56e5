#include "core/recorder/capture_commands.h"

#include <QFile>
#include <QFileInfo>

#include <limits>

namespace yd {

std::optional<WaveFormat> captureFormat(qint32 rate, qint16 channels, qint16 resolution)
{
    const qint32 product = qint32(resolution) * qint32(channels);
    if (product < std::numeric_limits<qint16>::min() ||
        product > std::numeric_limits<qint16>::max())
        return std::nullopt;
    // product / 8 to the nearest whole number, a half going to the even neighbour.
    qint32 alignment = product / 8;
    const qint32 twiceRemainder = 2 * (product % 8);
    if (twiceRemainder > 8 || (twiceRemainder == 8 && alignment % 2 != 0))
        ++alignment;
    else if (twiceRemainder < -8 || (twiceRemainder == -8 && alignment % 2 != 0))
        --alignment;
    const qint64 bytesPerSec = qint64(alignment) * rate;
    if (bytesPerSec < std::numeric_limits<qint32>::min() ||
        bytesPerSec > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return WaveFormat{alignment, resolution, rate, channels, qint32(bytesPerSec)};
}

void Mdl_Sub::OpenCapture()
{
    m_device.closeAll();
    m_device.openNew();
}

bool Mdl_Sub::SetCaptureFormat()
{
    const std::optional<WaveFormat> format =
        captureFormat(CaptureRate, CaptureChannels, CaptureResolution);
    if (!format)
        return false;
    m_device.seekToStart();
    m_device.setFormat(*format);
    return true;
}

void Mdl_Sub::StartRecord()
{
    m_device.record();
}

void Mdl_Sub::StopCapture()
{
    m_device.stop();
}

void Mdl_Sub::CloseCapture()
{
    m_device.close();
}

qint32 Mdl_Sub::GetCapturePosition()
{
    return m_device.positionMs();
}

void Mdl_Sub::PlayCaptureFrom(qint32 position)
{
    m_device.playFrom(position);
}

WriteResult Mdl_Sub::SaveCapture(const QString& path)
{
    return m_device.save(path);
}

void Mdl_Sub::CompletePendingRename()
{
    if (!RenamePending)
        return;
    // When both names denote the same file there is nothing to move, and the file must stay.
    const QFileInfo from(PendingShortPath);
    const QFileInfo to(PendingLongPath);
    const bool sameFile =
        from.absoluteFilePath() == to.absoluteFilePath() ||
        (from.exists() && to.exists() && from.canonicalFilePath() == to.canonicalFilePath());
    if (!sameFile && from.exists()) {
        // QFile::rename does not overwrite; drop the old target only once the source is there.
        QFile::remove(PendingLongPath);
        QFile::rename(PendingShortPath, PendingLongPath);
    }
    RenamePending = false;
    PendingShortPath.clear();
}

bool Mdl_Sub::FileExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

QString Mdl_Sub::GetShortName(const QString& path)
{
    return path;
}

bool Mdl_Sub::HasSpace(const QString& path)
{
    return path.contains(u' ');
}

} // namespace yd
