#include "core/recorder/wave_file.h"

#include "core/common/sound_io.h"
#include "core/common/text_file.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>

#include <sndfile.h>

#include <cstring>
#include <vector>

namespace yd {

namespace {

int subtypeFor(qint32 bitsPerSample)
{
    switch (bitsPerSample) {
    case 8:
        return SF_FORMAT_PCM_U8;
    case 16:
        return SF_FORMAT_PCM_16;
    case 32:
        return SF_FORMAT_PCM_32;
    default:
        return 0;
    }
}

template <typename Sample>
bool writeSamples(SNDFILE* sf, const QByteArray& pcm, sf_count_t sampleCount,
                  sf_count_t (*write)(SNDFILE*, const Sample*, sf_count_t))
{
    // The audio buffer carries no alignment promise for wider samples; copy before handing it on.
    std::vector<Sample> samples(static_cast<size_t>(sampleCount));
    if (sampleCount > 0)
        std::memcpy(samples.data(), pcm.constData(),
                    static_cast<size_t>(sampleCount) * sizeof(Sample));
    return write(sf, samples.data(), sampleCount) == sampleCount;
}

} // namespace

bool isStorableWaveFormat(const WaveFormat& format)
{
    if (subtypeFor(format.bitsPerSample) == 0)
        return false;
    if (format.channels < 1 || format.channels > 32 || format.samplesPerSec < 1)
        return false;
    if (format.alignment != format.bitsPerSample / 8 * format.channels)
        return false;
    return qint64(format.bytesPerSec) == qint64(format.alignment) * format.samplesPerSec;
}

std::optional<QByteArray> encodeWave(const WaveFormat& format, const QByteArray& pcm)
{
    if (!isStorableWaveFormat(format))
        return std::nullopt;

    SF_INFO info{};
    info.samplerate = format.samplesPerSec;
    info.channels = format.channels;
    info.format = SF_FORMAT_WAV | subtypeFor(format.bitsPerSample);
    if (!sf_format_check(&info))
        return std::nullopt;

    // libsndfile writes the header last, seeking back to the start; in memory it can.
    QBuffer file;
    file.open(QIODevice::ReadWrite);
    SNDFILE* sf = sf_open_virtual(&soundIo(), SFM_WRITE, &info, soundIoUser(file));
    if (!sf)
        return std::nullopt;

    const sf_count_t frames = pcm.size() / format.alignment;
    const sf_count_t samples = frames * format.channels;
    bool ok = true;
    switch (format.bitsPerSample) {
    case 8:
        // Unsigned 8-bit is stored byte for byte.
        ok = frames == 0 || sf_write_raw(sf, pcm.constData(), frames * format.alignment) ==
                                frames * format.alignment;
        break;
    case 16:
        ok = writeSamples<short>(sf, pcm, samples, sf_write_short);
        break;
    case 32:
        ok = writeSamples<int>(sf, pcm, samples, sf_write_int);
        break;
    }
    if (sf_close(sf) != 0 || !ok)
        return std::nullopt;
    return file.data();
}

WriteResult writeWaveFile(const QString& path, const WaveFormat& format, const QByteArray& pcm)
{
    const std::optional<QByteArray> bytes = encodeWave(format, pcm);
    if (!bytes)
        return WriteError{WriteError::Kind::Other, QStringLiteral("the take cannot be encoded")};
    // The wav tree under the application folder may lack a player's or a group's folder; a
    // take must not be lost for that.
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (!QDir().mkpath(folder.filePath())) {
        // The nearest folder that exists tells whether it was a matter of permission.
        QFileInfo existing = folder;
        while (!existing.exists() && !existing.isRoot() && existing.filePath() != existing.path())
            existing = QFileInfo(existing.path());
        const bool readOnly = existing.exists() && !existing.isWritable();
        return WriteError{readOnly ? WriteError::Kind::Permission : WriteError::Kind::Other,
                          QStringLiteral("cannot create the folder %1").arg(folder.filePath())};
    }
    return writeFileAtomically(path, *bytes);
}

} // namespace yd
