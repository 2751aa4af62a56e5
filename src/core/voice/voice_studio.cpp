#include "core/voice/voice_studio.h"

#include "core/reader/bookshelf.h"

#include "core/common/text_file.h"
#include "core/reader/echo_practice.h"
#include "core/reader/media_player.h"
#include "core/reader/playback.h"
#include "core/reader/volume_text.h"

#include <QDir>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Qt::StringLiterals;

namespace yd::voice {

namespace {

// Samples of a take as floats, every channel interleaved, and as 16-bit for the lossless copy.
struct TakeSamples
{
    std::vector<float> frames;
    std::vector<qint16> pcm16;
};

TakeSamples samplesOf(const PracticeTake& take)
{
    TakeSamples out;
    const int bytes = take.format.bitsPerSample / 8;
    if (bytes <= 0)
        return out;
    const qsizetype count = take.pcm.size() / bytes;
    out.frames.reserve(size_t(count));
    out.pcm16.reserve(size_t(count));
    const char* data = take.pcm.constData();
    for (qsizetype i = 0; i < count; ++i) {
        double x = 0;
        if (bytes == 1) {
            x = (double(quint8(data[i])) - 128.0) / 128.0;
        } else if (bytes == 2) {
            qint16 v;
            std::memcpy(&v, data + i * 2, 2);
            x = v / 32768.0;
        } else if (bytes == 4) {
            qint32 v;
            std::memcpy(&v, data + i * 4, 4);
            x = v / 2147483648.0;
        }
        out.frames.push_back(static_cast<float>(x));
        out.pcm16.push_back(
            static_cast<qint16>(std::clamp(std::lround(x * 32768.0), -32768L, 32767L)));
    }
    return out;
}

std::vector<float> monoOf(const std::vector<float>& frames, int channels)
{
    if (channels <= 1)
        return frames;
    std::vector<float> mono(frames.size() / size_t(channels));
    for (size_t f = 0; f < mono.size(); ++f) {
        float sum = 0;
        for (int c = 0; c < channels; ++c)
            sum += frames[f * size_t(channels) + size_t(c)];
        mono[f] = sum / float(channels);
    }
    return mono;
}

// The prepared voice as the speaker plays it: 16-bit mono at the library's rate.
PracticeTake playable(const PreparedVoice& voice)
{
    PracticeTake take;
    take.format = {2, 16, kNarrationRate, 1, 2 * kNarrationRate};
    take.pcm.resize(qsizetype(voice.levelled.size()) * 2);
    auto* out = take.pcm.data();
    for (size_t i = 0; i < voice.levelled.size(); ++i) {
        const auto v = static_cast<qint16>(
            std::clamp(std::lround(double(voice.levelled[i]) * 32767.0), -32768L, 32767L));
        std::memcpy(out + i * 2, &v, 2);
    }
    return take;
}

QString failureNotice(const WriteError& error)
{
    switch (error.kind) {
    case WriteError::Kind::DiskFull:
        return u"磁盘已满，这一遍没有保存，原来的朗读还在。"_s;
    case WriteError::Kind::Permission:
        return u"没有写入权限，这一遍没有保存，原来的朗读还在。"_s;
    case WriteError::Kind::Busy:
    case WriteError::Kind::Refused:
    case WriteError::Kind::NotFound:
    case WriteError::Kind::Other:
        break;
    }
    return u"这一遍没能保存，原来的朗读还在。"_s;
}

} // namespace

VoiceStudio::VoiceStudio(AppFolder folder, PracticeAudio& audio, PracticeClock& clock,
                         MediaPlayer& player, QObject* parent)
    : QObject(parent), m_folder(std::move(folder)), m_audio(audio), m_clock(clock), m_player(player)
{
    connect(&m_audio, &PracticeAudio::inputLevel, this, &VoiceStudio::onInputLevel);
    connect(&m_audio, &PracticeAudio::deviceLost, this, &VoiceStudio::onDeviceLost);
    connect(&m_audio, &PracticeAudio::playbackFinished, this, &VoiceStudio::onPlaybackFinished);
}

VoiceStudio::~VoiceStudio()
{
    close();
}

void VoiceStudio::open(Volume volume, int piece)
{
    close();
    m_volume = volume;
    m_shape = volumeShape(m_folder, volume);
    m_volumeCaption = volumeName(m_folder, volume);
    m_piece = std::clamp(piece, 1, std::max(1, pieceCount()));
    m_pair = 1;
    m_overlay.emplace(m_folder, m_volume);
    loadPiece();
    emit changed();
}

void VoiceStudio::close()
{
    dropTake(false);
    stopSound();
    m_confirmingClose = false;
    setPhase(Phase::Idle);
}

void VoiceStudio::reload()
{
    if (m_overlay)
        m_overlay->reload();
    readPairStates();
    emit changed();
}

void VoiceStudio::loadPiece()
{
    const PieceText text = readPiece(m_folder, m_volume, m_piece);
    m_fields = text.outcome == PieceText::Outcome::Loaded ? text.fields : QStringList();
    readPairStates();
}

QString VoiceStudio::pairText(int pair) const
{
    if (m_fields.size() < kFieldsPerPiece || pair < 1 || pair > pairsOfPiece())
        return {};
    return m_fields.at(2 * pair) + m_fields.at(2 * pair + 1);
}

QString VoiceStudio::volumeCaption() const
{
    return m_volumeCaption;
}

int VoiceStudio::pairsOf(int piece) const
{
    return piece >= 1 && piece <= pieceCount() ? m_shape.at(piece - 1) / 2 : 0;
}

int VoiceStudio::pairCount() const
{
    int pairs = 0;
    for (const int lines : m_shape)
        pairs += lines / 2;
    return pairs;
}

qint64 VoiceStudio::recordingMs() const
{
    return m_phase == Phase::Recording ? m_clock.nowMs() - m_startedMs : 0;
}

VoiceStudio::PairState VoiceStudio::pairState(int pair) const
{
    return pair >= 1 && pair <= pairsOfPiece() ? m_pairStates[size_t(pair - 1)] : PairState{};
}

void VoiceStudio::readPairStates()
{
    for (int pair = 1; pair <= kPairs; ++pair) {
        PairState& state = m_pairStates[size_t(pair - 1)];
        if (pair > pairsOfPiece()) {
            state = {};
            continue;
        }
        state.teacher = m_overlay && m_overlay->isTeacher({pair, m_piece});
        state.seconds = soundFileSeconds(modelReadingFile(m_folder, volume(), pair, m_piece));
    }
}

QString VoiceStudio::progressCaption() const
{
    return u"%1：老师已录 %2/%3 对"_s.arg(volumeCaption()).arg(teacherCount()).arg(pairCount());
}

void VoiceStudio::setPhase(Phase phase)
{
    m_phase = phase;
    if (phase != Phase::Recording && m_level != 0) {
        m_level = 0;
        emit levelChanged(0);
    }
}

void VoiceStudio::stopSound()
{
    if (m_phase == Phase::Recording) {
        m_clock.cancel(m_tick);
        m_audio.stopCapture();
    }
    if (m_audio.isPlaying())
        m_audio.stopPlayback();
    if (m_player.state() != MediaPlayer::State::Stopped)
        m_player.setUrl(QString());
}

void VoiceStudio::dropTake(bool tellIfUnkept)
{
    if (m_phase == Phase::Recording) {
        setPhase(Phase::Idle);
        m_clock.cancel(m_tick);
        m_audio.stopCapture();
    }
    if (m_take && tellIfUnkept)
        emit notice(u"刚才第%1对的录音没有保存。"_s.arg(m_pair));
    m_take.reset();
    m_check = {};
    m_keepArmed = false;
    if (m_phase != Phase::Idle) {
        if (m_audio.isPlaying())
            m_audio.stopPlayback();
        setPhase(Phase::Idle);
    }
}

void VoiceStudio::choosePair(int pair)
{
    if (pair < 1 || pair > pairsOfPiece())
        return;
    m_confirmingClose = false;
    if (pair != m_pair || m_phase == Phase::Recording)
        dropTake(true);
    stopSound();
    m_pair = pair;
    emit changed();
}

void VoiceStudio::nextPiece()
{
    if (m_piece >= pieceCount())
        return;
    dropTake(true);
    stopSound();
    m_confirmingClose = false;
    ++m_piece;
    m_pair = 1;
    loadPiece();
    emit changed();
}

void VoiceStudio::previousPiece()
{
    if (m_piece <= 1)
        return;
    dropTake(true);
    stopSound();
    m_confirmingClose = false;
    --m_piece;
    m_pair = 1;
    loadPiece();
    emit changed();
}

void VoiceStudio::nextMissing()
{
    if (!m_overlay)
        return;
    const int pieces = std::max(1, pieceCount());
    const int here = (m_piece - 1) * kPairs + (m_pair - 1);
    for (int step = 1; step <= kPairs * pieces; ++step) {
        const int at = (here + step) % (kPairs * pieces);
        const PairId id{at % kPairs + 1, at / kPairs + 1};
        // A shorter piece has no pairs past its last line.
        if (id.pair > pairsOf(id.piece) || m_overlay->isTeacher(id))
            continue;
        dropTake(true);
        stopSound();
        m_confirmingClose = false;
        const bool newPiece = id.piece != m_piece;
        m_piece = id.piece;
        m_pair = id.pair;
        if (newPiece)
            loadPiece();
        emit changed();
        return;
    }
    emit notice(u"%1的每一对都已经有老师示范了。"_s.arg(volumeCaption()));
}

void VoiceStudio::toggleTake()
{
    m_confirmingClose = false;
    if (m_phase == Phase::Recording)
        stopTake();
    else
        startTake();
}

void VoiceStudio::startTake()
{
    dropTake(false);
    stopSound();
    if (!m_audio.hasMicrophone() || !m_audio.startCapture()) {
        emit notice(u"没有找到话筒，不能录音。"_s);
        emit changed();
        return;
    }
    m_startedMs = m_clock.nowMs();
    m_lastVoiceMs = m_startedMs;
    m_voiceHeard = false;
    m_gate = SpeechGate();
    setPhase(Phase::Recording);
    m_tick = m_clock.callAfter(kTickMs, [this] { onTick(); });
    emit changed();
}

void VoiceStudio::onTick()
{
    if (m_phase != Phase::Recording)
        return;
    const qint64 now = m_clock.nowMs();
    if (now - m_startedMs >= kMaxTakeMs ||
        (m_voiceHeard && now - m_lastVoiceMs >= kSilenceStopMs)) {
        stopTake();
        return;
    }
    m_tick = m_clock.callAfter(kTickMs, [this] { onTick(); });
}

void VoiceStudio::onInputLevel(double rms)
{
    if (m_phase != Phase::Recording)
        return;
    if (m_gate.isSpeech(rms)) {
        m_voiceHeard = true;
        m_lastVoiceMs = m_clock.nowMs();
    }
    m_level = EchoPractice::levelForRms(rms);
    emit levelChanged(m_level);
}

void VoiceStudio::stopTake()
{
    if (m_phase != Phase::Recording)
        return;
    m_clock.cancel(m_tick);
    // The phase first: the level the microphone reports as it closes is no longer the take's.
    setPhase(Phase::Idle);
    Take take{m_audio.stopCapture(), std::nullopt};
    const WaveFormat& format = take.raw.format;
    // A device that ran on past the time (or a slow event loop) gives no more than 30 s.
    const qint64 limit = qint64(format.bytesPerSec) * kMaxTakeMs / 1000;
    if (format.alignment > 0 && take.raw.pcm.size() > limit)
        take.raw.pcm.truncate(limit - limit % format.alignment);
    if (take.raw.isEmpty()) {
        emit notice(u"没有录到声音，原来的朗读还在。"_s);
        emit changed();
        return;
    }
    const TakeSamples samples = samplesOf(take.raw);
    const int channels = std::max(format.channels, 1);
    m_check = checkTake(monoOf(samples.frames, channels), format.samplesPerSec,
                        spokenCharacters(pairText(m_pair)));
    take.voice = prepareVoice(samples.frames, format.samplesPerSec, channels);
    m_take = std::move(take);
    m_keepArmed = false;
    if (m_take->voice && m_audio.startPlayback(playable(*m_take->voice)))
        setPhase(Phase::Playing);
    else
        setPhase(Phase::Review);
    emit changed();
}

void VoiceStudio::onPlaybackFinished()
{
    if (m_phase != Phase::Playing)
        return;
    setPhase(Phase::Review);
    emit changed();
}

void VoiceStudio::onDeviceLost()
{
    if (m_phase == Phase::Recording) {
        m_clock.cancel(m_tick);
        setPhase(Phase::Idle);
        m_take.reset();
        emit notice(u"话筒断开了，这一遍没有录上，原来的朗读还在。"_s);
        emit changed();
    } else if (m_phase == Phase::Playing) {
        setPhase(Phase::Review);
        emit notice(noSoundDeviceNotice());
        emit changed();
    }
}

void VoiceStudio::keep()
{
    m_confirmingClose = false;
    if (m_phase == Phase::Recording) {
        emit notice(u"先按 R 停止录音，听一听再保存。"_s);
        return;
    }
    if (!m_take)
        return;
    if (!m_take->voice) {
        emit notice(u"这一遍没有可以保存的声音。"_s);
        return;
    }
    if (!m_check.ok() && !m_keepArmed) {
        m_keepArmed = true;
        emit changed();
        return;
    }
    if (m_audio.isPlaying())
        m_audio.stopPlayback();
    if (install()) {
        m_take.reset();
        m_check = {};
        m_keepArmed = false;
        setPhase(Phase::Idle);
    } else {
        setPhase(Phase::Review);
    }
    emit changed();
}

bool VoiceStudio::install()
{
    const Mp3Result mp3 = encodeLibraryMp3(*m_take->voice);
    if (mp3.mp3.isEmpty()) {
        emit notice(u"这一遍没能转换成朗读文件，原来的朗读还在。"_s);
        return false;
    }
    const WaveFormat& format = m_take->raw.format;
    const QByteArray take = encodeFlac(samplesOf(m_take->raw).pcm16, format.samplesPerSec,
                                       std::max(format.channels, 1));
    PairRecord record;
    record.origin = Origin::Studio;
    record.reader = m_readerName;
    record.recorded = m_clock.localTime();
    record.textHash = pieceTextHash(m_fields);
    const PairId id{m_pair, m_piece};
    const VoiceOverlay::Installed done = m_overlay->install({{id, mp3.mp3, take, record}});
    if (!done.written) {
        emit notice(failureNotice(done.written.error()));
        return false;
    }
    // The voice is in place; only the note of where it came from could not be written.
    if (!done.manifestWritten)
        emit notice(
            u"示范已保存，但录音记录没能写入（%1）。"_s.arg(done.manifestWritten.error().message));
    readPairStates();
    emit installed(m_volume, m_pair, m_piece);
    return true;
}

void VoiceStudio::restoreMachineVoice()
{
    m_confirmingClose = false;
    if (m_phase == Phase::Recording || !m_overlay)
        return;
    const PairId id{m_pair, m_piece};
    if (!m_overlay->hasOwnVoice(id)) {
        emit notice(m_overlay->libraryHoldsTeacher(id)
                        ? u"这一对的老师录音是放在朗读库里的，这里不能换回机器朗读。"_s
                        : u"这一对用的已经是机器朗读。"_s);
        return;
    }
    stopSound();
    QString kept;
    if (const WriteResult moved = m_overlay->takeOut(id, m_clock.localTime(), &kept);
        !moved && m_overlay->hasOwnVoice(id)) {
        emit notice(u"没能换回机器朗读（%1）。"_s.arg(moved.error().message));
        emit changed();
        return;
    }
    emit notice(u"第%1对换回了机器朗读；老师的录音收在 %2 里。"_s.arg(m_pair).arg(
        AppFolder::displayName(QDir(m_folder.root()).relativeFilePath(kept))));
    readPairStates();
    emit changed();
}

void VoiceStudio::listen()
{
    if (m_phase == Phase::Recording)
        return;
    if (m_audio.isPlaying())
        m_audio.stopPlayback();
    if (m_phase == Phase::Playing)
        setPhase(Phase::Review);
    m_player.setUrl(modelReadingFile(m_folder, volume(), m_pair, m_piece));
    emit changed();
}

bool VoiceStudio::requestClose()
{
    if (m_phase == Phase::Recording)
        stopTake();
    if (!m_take || m_confirmingClose) {
        close();
        return true;
    }
    m_confirmingClose = true;
    emit changed();
    return false;
}

void VoiceStudio::cancelClose()
{
    if (!m_confirmingClose)
        return;
    m_confirmingClose = false;
    emit changed();
}

} // namespace yd::voice
