#pragma once

#include "core/common/write_result.h"
#include "core/reader/echo_practice.h"
#include "core/reader/line_groups.h"
#include "core/reader/pinyin_companion.h"
#include "core/reader/reader_state.h"
#include "core/reader/reading_status.h"
#include "core/reader/recitation.h"

#include <QColor>
#include <QObject>
#include <QString>

#include <array>
#include <optional>

namespace yd {

class History;
class MediaPlayer;
class PracticeAudio;
class PracticeClock;
class Session;
class SettingsStore;

// The reader without its widgets: the opening sequence, the piece list and stepping through it,
// loading a piece, marking it, the voice and the playback of the shown piece. It lives as long as
// the program (the recorder reads the shown piece while the reader waits) and each opening of the
// reader sets it afresh. The window mirrors what it shows after every signal.
class ReaderModel final : public QObject
{
    Q_OBJECT

public:
    // What the verse area shows.
    enum class PieceView
    {
        Shown,      // the piece's text and number
        EmptyList,  // no piece passes the status filter: nothing shown, nothing played
        Unreadable, // the volume file lacks the piece
    };

    // Which lines are lit and how: in the model's colour while a pair of the narration (or of
    // the player's own voice) sounds, in the attempt's colour while the child says it and hears
    // itself in practice.
    struct LitLines
    {
        QList<int> lines; // verse lines 1..12
        EchoPractice::Highlight colour = EchoPractice::Highlight::None;
        bool operator==(const LitLines&) const = default;
    };

    // The tempo of the slower voice: a quarter slower, its pitch kept.
    static constexpr double kSlowTempo = 0.75;

    ReaderModel(const Session& session, MediaPlayer& player, SettingsStore& settings,
                PracticeAudio& practiceAudio, PracticeClock& practiceClock,
                QObject* parent = nullptr);

    // Where markings and practice takes are noted; nothing is noted without one.
    void setHistory(History* history) { m_history = history; }

    // The opening sequence: group, voice, piece list, first piece and its playback, board.
    void open();
    // What the last opening had to tell (also sent as notice() then), for a window built after
    // the opening: the reader's window is built once the narration has started.
    QString openingNotice() const { return m_openingNotice; }
    // The same, standing on `piece` when the list holds it and on the list's first otherwise:
    // a review reminder opens the reader on the piece it names.
    void openAt(int piece);
    // 上一首 and 下一首; nothing at either end of the list. 下一首 stops what plays first.
    void stepBack();
    void stepForward();
    // A status button: rewrites the piece's line of the status file, then rebuilds the list and
    // shows its first piece. When the file cannot be written nothing changes, playback stays
    // stopped, and the reason comes back.
    WriteResult mark(int code);
    // 系统朗读 / 我的朗读, then the shown piece plays again in the other voice.
    void toggleVoice();
    // Plays the shown piece from its start in the current voice; practice gives way to it.
    void playCurrentPiece();
    // Stops whatever sounds, practice included: capture closed, nothing left playing.
    void stopPlayback();

    // 跟读: echo practice of the shown piece's pairs in this line group. Starting while it runs
    // stops it. Nothing starts without a piece on show. While the text is hidden it is 背一背,
    // a recitation of the whole piece, and pressed during the child's turn it ends the turn.
    void togglePractice();
    void stopPractice();
    bool practising() const { return m_practice.isActive(); }
    bool canPractise() const { return m_view == PieceView::Shown; }
    const EchoPractice& practice() const { return m_practice; }

    // 慢速, remembered per player: the narration a quarter slower from the next start. Outside
    // practice the shown piece starts again at the new speed, so the child hears the change.
    bool slowVoice() const { return m_slow; }
    void setSlowVoice(bool slow);
    // 拼音 above the characters, remembered per player.
    bool showsPinyin() const { return m_pinyinShown; }
    void setShowPinyin(bool shown);
    // The pinyin of the shown piece, when shown and the volume's companion fits the piece: per
    // field 1..13 (heading and twelve lines) what stands above each character of that line.
    // Empty otherwise.
    const QList<QStringList>& pinyin() const { return m_pinyin; }

    // How much of the verse shows, remembered per player and kept from piece to piece.
    HidingLevel hidingLevel() const { return m_hiding; }
    void setHidingLevel(HidingLevel level);
    // F8 and 背诵: the next level.
    void stepHidingLevel();
    // Whether the model reading of a recitation sounds now: the text shows while it does, so
    // the child hears and sees what it missed.
    bool showsRecitationModel() const;

    // 背会 (ok) or 再练练 for the shown piece: a line in the player's journal; the status
    // files stay as they are. False when the journal could not be written; the board shows
    // the mark all the same.
    bool markRecited(bool ok);
    // Pieces of this volume and group whose last mark is 背会 (entries 1..45).
    const std::array<bool, kPiecesPerVolume + 1>& recitedPieces() const { return m_recited; }

    // The short cue sounds of practice and recitation; F12 or the setting turns them off and
    // on for everyone at this computer.
    void setCues(const CueSounds* cues)
    {
        m_practice.setCues(cues);
        m_cues = cues;
    }
    bool cuesOn() const { return m_practice.cuesOn(); }
    void setCuesOn(bool on);

    LitLines litLines() const;

    // The reader's public values (the shown piece's number, the group, the list, the voice).
    const ReaderState& state() const { return m_state; }
    ReaderState& state() { return m_state; }
    // The group of this reader; nothing for a code outside "1".."10".
    const LineGroup* lineGroup() const;
    // Where the shown piece's lines stand in this group: the group's layout, or the full text
    // laid out for a piece of another shape.
    QList<LineLayout> lineLayouts() const;
    // The book and volume of this opening.
    Volume volume() const;
    // "上卷", "五言绝句"...
    QString volumeCaption() const;
    // The shown piece's verse lines (0 while none shows).
    int lineCount() const { return m_state.LineCount; }
    // The player's name.
    const QString& playerCaption() const;
    // The avatar picture: the .bmp when there is one, else the .jpg; empty when the name cannot
    // be a file name.
    QString avatarFile() const;
    // The status whose button starts disabled (the filter's own), or nothing for 全部朗读.
    std::optional<int> filteredStatus() const;
    bool recordable() const;
    PieceView pieceView() const { return m_view; }
    // The size of lines 11 and 12 for the shown piece, where the group shrinks them.
    std::optional<int> longLineFontSize() const;
    // The piece on display, in the volume and line group of this opening; none when no piece
    // shows.
    std::optional<PieceAddress> shownAddress() const;
    // The piece number's colour by its status; nothing leaves the colour as it was.
    std::optional<QColor> pieceNumberColour() const;
    // The board as the status file held it at the last opening or marking.
    const StatusBoard& board() const { return m_board; }
    // "系统朗读" or "我的朗读".
    QString voiceCaption() const;
    // Whose voice the model reading that sounds now is in; None while none sounds (nothing, or
    // the child's own recording).
    enum class ModelVoice
    {
        None,
        Teacher,
        Machine,
    };
    ModelVoice soundingVoice() const { return m_soundingVoice; }

signals:
    // open(): everything the window shows may have changed.
    void opened();
    // A new piece (or none) is shown, with the availability of 上一首 and 下一首.
    void pieceChanged();
    void boardChanged();
    void voiceChanged();
    // 跟读 started, moved on or ended; the window reads practice() for the cue and countdown.
    void practiceChanged();
    void practiceLevelChanged(double level);
    // 慢速 or 拼音 changed, or the pinyin of a new piece.
    void optionsChanged();
    // The hiding level changed (or the recitation's model began or ended).
    void hidingChanged();
    void litLinesChanged();
    void soundingVoiceChanged();
    // Something to tell the child once (no microphone, no pinyin for this text...).
    void notice(const QString& text);

private:
    QString statusFile() const;
    // The pieces of the volume that have this opening's line group.
    PieceSet piecesInGroup() const;
    void openStandingOn(int piece);
    // One line in the player's history; never stops or delays what the child sees.
    void noteMarking(int piece, std::optional<int> before, int code);
    void buildPieceList();
    void loadPieceText();
    void showBoard();
    void loadOptions();
    void loadPinyin();
    void loadRecited();
    void onItemStarted(int index);
    void setSoundingPair(int pair);
    void setSoundingVoice(ModelVoice voice);

    const Session& m_session;
    MediaPlayer& m_player;
    SettingsStore& m_settings;
    History* m_history = nullptr;
    EchoPractice m_practice;
    bool m_slow = false;
    bool m_pinyinShown = false;
    HidingLevel m_hiding = HidingLevel::Full;
    bool m_showedModel = false;
    std::array<bool, kPiecesPerVolume + 1> m_recited{};
    const CueSounds* m_cues = nullptr;
    bool m_toldNoPinyin = false;
    bool m_opening = false;
    QString m_openingNotice;
    std::optional<PinyinCompanion> m_companion;
    QList<QStringList> m_pinyin;
    // The pairs of the playback in queue order, and the one that sounds (0: none).
    QList<int> m_playedPairs;
    int m_soundingPair = 0;
    ModelVoice m_soundingVoice = ModelVoice::None;
    LitLines m_lit;
    ReaderState m_state;
    PieceView m_view = PieceView::EmptyList;
    StatusBoard m_board;
    QList<int> m_shape;
};

} // namespace yd
