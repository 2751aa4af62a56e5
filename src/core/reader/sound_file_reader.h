#pragma once

#include <QFile>
#include <QString>

#include <vector>

struct sf_private_tag;

namespace yd {

// Decodes one sound file (wav, mp3 and whatever else the sound-file library reads) to
// interleaved float frames in -1..1. The file is read through QFile so that any path Qt can
// open, Chinese names included, works on every platform. Only regular files are opened, and
// only when their header describes sound that can be played.
class SoundFileReader
{
public:
    static constexpr int kMinSampleRate = 4000;
    static constexpr int kMaxSampleRate = 384000;
    static constexpr int kMinChannels = 1;
    static constexpr int kMaxChannels = 8;
    static constexpr qint64 kMaxSeconds = 24 * 60 * 60;

    explicit SoundFileReader(const QString& path);
    ~SoundFileReader();
    SoundFileReader(const SoundFileReader&) = delete;
    SoundFileReader& operator=(const SoundFileReader&) = delete;

    // False for a missing, unreadable, undecodable or unplayable file; nothing else then works.
    bool isOpen() const { return m_sound != nullptr; }
    int sampleRate() const { return m_sampleRate; }
    int channels() const { return m_channels; }
    qint64 frames() const { return m_frames; } // as the file states it; 0 when it does not
    qint64 durationMs() const;

    // Replaces out with up to maxFrames frames; returns how many were read, 0 at the end (or when
    // the rest of the file cannot be decoded, which ends it the same way).
    qsizetype read(std::vector<float>& out, qsizetype maxFrames);

private:
    QFile m_file;
    sf_private_tag* m_sound = nullptr;
    int m_sampleRate = 0;
    int m_channels = 0;
    qint64 m_frames = 0;
};

} // namespace yd
