#pragma once

#include "core/common/app_folder.h"
#include "core/reader/practice_devices.h"
#include "core/voice/library_form.h"
#include "core/voice/speech_span.h"
#include "core/voice/take_checks.h"
#include "core/voice/voice_overlay.h"

#include <QObject>
#include <QStringList>

#include <array>

#include <optional>

namespace yd {

class MediaPlayer;

namespace voice {

// 录示范 without its window: a teacher records the model reading of each pair of a volume, one
// take at a time. A take starts and stops on R, and stops by itself 1.5 s after the voice falls
// silent and at 30 s; it is checked and brought to the library's form at once and played back;
// Enter keeps it as the pair's model reading (a second Enter keeps one the checks found fault
// with); Delete brings the machine voice back. Moving about: a pair (1-6), the next or previous
// piece, the next pair of the volume without a teacher's voice. Time comes from the practice
// clock, so a test runs a whole take in an instant.
class VoiceStudio final : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kMaxTakeMs = 30'000;
    static constexpr qint64 kSilenceStopMs = 1'500;
    // How often a running take looks at the time.
    static constexpr qint64 kTickMs = 50;

    enum class Phase
    {
        Idle,      // no take, or the last one kept
        Recording, // the microphone is open
        Playing,   // the take plays back
        Review,    // the take has been heard and waits: Enter keeps it, R makes another
    };

    VoiceStudio(AppFolder folder, PracticeAudio& audio, PracticeClock& clock, MediaPlayer& player,
                QObject* parent = nullptr);
    ~VoiceStudio() override;

    // On a piece of a volume of any book, its first pair chosen.
    void open(Volume volume, int piece);
    // Ends whatever runs; an unkept take is dropped.
    void close();
    // Reads the volume's voices again (a pack came in).
    void reload();
    const AppFolder& folder() const { return m_folder; }

    Volume volume() const { return m_volume; }
    int piece() const { return m_piece; }
    // The pieces of the volume, and the pairs the shown piece has (6 for the primer's).
    int pieceCount() const { return int(m_shape.size()); }
    int pairsOfPiece() const { return pairsOf(m_piece); }
    int pair() const { return m_pair; }
    // The piece's record (number, heading, twelve lines); empty when the volume lacks it.
    const QStringList& pieceFields() const { return m_fields; }
    // Lines 2·pair−1 and 2·pair as one text.
    QString pairText(int pair) const;
    // "上卷", "五言绝句"...
    QString volumeCaption() const;

    Phase phase() const { return m_phase; }
    bool hasUnkeptTake() const { return m_take.has_value(); }
    // A take on hand with a voice in it: one of nothing but silence has nothing to keep.
    bool canKeep() const { return m_take && m_take->voice; }
    // What the checks found in the take on hand, and whether a further Enter keeps it anyway.
    const TakeCheck& check() const { return m_check; }
    bool keepArmed() const { return m_keepArmed; }
    // While recording: 0..1 on the meter's decibel scale, and how long the take runs.
    double level() const { return m_level; }
    qint64 recordingMs() const;
    // Escape found a take not kept and waits for the teacher to say it may go.
    bool confirmingClose() const { return m_confirmingClose; }

    struct PairState
    {
        bool teacher = false;
        double seconds = -1; // the model reading's length; < 0 when there is none
    };
    PairState pairState(int pair) const;
    int teacherCount() const { return m_overlay ? m_overlay->teacherCount() : 0; }
    // The pairs of every piece of the volume.
    int pairCount() const;
    // "上卷：老师已录 37/270 对".
    QString progressCaption() const;

    void setReaderName(const QString& name) { m_readerName = name.trimmed(); }
    const QString& readerName() const { return m_readerName; }

    // Keys and buttons.
    void choosePair(int pair);
    void nextPiece();
    void previousPiece();
    // N: the next pair without a teacher's voice, from the chosen one on through the volume and
    // round again; says so when every pair has one.
    void nextMissing();
    // R: starts a take, or stops the one running.
    void toggleTake();
    // Enter.
    void keep();
    // Delete.
    void restoreMachineVoice();
    // Space: plays the pair's model reading as the reader would.
    void listen();
    // Escape: true when the studio may close now. With a take not kept it asks first (the
    // window shows confirmingClose); Escape again, or discardAndClose, lets it go.
    bool requestClose();
    void cancelClose();

signals:
    void changed();
    void levelChanged(double level);
    // Something to tell the teacher once.
    void notice(const QString& text);
    // A take became the model reading of a pair.
    void installed(Volume volume, int pair, int piece);

private:
    struct Take
    {
        PracticeTake raw;
        std::optional<PreparedVoice> voice;
    };

    void loadPiece();
    int pairsOf(int piece) const;
    void readPairStates();
    void startTake();
    void stopTake();
    void onTick();
    void onInputLevel(double rms);
    void onDeviceLost();
    void onPlaybackFinished();
    void dropTake(bool tellIfUnkept);
    void stopSound();
    void setPhase(Phase phase);
    bool install();

    AppFolder m_folder;
    PracticeAudio& m_audio;
    PracticeClock& m_clock;
    MediaPlayer& m_player;
    std::optional<VoiceOverlay> m_overlay;
    Volume m_volume;
    // The verse line count of each piece of the volume.
    QList<int> m_shape;
    QString m_volumeCaption;
    int m_piece = 1;
    int m_pair = 1;
    QStringList m_fields;
    std::array<PairState, kPairs> m_pairStates{};
    QString m_readerName;
    Phase m_phase = Phase::Idle;
    std::optional<Take> m_take;
    TakeCheck m_check;
    bool m_keepArmed = false;
    bool m_confirmingClose = false;
    double m_level = 0;
    qint64 m_startedMs = 0;
    qint64 m_lastVoiceMs = 0;
    bool m_voiceHeard = false;
    int m_tick = 0;
    SpeechGate m_gate;
};

} // namespace voice
} // namespace yd
