#include "core/reader/audio_file_player.h"

#include "core/common/sound_streams.h"
#include "core/reader/audio_convert.h"
#include "core/reader/sound_file_reader.h"

#include <QAudio>
#include <QDebug>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <memory>

namespace yd {

namespace {

// How much sound the device holds ahead of what is heard. Stopping and replacing drop it at
// once (the stream is closed), and the first sound plays as soon as it is written, so it only
// decides how long the worker may be starved before the sound breaks up, and how late a
// volume change is heard. With every processor of a two-core machine busy the worker went
// 150 ms without running; the sound server grants less than asked when a stream of lower
// latency shares the sink (270 ms beside a 20 ms one). bench/soak holds it to account.
constexpr int kDeviceBufferMs = 500;
// The worker tops the device buffer up this often while playing, and never otherwise.
constexpr int kFeedIntervalMs = 10;
constexpr int kPositionIntervalMs = 250;
constexpr qsizetype kDecodeBlockFrames = 2048;
// What one decoded block may grow to on its way to the device, in output frames: a file at a
// low rate is read in smaller blocks, so no single step holds the worker or much memory.
constexpr qint64 kMaxBlockOutputFrames = 8192;
// How long the end of the program waits for the worker before leaving it behind.
constexpr unsigned long kShutdownWaitMs = 2000;
// If the device stops reporting progress, the end of the queue is still declared this long
// after the last sound should have been heard.
constexpr qint64 kEndGraceMs = 1000;
// A stream that takes no sound for this long while sound waits for it is taken for lost: a sound
// server that goes away does not always tell the streams it had.
constexpr qint64 kStallMs = 1500;

QAudioFormat formatFor(const SoundSystem& sound, const SoundEndpoint& device)
{
    QAudioFormat format;
    format.setSampleRate(48000);
    format.setChannelCount(2);
    format.setSampleFormat(QAudioFormat::Int16);
    if (device.present && !sound.isFormatSupported(device, format))
        format = sound.preferredFormat(device);
    return format;
}

float linearGain(int volume)
{
    return static_cast<float>(QAudio::convertVolume(std::clamp(volume, 0, 100) / 100.0,
                                                    QAudio::LogarithmicVolumeScale,
                                                    QAudio::LinearVolumeScale));
}

qint64 steadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// Lives on the player's worker thread and owns everything that touches files and the device.
// Every call arrives as a queued call from the player, in the order the player made them.
class AudioEngine : public QObject
{
    Q_OBJECT

public:
    explicit AudioEngine(SoundSystem& sound);
    ~AudioEngine() override;

    void start(quint64 generation, const QStringList& paths, const SoundEndpoint& device,
               double tempo);
    void stop(quint64 generation);
    void pause();
    void resume();
    void setGain(float gain);

signals:
    void stateReported(quint64 generation, yd::MediaPlayer::State state);
    void deviceUnavailable(quint64 generation);
    void itemReported(quint64 generation, int index, const QString& path, qint64 durationMs);
    void positionReported(quint64 generation, qint64 positionMs);
    void firstSampleWritten(qint64 steadyClockNs);

private:
    // Where an item begins in the stream of frames handed to the device.
    struct Boundary
    {
        qint64 startFrame = 0;
        int index = 0;
        QString path;
        qint64 durationMs = 0;
    };

    bool openSink(const SoundEndpoint& device);
    bool openNextItem();
    void produce(qint64 bytesWanted);
    void fill();
    void feed();
    qint64 playedFrames() const;
    void announce(qint64 played);
    void release();
    void dropSink();
    bool streamLost();
    void loseStream();
    void onSinkStateChanged();

    SoundSystem& m_sound;
    QAudioFormat m_format;
    int m_bytesPerFrame = 4;
    SoundEndpoint m_device;
    std::unique_ptr<SoundOutput> m_sink;
    QIODevice* m_io = nullptr;
    QTimer m_feedTimer{this}; // a child, so it moves to the worker thread with the engine
    float m_gain = linearGain(50);
    double m_tempo = 1.0;

    quint64 m_generation = 0;
    MediaPlayer::State m_state = MediaPlayer::State::Stopped;
    QStringList m_queue;
    int m_nextIndex = 0;
    std::unique_ptr<SoundFileReader> m_reader;
    std::unique_ptr<StreamConverter> m_converter;
    std::vector<float> m_decoded;
    QByteArray m_pending;       // converted sound the device has not taken yet
    qint64 m_bytesProduced = 0; // sound converted so far, silence padding excluded
    bool m_inputDone = false;
    bool m_firstWritten = false;
    std::deque<Boundary> m_boundaries; // items not announced yet
    qint64 m_currentStart = 0;
    QElapsedTimer m_sincePosition;
    QElapsedTimer m_sinceInputDone;
    qint64 m_lastPlayed = -1;
    QElapsedTimer m_sinceProgress;
    qint64 m_framesLeftAtInputDone = 0;
};

AudioEngine::AudioEngine(SoundSystem& sound) : m_sound(sound)
{
    m_feedTimer.setTimerType(Qt::PreciseTimer);
    m_feedTimer.setInterval(kFeedIntervalMs);
    connect(&m_feedTimer, &QTimer::timeout, this, &AudioEngine::feed);
}

AudioEngine::~AudioEngine()
{
    release();
}

// A stream that failed once stays failed (a sound server that went away and came back does
// not revive it): it is dropped, and the next start opens a new one.
void AudioEngine::dropSink()
{
    if (!m_sink)
        return;
    disconnect(m_sink.get(), nullptr, this, nullptr);
    // Later, not now: this may run inside the sink's own signal. A child meanwhile, so that it
    // goes with the engine at the latest.
    SoundOutput* sink = m_sink.release();
    sink->setParent(this);
    sink->deleteLater();
    m_io = nullptr;
}

bool AudioEngine::openSink(const SoundEndpoint& device)
{
    if (!device.present) {
        qDebug() << "no audio output device; playing nothing";
        emit deviceUnavailable(m_generation);
        return false;
    }
    // An underrun only means the last stream ran dry; any other error is a failure.
    const bool failed =
        m_sink && m_sink->error() != QAudio::NoError && m_sink->error() != QAudio::UnderrunError;
    if (m_sink && (failed || !(m_device == device && m_sink->format() == m_format)))
        dropSink();
    if (!m_sink) {
        m_device = device;
        m_sink = m_sound.openOutput(device, m_format);
        if (!m_sink) {
            emit deviceUnavailable(m_generation);
            return false;
        }
        connect(m_sink.get(), &SoundOutput::stateChanged, this, &AudioEngine::onSinkStateChanged);
    }
    m_sink->setVolume(m_gain);
    // Asked for at every start: the sink keeps the size the server granted last time, which
    // can be smaller than asked, and would shrink with every reopening.
    m_sink->setBufferSize(m_format.bytesForDuration(kDeviceBufferMs * 1000));
    m_io = m_sink->start();
    if (!m_io || m_sink->error() != QAudio::NoError) {
        qDebug() << "audio output could not be opened:" << m_sink->error();
        m_sink->stop();
        dropSink();
        emit deviceUnavailable(m_generation);
        return false;
    }
    return true;
}

// Opens the next item that can be decoded, skipping the others, and marks where it begins.
bool AudioEngine::openNextItem()
{
    m_reader.reset();
    m_converter.reset();
    while (m_nextIndex < m_queue.size()) {
        const int index = m_nextIndex++;
        auto reader = std::make_unique<SoundFileReader>(m_queue.at(index));
        if (!reader->isOpen()) {
            qDebug() << "skipping" << m_queue.at(index);
            continue;
        }
        m_converter = std::make_unique<StreamConverter>(reader->sampleRate(), reader->channels(),
                                                        m_format, m_tempo);
        // Boundaries and durations are counted in the frames handed to the device, so with the
        // tempo changed they fall where each item is heard to begin.
        const auto heardMs =
            static_cast<qint64>(std::llround(static_cast<double>(reader->durationMs()) / m_tempo));
        m_boundaries.push_back(
            {m_bytesProduced / m_bytesPerFrame, index, m_queue.at(index), heardMs});
        m_reader = std::move(reader);
        return true;
    }
    m_inputDone = true;
    return false;
}

void AudioEngine::produce(qint64 bytesWanted)
{
    while (m_pending.size() < bytesWanted && !m_inputDone) {
        const qsizetype before = m_pending.size();
        // A slower tempo makes more output of the same input.
        const auto outputPerInput = static_cast<double>(std::max(1, m_format.sampleRate())) /
                                    (m_reader->sampleRate() * m_tempo);
        const qsizetype blockFrames = std::clamp<qsizetype>(
            static_cast<qsizetype>(kMaxBlockOutputFrames / outputPerInput), 1, kDecodeBlockFrames);
        if (m_reader->read(m_decoded, blockFrames) > 0) {
            m_converter->convert(m_decoded, m_pending);
        } else {
            // The next file's first frame follows this one's last frame directly.
            m_converter->finish(m_pending);
            m_bytesProduced += m_pending.size() - before;
            openNextItem();
            continue;
        }
        m_bytesProduced += m_pending.size() - before;
    }
}

void AudioEngine::fill()
{
    if (!m_io)
        return;
    qint64 room = m_sink->bytesFree();
    room -= room % m_bytesPerFrame;
    if (room <= 0)
        return;
    produce(room);
    qint64 written = 0;
    if (!m_pending.isEmpty()) {
        written = m_io->write(m_pending.constData(), std::min<qint64>(room, m_pending.size()));
        if (written > 0)
            m_pending.remove(0, written);
    }
    // After the last item the stream is kept fed with silence until the sound has been heard:
    // a device that is still waiting to fill its buffer would otherwise never start a short
    // file, and an underrun would be reported.
    if (m_inputDone && m_pending.isEmpty() && written < room) {
        const char silence = m_format.sampleFormat() == QAudioFormat::UInt8 ? char(0x80) : 0;
        const QByteArray padding(room - written, silence);
        m_io->write(padding);
    }
    if (written > 0 && !m_firstWritten) {
        m_firstWritten = true;
        emit firstSampleWritten(steadyNowNs());
    }
}

qint64 AudioEngine::playedFrames() const
{
    if (!m_sink)
        return 0;
    return m_sink->processedUSecs() * m_format.sampleRate() / 1000000;
}

void AudioEngine::announce(qint64 played)
{
    bool started = false;
    while (!m_boundaries.empty() && m_boundaries.front().startFrame <= played) {
        const Boundary b = m_boundaries.front();
        m_boundaries.pop_front();
        m_currentStart = b.startFrame;
        emit itemReported(m_generation, b.index, b.path, b.durationMs);
        started = true;
    }
    if (started || m_sincePosition.elapsed() >= kPositionIntervalMs) {
        m_sincePosition.start();
        const qint64 frames = std::max<qint64>(0, played - m_currentStart);
        emit positionReported(m_generation, frames * 1000 / m_format.sampleRate());
    }
}

// Only asked while playing: a sink that stopped or failed, reports no room at all (the stream
// is gone) or has not moved for a while has lost its server.
bool AudioEngine::streamLost()
{
    if (!m_sink)
        return false;
    const QAudio::Error error = m_sink->error();
    if (m_sink->state() == QAudio::StoppedState ||
        (error != QAudio::NoError && error != QAudio::UnderrunError) || m_sink->bytesFree() < 0)
        return true;
    const qint64 played = playedFrames();
    if (played != m_lastPlayed || !m_sinceProgress.isValid()) {
        m_lastPlayed = played;
        m_sinceProgress.start();
        return false;
    }
    return m_sinceProgress.elapsed() > kStallMs;
}

void AudioEngine::loseStream()
{
    qDebug() << "audio output lost:" << (m_sink ? m_sink->error() : QAudio::NoError);
    release();
    dropSink();
    emit stateReported(m_generation, MediaPlayer::State::Stopped);
    emit deviceUnavailable(m_generation);
}

void AudioEngine::feed()
{
    if (streamLost()) {
        loseStream();
        return;
    }
    fill();
    const qint64 played = playedFrames();
    announce(played);
    if (!m_inputDone || !m_pending.isEmpty())
        return;
    const qint64 producedFrames = m_bytesProduced / m_bytesPerFrame;
    if (!m_sinceInputDone.isValid()) {
        m_sinceInputDone.start();
        m_framesLeftAtInputDone = std::max<qint64>(0, producedFrames - played);
    }
    const qint64 graceMs = m_framesLeftAtInputDone * 1000 / m_format.sampleRate() + kEndGraceMs;
    if (played >= producedFrames || m_sinceInputDone.elapsed() > graceMs) {
        release();
        emit stateReported(m_generation, MediaPlayer::State::Stopped);
    }
}

void AudioEngine::start(quint64 generation, const QStringList& paths, const SoundEndpoint& device,
                        double tempo)
{
    release();
    m_generation = generation;
    m_queue = paths;
    m_tempo = tempo;
    m_format = formatFor(m_sound, device);
    m_bytesPerFrame = std::max(1, m_format.bytesPerFrame());
    if (!openNextItem() || !openSink(device)) {
        release();
        emit stateReported(m_generation, MediaPlayer::State::Stopped);
        return;
    }
    fill();
    m_state = MediaPlayer::State::Playing;
    emit stateReported(m_generation, m_state);
    m_sincePosition.start();
    announce(0);
    m_feedTimer.start();
}

void AudioEngine::stop(quint64 generation)
{
    m_generation = generation;
    release();
}

void AudioEngine::pause()
{
    if (m_state != MediaPlayer::State::Playing)
        return;
    m_feedTimer.stop();
    m_sink->suspend();
    m_state = MediaPlayer::State::Paused;
    emit stateReported(m_generation, m_state);
}

void AudioEngine::resume()
{
    if (m_state != MediaPlayer::State::Paused)
        return;
    m_sink->resume();
    m_sinceProgress.invalidate();
    m_state = MediaPlayer::State::Playing;
    emit stateReported(m_generation, m_state);
    m_sincePosition.start();
    feed();
    if (m_state == MediaPlayer::State::Playing)
        m_feedTimer.start();
}

void AudioEngine::setGain(float gain)
{
    m_gain = gain;
    if (m_sink)
        m_sink->setVolume(gain);
}

void AudioEngine::release()
{
    m_feedTimer.stop();
    if (m_sink)
        m_sink->stop();
    m_io = nullptr;
    m_state = MediaPlayer::State::Stopped;
    m_queue.clear();
    m_nextIndex = 0;
    m_reader.reset();
    m_converter.reset();
    m_pending.clear();
    m_bytesProduced = 0;
    m_inputDone = false;
    m_firstWritten = false;
    m_boundaries.clear();
    m_currentStart = 0;
    m_sinceInputDone.invalidate();
    m_lastPlayed = -1;
    m_sinceProgress.invalidate();
}

// A device that goes away mid-play stops the player; an underrun only means more is coming.
void AudioEngine::onSinkStateChanged()
{
    if (m_state == MediaPlayer::State::Stopped || !m_sink)
        return;
    if (m_sink->state() == QAudio::StoppedState && m_sink->error() != QAudio::NoError)
        loseStream();
}

AudioFilePlayer::AudioFilePlayer(QObject* parent) : AudioFilePlayer(platformSoundSystem(), parent)
{}

AudioFilePlayer::AudioFilePlayer(SoundSystem& sound, QObject* parent)
    : MediaPlayer(parent), m_sound(sound)
{
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("audio player"));
    m_engine = new AudioEngine(sound);
    m_engine->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_engine, &QObject::deleteLater);
    connect(m_engine, &AudioEngine::stateReported, this, &AudioFilePlayer::onEngineState);
    connect(m_engine, &AudioEngine::deviceUnavailable, this, [this](quint64 generation) {
        if (generation == m_generation)
            emit soundDeviceUnavailable();
    });
    connect(m_engine, &AudioEngine::itemReported, this, &AudioFilePlayer::onEngineItem);
    connect(m_engine, &AudioEngine::positionReported, this, &AudioFilePlayer::onEnginePosition);
    connect(m_engine, &AudioEngine::firstSampleWritten, this, &AudioFilePlayer::firstSampleWritten);
    m_thread->start();
}

AudioFilePlayer::~AudioFilePlayer()
{
    m_thread->quit();
    // The worker never blocks for long, but the end of the program must not hang on it if it
    // does (a file on a network share that stopped answering): it is left to the system.
    if (!m_thread->wait(kShutdownWaitMs)) {
        qWarning() << "audio player thread did not stop in time; leaving it";
        return;
    }
    delete m_thread;
}

void AudioFilePlayer::setUrl(const QString& path)
{
    if (path.isEmpty()) {
        m_playlist.clear();
        stopQueue();
        return;
    }
    m_playlist = QStringList{path};
    startQueue(m_playlist);
}

void AudioFilePlayer::newPlaylist(const QString&)
{
    m_playlist.clear();
    stopQueue();
}

int AudioFilePlayer::currentPlaylistCount() const
{
    return static_cast<int>(m_playlist.size());
}

void AudioFilePlayer::insertItem(int index, const QString& path)
{
    m_playlist.insert(std::clamp<qsizetype>(index, 0, m_playlist.size()), path);
}

void AudioFilePlayer::play()
{
    if (m_playlist.isEmpty()) {
        stopQueue();
        return;
    }
    startQueue(m_playlist);
}

void AudioFilePlayer::pause()
{
    QMetaObject::invokeMethod(m_engine, &AudioEngine::pause, Qt::QueuedConnection);
}

void AudioFilePlayer::resume()
{
    QMetaObject::invokeMethod(m_engine, &AudioEngine::resume, Qt::QueuedConnection);
}

void AudioFilePlayer::stop()
{
    stopQueue();
}

MediaPlayer::State AudioFilePlayer::state() const
{
    return m_state;
}

qint64 AudioFilePlayer::positionMs() const
{
    return m_positionMs;
}

qint64 AudioFilePlayer::durationMs() const
{
    return m_durationMs;
}

int AudioFilePlayer::volume() const
{
    return m_volume;
}

void AudioFilePlayer::setVolume(int volume)
{
    m_volume = std::clamp(volume, 0, 100);
    const float gain = linearGain(m_volume);
    QMetaObject::invokeMethod(
        m_engine, [engine = m_engine, gain] { engine->setGain(gain); }, Qt::QueuedConnection);
}

void AudioFilePlayer::setTempo(double tempo)
{
    m_tempo = TimeStretcher::validTempo(tempo);
}

double AudioFilePlayer::tempo() const
{
    return m_tempo;
}

void AudioFilePlayer::startQueue(const QStringList& paths)
{
    const quint64 generation = ++m_generation;
    m_positionMs = 0;
    m_durationMs = 0;
    const SoundEndpoint device = m_sound.output();
    QMetaObject::invokeMethod(
        m_engine,
        [engine = m_engine, generation, paths, device, tempo = m_tempo] {
            engine->start(generation, paths, device, tempo);
        },
        Qt::QueuedConnection);
}

void AudioFilePlayer::stopQueue()
{
    const quint64 generation = ++m_generation;
    QMetaObject::invokeMethod(
        m_engine, [engine = m_engine, generation] { engine->stop(generation); },
        Qt::QueuedConnection);
    m_positionMs = 0;
    m_durationMs = 0;
    setState(State::Stopped);
}

void AudioFilePlayer::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void AudioFilePlayer::onEngineState(quint64 generation, State state)
{
    if (generation != m_generation)
        return;
    if (state == State::Stopped)
        m_positionMs = 0;
    setState(state);
}

void AudioFilePlayer::onEngineItem(quint64 generation, int index, const QString& path,
                                   qint64 durationMs)
{
    if (generation != m_generation)
        return;
    m_durationMs = durationMs;
    m_positionMs = 0;
    emit itemStarted(index, path);
}

void AudioFilePlayer::onEnginePosition(quint64 generation, qint64 positionMs)
{
    if (generation != m_generation || m_state != State::Playing)
        return;
    m_positionMs = positionMs;
    emit positionChanged(positionMs);
}

} // namespace yd

#include "audio_file_player.moc"
