#pragma once

#include "core/common/write_result.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <utility>

namespace yd {

// The five numbers that describe an uncompressed PCM recording, as the capture layer asks the
// device for them. The device decides whether it can record in that format.
struct WaveFormat
{
    qint32 alignment = 0; // bytes per frame
    qint32 bitsPerSample = 0;
    qint32 samplesPerSec = 0;
    qint32 channels = 0;
    qint32 bytesPerSec = 0;

    friend bool operator==(const WaveFormat&, const WaveFormat&) = default;
};

// One wave-audio recording element: the commands the capture layer sends, one method each.
// Every command may be refused; a refused command changes nothing and reports nothing, which
// is how a machine without a microphone or speakers behaves. record() and playFrom() return at
// once and the device works in the background until stop().
class CaptureDevice
{
public:
    virtual ~CaptureDevice() = default;

    // Closes every recording element the program has open; an unsaved take is lost.
    virtual void closeAll() = 0;
    // Opens a new, empty recording element.
    virtual void openNew() = 0;
    virtual void seekToStart() = 0;
    virtual void setFormat(const WaveFormat& format) = 0;
    virtual void record() = 0;
    // Ends recording or playback; the take is kept.
    virtual void stop() = 0;
    virtual void close() = 0;
    // The current position in milliseconds: the take's length after a recording stops; 0 when
    // nothing was recorded or the element is not open.
    virtual qint32 positionMs() = 0;
    // Plays the take from the given millisecond position to its end.
    virtual void playFrom(qint32 positionMs) = 0;
    // Writes the take as a wave file. On failure an earlier file at path keeps every byte and
    // the result says why.
    virtual WriteResult save(const QString& path) = 0;

    // Called when a command finds no sound device, or when the device goes away during a take,
    // which then ends and keeps what was captured. The recorder tells the user.
    void setUnavailableHandler(std::function<void()> handler)
    {
        m_unavailable = std::move(handler);
    }

protected:
    void reportUnavailable() const
    {
        if (m_unavailable)
            m_unavailable();
    }

private:
    std::function<void()> m_unavailable;
};

} // namespace yd
