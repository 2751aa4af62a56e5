#pragma once

#include <QObject>
#include <QString>

#include <optional>
#include <span>
#include <vector>

#include <QBuffer>

#include <memory>

class QAudioSink;
class QAudioSource;
class QIODevice;

namespace yd::test {

enum class SoundFileKind
{
    Wav16,
    WavFloat,
    Mp3,
};

// Writes a sine tone with no fade in or out, so where it begins and ends can be found in a
// recording. Any path Qt can open, Chinese names included.
// The first channel of a sound file as the program decodes it; empty when it cannot be read.
std::vector<float> firstChannelOf(const QString& path, int* sampleRate);

bool writeTone(const QString& path, double frequencyHz, double seconds, int sampleRate,
               int channels, SoundFileKind kind, double amplitude = 0.5);

// Amplitude of the frequency's component in the samples: a sine of amplitude A gives about A.
double toneAmplitude(std::span<const float> samples, double frequencyHz, int sampleRate);

// The frequency between lowHz and highHz at which the samples are loudest (a Hann-windowed
// scan), to within a twentieth of a hertz: for telling which pitch a sound has.
double dominantFrequency(std::span<const float> samples, int sampleRate, double lowHz,
                         double highHz);

struct ToneSpan
{
    double startSeconds = 0;
    double endSeconds = 0;
};

// From the first to the last 10 ms window in which the tone reaches minAmplitude, counting only
// stretches of at least 30 ms: a click (an underrun on a busy machine) has energy at every
// frequency for one window, and is not a tone being heard. Nothing if it is never heard.
std::optional<ToneSpan> findTone(std::span<const float> samples, int sampleRate, double frequencyHz,
                                 double minAmplitude = 0.1);

// True when a stream to the default output can be opened now: the sound server is there and
// Qt is connected to it.
bool soundOutputOpens();

// Waits until the default input delivers sound: a freshly started server gives a new source
// nothing for up to a couple of seconds. False if nothing came within the time.
bool captureDelivers(int timeoutMs = 10000);

// Records what the test server's null sink plays, through its monitor (or the source that
// remaps it), as mono float samples at kRate.
class MonitorRecorder : public QObject
{
    Q_OBJECT

public:
    static constexpr int kRate = 48000;

    MonitorRecorder();
    ~MonitorRecorder() override;

    // True once captured data is flowing.
    bool start(int timeoutMs = 5000);
    void stop();

    QString deviceId() const { return m_deviceId; }
    const std::vector<float>& samples() const { return m_samples; }
    qint64 sampleCount() const { return static_cast<qint64>(m_samples.size()); }
    // When (std::chrono::steady_clock, ns) the block holding this sample came in; -1 if it has not.
    qint64 arrivalNs(qint64 sample) const;

private:
    void readAvailable();

    QString m_deviceId;
    QAudioSource* m_source = nullptr;
    QIODevice* m_io = nullptr;
    std::vector<float> m_samples;
    struct Block
    {
        qint64 firstSample;
        qint64 arrivalNs;
    };
    std::vector<Block> m_blocks;
};

// Plays a sine on the default output (the test server's null sink, whose monitor the default
// source records) until destroyed or the tone ends: a stand-in for a child at the microphone.
class TonePlayer
{
public:
    static constexpr int kRate = 48000;

    TonePlayer(double frequencyHz, double seconds, double amplitude = 0.37);
    ~TonePlayer();

private:
    QByteArray m_bytes;
    QBuffer m_buffer;
    std::unique_ptr<QAudioSink> m_sink;
};

} // namespace yd::test
