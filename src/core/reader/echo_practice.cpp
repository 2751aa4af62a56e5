#include "core/reader/echo_practice.h"

#include "core/common/list_input.h"
#include "core/common/numbers.h"
#include "core/common/records.h"
#include "core/common/safe_name.h"
#include "core/common/sound_streams.h"
#include "core/reader/line_groups.h"
#include "core/reader/media_player.h"
#include "core/reader/playback.h"
#include "core/reader/recitation.h"
#include "core/reader/sound_file_reader.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <utility>

namespace yd {

namespace {

constexpr double kLevelFloorDb = -60.0;

} // namespace

EchoPractice::EchoPractice(MediaPlayer& player, PracticeAudio& audio, PracticeClock& clock,
                           QObject* parent)
    : QObject(parent), m_player(player), m_audio(audio), m_clock(clock)
{
    connect(&m_player, &MediaPlayer::itemStarted, this, &EchoPractice::onItemStarted);
    connect(&m_player, &MediaPlayer::stateChanged, this, &EchoPractice::onPlayerState);
    connect(&m_player, &MediaPlayer::soundDeviceUnavailable, this, [this] {
        if (isActive())
            loseDevice();
    });
    connect(&m_audio, &PracticeAudio::inputLevel, this, &EchoPractice::onInputLevel);
    connect(&m_audio, &PracticeAudio::playbackFinished, this, [this] {
        if (m_afterCue)
            onCueEnded();
        else if (m_phase == Phase::Playback)
            onPlaybackEnded();
    });
    connect(&m_audio, &PracticeAudio::deviceLost, this, [this] {
        if (isActive())
            loseDevice();
    });
}

// The player, the devices and the clock outlive the practice; nothing of it is left running.
EchoPractice::~EchoPractice()
{
    blockSignals(true);
    stop();
}

void EchoPractice::start(const PracticeInputs& inputs)
{
    begin(inputs, false);
}

void EchoPractice::startRecitation(const PracticeInputs& inputs)
{
    begin(inputs, true);
}

void EchoPractice::begin(const PracticeInputs& inputs, bool recite)
{
    stop();
    // A cue of the last practice, or the celebration of a 背会, gives way.
    if (m_audio.isPlaying())
        m_audio.stopPlayback();
    ++m_run;
    m_inputs = inputs;
    m_pairs = pairsFor(inputs.address.group, inputs.lineCount);
    m_index = 0;
    m_retried = false;
    m_recite = recite;
    // Whatever the reader was playing gives way to the first narration.
    m_player.stop();
    m_canRecord = m_audio.hasMicrophone();
    m_toldNoMicrophone = false;
    if (!m_canRecord)
        tellNoMicrophone();
    if (!m_recite) {
        beginPair(0);
        return;
    }
    setPhase(Phase::Cue, Highlight::None);
    const quint64 run = m_run;
    emit changed();
    if (run == m_run &&
        !playCueThen(m_cues ? m_cues->turn : PracticeTake{}, &EchoPractice::beginRecitingTurn))
        beginRecitingTurn();
}

void EchoPractice::stop()
{
    if (m_phase == Phase::Idle)
        return;
    const Phase was = m_phase;
    ++m_run;
    cancelTimers();
    m_phase = Phase::Idle;
    m_highlight = Highlight::None;
    m_level = 0;
    m_modelRequested = false;
    m_modelSounding = false;
    m_afterCue = nullptr;
    // An attempt cut off mid-sentence is not worth keeping; one that was being played back is.
    if (m_audio.isCapturing())
        m_audio.stopCapture();
    if (m_audio.isPlaying())
        m_audio.stopPlayback();
    if (was == Phase::Playback)
        keepAttempt();
    m_attempt = {};
    if (was == Phase::Model)
        m_player.stop();
    emit changed();
}

int EchoPractice::pair() const
{
    return isActive() && m_index < m_pairs.size() ? m_pairs.at(m_index) : 0;
}

QList<int> EchoPractice::highlightedLines() const
{
    const int k = pair();
    if (m_highlight == Highlight::None || k == 0)
        return {};
    return {2 * k - 1, 2 * k};
}

int EchoPractice::countdownSeconds() const
{
    if (m_phase != Phase::YourTurn)
        return 0;
    const qint64 left = std::max<qint64>(0, m_turnEndsMs - m_clock.nowMs());
    return int((left + 999) / 1000);
}

QString EchoPractice::cue() const
{
    switch (m_phase) {
    case Phase::YourTurn:
        return m_recite ? reciteCue() : yourTurnCue();
    case Phase::Cue:
        return reciteCue();
    case Phase::Retry:
        return retryCue();
    default:
        return {};
    }
}

double EchoPractice::levelForRms(double rms)
{
    if (!(rms > 0))
        return 0;
    const double db = 20.0 * std::log10(rms);
    return std::clamp((db - kLevelFloorDb) / -kLevelFloorDb, 0.0, 1.0);
}

QString EchoPractice::yourTurnCue()
{
    return QStringLiteral("轮到你了");
}

QString EchoPractice::retryCue()
{
    return QStringLiteral("再试一次");
}

QString EchoPractice::noMicrophoneNotice()
{
    return QStringLiteral("没有麦克风，只能听，不能录。");
}

QString EchoPractice::reciteCue()
{
    return QStringLiteral("开始背吧");
}

QString EchoPractice::noMicrophoneReciteNotice()
{
    return QStringLiteral("没有麦克风，录不下背诵。背完按 F5，听范读。");
}

void EchoPractice::beginPair(qint64 delayMs)
{
    if (m_index >= m_pairs.size()) {
        setPhase(Phase::Done, Highlight::None);
        playCue(m_cues ? m_cues->end : PracticeTake{});
        emit changed();
        emit finished();
        return;
    }
    m_modelRequested = false;
    m_modelSounding = false;
    // The lines light up when the narration is heard, not when it is asked for.
    setPhase(Phase::Model, Highlight::None);
    if (delayMs > 0) {
        m_stepTimer = after(delayMs, &EchoPractice::requestNarration);
        emit changed();
        return;
    }
    const quint64 run = m_run;
    emit changed();
    if (run == m_run)
        requestNarration();
}

void EchoPractice::requestNarration()
{
    const PieceAddress& at = m_inputs.address;
    m_modelPath = modelReadingFile(m_inputs.folder, at.volume, pair(), at.piece);
    if (m_modelPath.isEmpty() || !QFileInfo(m_modelPath).isFile()) {
        skipPair();
        return;
    }
    m_modelRequested = true;
    m_player.setUrl(m_modelPath);
    // A file the player cannot start says nothing; the pair is skipped after a while.
    m_stepTimer = after(kStartTimeoutMs, &EchoPractice::skipPair);
}

void EchoPractice::onItemStarted(int index, const QString& path)
{
    if (m_recite && m_phase == Phase::Model && m_modelRequested) {
        // The lit pair follows the model through the piece.
        m_modelSounding = true;
        m_index = std::clamp<int>(index, 0, int(m_pairs.size()) - 1);
        m_clock.cancel(std::exchange(m_stepTimer, 0));
        m_stepTimer = after(kMaxPauseMs + kEndGraceMs, &EchoPractice::finishRecitation);
        setPhase(Phase::Model, Highlight::Model);
        emit changed();
        return;
    }
    if (m_phase != Phase::Model || !m_modelRequested || m_modelSounding || path != m_modelPath)
        return;
    m_modelSounding = true;
    m_modelStartedMs = m_clock.nowMs();
    m_modelDurationMs = std::max<qint64>(0, m_player.durationMs());
    m_clock.cancel(std::exchange(m_stepTimer, 0));
    // Should the end never be reported, the narration is taken as over some time after it
    // should have been heard.
    const qint64 expected = m_modelDurationMs > 0 ? m_modelDurationMs : kMaxPauseMs;
    m_stepTimer = after(expected + kEndGraceMs, &EchoPractice::onModelEnded);
    setPhase(Phase::Model, Highlight::Model);
    emit changed();
}

void EchoPractice::onPlayerState()
{
    if (m_phase != Phase::Model || !m_modelRequested ||
        m_player.state() != MediaPlayer::State::Stopped)
        return;
    if (m_recite)
        finishRecitation();
    else if (m_modelSounding)
        onModelEnded();
    else
        skipPair();
}

void EchoPractice::onModelEnded()
{
    m_clock.cancel(std::exchange(m_stepTimer, 0));
    m_modelRequested = false;
    m_modelSounding = false;
    if (m_player.state() != MediaPlayer::State::Stopped)
        m_player.stop();
    if (!playCueThen(m_cues ? m_cues->turn : PracticeTake{}, &EchoPractice::beginTurn))
        beginTurn();
}

void EchoPractice::beginTurn()
{
    // The microphone opens first: the child may start the moment the narration ends.
    if (m_canRecord && !m_audio.startCapture()) {
        m_canRecord = false;
        tellNoMicrophone();
    }
    const qint64 now = m_clock.nowMs();
    const qint64 heard = m_modelDurationMs > 0 ? m_modelDurationMs : now - m_modelStartedMs;
    const qint64 pause = std::clamp<qint64>(heard + kPauseExtraMs, kPauseExtraMs, kMaxPauseMs);
    m_turnEndsMs = now + pause;
    m_level = 0;
    m_stepTimer = after(pause, &EchoPractice::onTurnEnded);
    scheduleCountdown();
    setPhase(Phase::YourTurn, Highlight::Attempt);
    emit changed();
    emit levelChanged(m_level);
}

void EchoPractice::onTurnEnded()
{
    m_clock.cancel(std::exchange(m_countdownTimer, 0));
    if (!m_audio.isCapturing()) {
        // Nothing was recorded, so there is nothing to hear: the next narration follows.
        m_level = 0;
        nextPair(0);
        return;
    }
    PracticeTake take = m_audio.stopCapture();
    m_level = 0;
    if (loudestLevel(take) >= kSilenceRms) {
        m_attempt = std::move(take);
        // The sound before anything else: the child hears itself the moment the pause is over.
        if (!m_audio.startPlayback(m_attempt)) {
            // Only a device that went away refuses a take it just recorded; the take is kept.
            setPhase(Phase::Playback, Highlight::None);
            loseDevice();
            return;
        }
        setPhase(Phase::Playback, Highlight::Attempt);
        m_stepTimer = after(m_attempt.durationMs() + kEndGraceMs, &EchoPractice::onPlaybackEnded);
        emit changed();
        return;
    }
    if (m_retried) {
        nextPair(kBetweenPairsMs);
        return;
    }
    m_retried = true;
    setPhase(Phase::Retry, Highlight::None);
    m_stepTimer = after(kRetryCueMs, &EchoPractice::offerAgain);
    emit changed();
}

void EchoPractice::offerAgain()
{
    beginPair(0);
}

void EchoPractice::onPlaybackEnded()
{
    m_clock.cancel(std::exchange(m_stepTimer, 0));
    if (m_audio.isPlaying())
        m_audio.stopPlayback();
    keepAttempt();
    if (m_phase != Phase::Playback)
        return;
    if (m_recite)
        beginReciteModel();
    else
        nextPair(kBetweenPairsMs);
}

void EchoPractice::nextPair(qint64 delayMs)
{
    ++m_index;
    m_retried = false;
    beginPair(delayMs);
}

void EchoPractice::skipPair()
{
    m_clock.cancel(std::exchange(m_stepTimer, 0));
    if (m_modelRequested) {
        m_modelRequested = false;
        m_player.stop();
    }
    nextPair(0);
}

void EchoPractice::keepAttempt()
{
    PracticeTake attempt = std::exchange(m_attempt, PracticeTake());
    if (attempt.isEmpty())
        return;
    PracticeTarget target;
    target.piece = m_inputs;
    target.pair = m_recite ? 0 : m_index < m_pairs.size() ? m_pairs.at(m_index) : 0;
    KeptTake kept;
    const WriteResult result = keepPracticeTake(target, attempt, m_clock.localTime(), &kept);
    if (!result) {
        emit notice(saveFailureNotice(result.error()));
        return;
    }
    emit takeKept(kept.path);
}

void EchoPractice::scheduleCountdown()
{
    const qint64 left = m_turnEndsMs - m_clock.nowMs();
    const qint64 toNextSecond = left % 1000 == 0 ? 1000 : left % 1000;
    // The last second ends with the turn itself.
    if (left <= 0 || toNextSecond >= left)
        return;
    m_countdownTimer = m_clock.callAfter(toNextSecond, [this] {
        m_countdownTimer = 0;
        scheduleCountdown();
        emit changed();
    });
}

void EchoPractice::onInputLevel(double rms)
{
    if (m_phase != Phase::YourTurn)
        return;
    m_level = levelForRms(rms);
    emit levelChanged(m_level);
    if (!m_recite)
        return;
    const qint64 now = m_clock.nowMs();
    if (rms >= kSilenceRms) {
        m_heardVoice = true;
        m_lastVoiceMs = now;
    } else if (m_heardVoice && now - m_lastVoiceMs >= kReciteSilenceEndMs) {
        // Not from inside the device's report: the capture ends on the next turn of the loop.
        m_heardVoice = false;
        m_clock.cancel(std::exchange(m_stepTimer, 0));
        m_stepTimer = after(0, &EchoPractice::onReciteTurnEnded);
    }
}

void EchoPractice::loseDevice()
{
    stop();
    emit notice(soundUnavailableNotice());
}

void EchoPractice::cancelTimers()
{
    m_clock.cancel(std::exchange(m_stepTimer, 0));
    m_clock.cancel(std::exchange(m_countdownTimer, 0));
}

int EchoPractice::after(qint64 ms, void (EchoPractice::*step)())
{
    return m_clock.callAfter(ms, [this, step] {
        m_stepTimer = 0;
        (this->*step)();
    });
}

void EchoPractice::setPhase(Phase phase, Highlight highlight)
{
    m_phase = phase;
    m_highlight = highlight;
}

void EchoPractice::tellNoMicrophone()
{
    if (m_toldNoMicrophone)
        return;
    m_toldNoMicrophone = true;
    emit notice(m_recite ? noMicrophoneReciteNotice() : noMicrophoneNotice());
}

void EchoPractice::playCue(const PracticeTake& cue)
{
    if (m_cuesOn && !cue.isEmpty() && !m_audio.isPlaying() && !m_audio.isCapturing())
        m_audio.startPlayback(cue);
}

bool EchoPractice::playCueThen(const PracticeTake& cue, void (EchoPractice::*next)())
{
    if (!m_cuesOn || cue.isEmpty() || m_audio.isPlaying() || m_audio.isCapturing() ||
        !m_audio.startPlayback(cue))
        return false;
    m_afterCue = next;
    m_stepTimer = after(cue.durationMs() + kEndGraceMs, &EchoPractice::onCueEnded);
    return true;
}

void EchoPractice::onCueEnded()
{
    m_clock.cancel(std::exchange(m_stepTimer, 0));
    if (m_audio.isPlaying())
        m_audio.stopPlayback();
    if (const auto next = std::exchange(m_afterCue, nullptr))
        (this->*next)();
}

void EchoPractice::finishTurn()
{
    if (reciting() && m_phase == Phase::YourTurn)
        onReciteTurnEnded();
}

qint64 EchoPractice::modelLengthMs() const
{
    qint64 total = 0;
    for (const int pair : m_pairs) {
        const QString file = modelReadingFile(m_inputs.folder, m_inputs.address.volume, pair,
                                              m_inputs.address.piece);
        total += std::max<qint64>(0, SoundFileReader(file).durationMs());
    }
    return total > 0 ? total : kReciteUnknownModelMs;
}

void EchoPractice::beginRecitingTurn()
{
    if (m_canRecord && !m_audio.startCapture()) {
        m_canRecord = false;
        tellNoMicrophone();
    }
    const qint64 limit = std::min<qint64>(kReciteLengthFactor * modelLengthMs(), 10 * kMaxPauseMs);
    m_turnEndsMs = m_clock.nowMs() + limit;
    m_heardVoice = false;
    m_level = 0;
    m_stepTimer = after(limit, &EchoPractice::onReciteTurnEnded);
    setPhase(Phase::YourTurn, Highlight::None);
    emit changed();
    emit levelChanged(m_level);
}

void EchoPractice::onReciteTurnEnded()
{
    m_clock.cancel(std::exchange(m_stepTimer, 0));
    m_level = 0;
    if (m_audio.isCapturing()) {
        PracticeTake take = m_audio.stopCapture();
        if (loudestLevel(take) >= kSilenceRms) {
            m_attempt = std::move(take);
            if (!m_audio.startPlayback(m_attempt)) {
                setPhase(Phase::Playback, Highlight::None);
                loseDevice();
                return;
            }
            setPhase(Phase::Playback, Highlight::None);
            m_stepTimer =
                after(m_attempt.durationMs() + kEndGraceMs, &EchoPractice::onPlaybackEnded);
            emit changed();
            return;
        }
    }
    beginReciteModel();
}

void EchoPractice::beginReciteModel()
{
    m_index = 0;
    setPhase(Phase::Model, Highlight::None);
    const PlayPlan plan =
        planPlayback({m_inputs.folder, m_inputs.player, m_inputs.address, m_inputs.address.group,
                      kVoiceNarration, m_inputs.lineCount});
    if (plan.kind == PlayPlan::Kind::Nothing) {
        finishRecitation();
        return;
    }
    m_modelRequested = true;
    m_modelSounding = false;
    const quint64 run = m_run;
    emit changed();
    if (run != m_run)
        return;
    startPlayback(m_player, plan);
    if (run == m_run && m_phase == Phase::Model && !m_modelSounding)
        m_stepTimer = after(kStartTimeoutMs, &EchoPractice::finishRecitation);
}

void EchoPractice::finishRecitation()
{
    cancelTimers();
    m_modelRequested = false;
    m_modelSounding = false;
    m_index = int(m_pairs.size());
    setPhase(Phase::Done, Highlight::None);
    playCue(m_cues ? m_cues->end : PracticeTake{});
    emit changed();
    emit finished();
}

} // namespace yd
