#pragma once

#include "core/common/write_result.h"
#include "core/recorder/capture_device.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace yd {

// The formats a recording can be stored in: 8-bit unsigned, 16- or 32-bit signed PCM, with a
// frame size and byte rate that agree with the sample size, channels and rate.
bool isStorableWaveFormat(const WaveFormat& format);

// A complete wave file holding the given PCM frames (native byte order, channels interleaved,
// as the audio input delivers them). A trailing partial frame is dropped. Nothing when the
// format cannot be stored.
std::optional<QByteArray> encodeWave(const WaveFormat& format, const QByteArray& pcm);

// Stores the frames as a wave file at path, creating the missing folders of the path. The old
// file is replaced only once the new one is completely on disk, so a failed or interrupted save
// keeps the child's earlier take. On failure nothing was replaced and the result says why.
WriteResult writeWaveFile(const QString& path, const WaveFormat& format, const QByteArray& pcm);

} // namespace yd
