#pragma once

#include "core/common/app_folder.h"
#include "core/reader/practice_devices.h"
#include "core/reader/practice_takes.h"

#include <QList>
#include <QObject>
#include <QString>

namespace yd {

class MediaPlayer;
struct CueSounds;

// Echo practice (跟读) of the shown piece: for each pair of lines of the line group, in order,
// the model narration plays through the reader's player; then the child has the narration's
// length and a second to say the pair while the microphone records; then the attempt plays back
// at once. An attempt with no voice in it is not played: "再试一次" shows instead and the pair
// is offered once more. Each attempt that is played back is kept as a dated take.
//
// Without a microphone the model still plays with its pauses, and practice says once that
// nothing can be recorded. A narration file that is missing, or that the player cannot start,
// skips its pair. A sound device that goes away stops practice with a notice; a take the disk
// cannot hold is dropped with a notice and practice goes on.
//
// A recitation (背一背) runs the same devices another way: a cue, then the child says the
// whole piece from memory while the microphone records; the turn ends by finishTurn(), after
// two seconds of silence once a voice was heard, or at three times the model's length; the
// attempt plays back, then the model reads the whole piece, so the child hears the difference.
// Without a microphone the turn lasts until finishTurn() or that limit, and the model follows.
//
// The window mirrors the state below whenever changed() comes; levelChanged() moves the level
// bar in between. Everything runs on the event loop; no call waits for a device.
class EchoPractice final : public QObject
{
    Q_OBJECT

public:
    enum class Phase
    {
        Idle,     // not practising: never started, or stopped
        Model,    // the pair's narration is about to play or plays
        YourTurn, // the pause: the child says the pair, the microphone records
        Playback, // the child's attempt plays back
        Retry,    // the attempt was silent: "再试一次", then the pair once more
        Done,     // every pair has had its turn
        Cue,      // a recitation's opening cue sounds: "开始背吧"
    };
    Q_ENUM(Phase)

    // How the pair's lines are lit: in the model's colour while the narration sounds, in the
    // attempt's colour while the child speaks and hears itself.
    enum class Highlight
    {
        None,
        Model,
        Attempt,
    };
    Q_ENUM(Highlight)

    static constexpr qint64 kPauseExtraMs = 1000;   // the pause: the narration and this
    static constexpr qint64 kMaxPauseMs = 30000;    // however long a narration claims to be
    static constexpr qint64 kRetryCueMs = 2000;     // "再试一次" shows this long
    static constexpr qint64 kBetweenPairsMs = 600;  // a breath before the next narration
    static constexpr qint64 kStartTimeoutMs = 3000; // a narration that does not sound by then
    static constexpr qint64 kEndGraceMs = 3000;     // past its length, a sound is taken as over
    // A take is silent when its loudest 50 ms stay below this RMS (0.003, -50.5 dBFS). Measured
    // through this program's own capture on the test sound server (the null sink's monitor as
    // the microphone, 48 kHz mono 16-bit): nothing playing reads exactly 0 (digital silence,
    // twice over 3 s); espeak-ng reading four lines of verse, peaks at -1 dBFS, reads 0.257
    // (-11.8 dBFS), the same 30 dB down 0.0081 (-41.8 dBFS), 40 dB down 0.0026 (-51.8 dBFS); a
    // sine of amplitude 0.37 reads 0.262 (-11.6 dBFS). So a voice 30 dB below a full one still
    // counts, with 8 dB to spare, and one 40 dB below is taken for silence.
    static constexpr double kSilenceRms = 0.003;
    // A recitation ends this long after the child's voice was last heard.
    static constexpr qint64 kReciteSilenceEndMs = 2000;
    // ... and at the latest after this many times the model's length.
    static constexpr int kReciteLengthFactor = 3;
    // The model's length when no narration file tells it.
    static constexpr qint64 kReciteUnknownModelMs = 30000;

    EchoPractice(MediaPlayer& player, PracticeAudio& audio, PracticeClock& clock,
                 QObject* parent = nullptr);
    ~EchoPractice() override;

    // Starts with the first pair of the group; a practice that runs starts over.
    void start(const PracticeInputs& inputs);
    // 背一背: the whole piece from memory, as described above.
    void startRecitation(const PracticeInputs& inputs);
    // Ends the child's turn of a recitation now (F5); nothing otherwise.
    void finishTurn();
    bool reciting() const { return m_recite && isActive(); }
    // Whether the practice running, or the last one, is a recitation.
    bool isRecitation() const { return m_recite; }
    // The cue sounds; none are played without them, or while they are turned off.
    void setCues(const CueSounds* cues) { m_cues = cues; }
    void setCuesOn(bool on) { m_cuesOn = on; }
    bool cuesOn() const { return m_cuesOn; }
    // Plays one cue now unless cues are off or a sound of practice is playing.
    void playCue(const PracticeTake& cue);
    // Ends practice at once, whatever it does: the microphone closed, nothing left playing, no
    // call pending. An attempt that was playing back is kept. Nothing happens when idle.
    void stop();

    bool isActive() const { return m_phase != Phase::Idle && m_phase != Phase::Done; }
    Phase phase() const { return m_phase; }
    // The pair (sub-group 1..6) having its turn; 0 when none.
    int pair() const;
    // Its place among the group's pairs, 1-based, and how many pairs the group has.
    int pairNumber() const { return isActive() ? m_index + 1 : 0; }
    int pairCount() const { return int(m_pairs.size()); }
    // The verse lines (1..12) to light, and in which colour.
    QList<int> highlightedLines() const;
    Highlight highlight() const { return m_highlight; }
    // Whole seconds left of the child's turn (rounded up); 0 outside it.
    int countdownSeconds() const;
    // The microphone's level for the bar, 0..1 on a decibel scale; 0 outside the child's turn.
    double level() const { return m_level; }
    // Whether attempts are recorded in this practice (false without a microphone).
    bool canRecord() const { return m_canRecord; }
    // The cue shown with the phase: "轮到你了" during the child's turn, "再试一次" on a retry.
    QString cue() const;

    // The bar's scale: −60 dBFS and below is empty, full scale is full.
    static double levelForRms(double rms);
    static QString yourTurnCue();        // "轮到你了"
    static QString retryCue();           // "再试一次"
    static QString noMicrophoneNotice(); // "没有麦克风，只能听，不能录。"
    static QString reciteCue();          // "开始背吧"
    // Without a microphone a recitation is not recorded; the child says when it is done.
    static QString noMicrophoneReciteNotice();

signals:
    void changed();
    void levelChanged(double level);
    // Something the child should be told once: no microphone, the sound device gone, a take
    // that could not be kept.
    void notice(const QString& text);
    // An attempt was stored at this path.
    void takeKept(const QString& path);
    // Every pair has had its turn (phase Done).
    void finished();

private:
    void begin(const PracticeInputs& inputs, bool recite);
    void beginPair(qint64 delayMs);
    void requestNarration();
    void onItemStarted(int index, const QString& path);
    void onPlayerState();
    void onModelEnded();
    void onTurnEnded();
    void onPlaybackEnded();
    void offerAgain();
    void nextPair(qint64 delayMs);
    void skipPair();
    void keepAttempt();
    void scheduleCountdown();
    void onInputLevel(double rms);
    void loseDevice();
    void cancelTimers();
    int after(qint64 ms, void (EchoPractice::*step)());
    void setPhase(Phase phase, Highlight highlight);
    void tellNoMicrophone();
    bool playCueThen(const PracticeTake& cue, void (EchoPractice::*next)());
    void onCueEnded();
    void beginTurn();
    void beginRecitingTurn();
    void onReciteTurnEnded();
    void beginReciteModel();
    void finishRecitation();
    qint64 modelLengthMs() const;

    MediaPlayer& m_player;
    PracticeAudio& m_audio;
    PracticeClock& m_clock;

    PracticeInputs m_inputs;
    QList<int> m_pairs;
    int m_index = 0;
    bool m_retried = false;
    bool m_canRecord = false;
    bool m_toldNoMicrophone = false;
    Phase m_phase = Phase::Idle;
    // Counts starts and stops: a step that told the window something checks it before going on,
    // in case the window stopped or restarted practice meanwhile.
    quint64 m_run = 0;
    Highlight m_highlight = Highlight::None;
    double m_level = 0;

    QString m_modelPath;
    bool m_modelRequested = false;
    bool m_modelSounding = false;
    qint64 m_modelStartedMs = 0;
    qint64 m_modelDurationMs = 0;
    qint64 m_turnEndsMs = 0;
    PracticeTake m_attempt;

    bool m_recite = false;
    const CueSounds* m_cues = nullptr;
    bool m_cuesOn = true;
    // A cue plays; this follows when it ends.
    void (EchoPractice::*m_afterCue)() = nullptr;
    bool m_heardVoice = false;
    qint64 m_lastVoiceMs = 0;
    int m_modelItem = -1; // the item of the recitation's model reading that sounds

    int m_stepTimer = 0;      // the next step of the sequence
    int m_countdownTimer = 0; // the next whole second of the countdown
};

} // namespace yd
