#pragma once

#include "core/common/piece_address.h"
#include "core/reader/line_groups.h"

#include <QRect>
#include <QWidget>

#include <array>

class QLabel;
class QPushButton;

namespace yd {

class DesignLayout;
class LevelBar;
class MediaPlayer;
class Notice;
class ReaderModel;
class ReciteControls;
class SettingsStore;
struct LineGroup;

// The reader window: one piece in its line group, read aloud, with status and navigation.
// Control names follow the window's design (`Command9`, `Label6`...) and are also the widgets'
// objectNames; an element of a control array such as Label2(3) is named "Label2_3". What it
// shows comes from the ReaderModel, which it mirrors after every change; what the user asks of
// other windows goes out as a signal.
class lwdy final : public QWidget
{
    Q_OBJECT

public:
    lwdy(ReaderModel& model, MediaPlayer& player, const SettingsStore& settings,
         QWidget* parent = nullptr);
    ~lwdy() override;

    // The opening sequence: runs at every opening of the window, once the model has opened
    // (ReaderModel::open), and shows what the opening found.
    void Form_Load();
    // Closes the window for good without ending the program (the home window takes over).
    void unload();

    // The piece on display, which the recorder names its file with; none when no piece is shown.
    std::optional<int> wavNo() const;
    // Line group of this reader.
    std::optional<GroupCode> textFlag() const;
    // The scale the window's design is drawn at (1 on a screen as large as the design).
    qreal layoutScale() const;
    // The normal-state placement taken from the settings store at opening, in twips.
    QRect normalPlacementTwips() const { return m_normalPlacement; }

signals:
    // 返回首页.
    void returnHomeRequested();
    // 我要录音: playback has stopped; the recorder is wanted over the reader.
    void recordRequested();
    // F10, 录示范: playback has stopped; the studio is wanted over the reader, on the shown piece.
    void studioRequested();
    // The window frame closed the reader while no other window is open.
    void closedByUser();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void addKeys();
    void showOpening();
    void showPiece();

    void applyPlacement();
    void showAvatar();
    void HideAllLines();
    void ShowLineGroup(const QList<LineLayout>& lines);
    // The board's tiles for the volume's pieces.
    void placeBoard();
    void fitCaption(QLabel* label, qreal designPoints);
    void ShowPieceStatusColour();
    void ShowStatusBoard();
    void markCurrentPiece(int code);
    void buildPracticeRow();
    void showPractice();
    void showOptions();
    void showPinyin();
    void showLitLines();
    void showVoiceTag();

    void Command1_Click();
    void Command2_Click();
    void Command4_Click();
    void Command8_Click();
    void Command11_Click();

    ReaderModel& m_model;
    MediaPlayer& m_player;
    const SettingsStore& m_settings;
    bool m_unloading = false;
    // The box, in device pixels, the avatar on show was read for.
    QSize m_avatarBox;
    DesignLayout* m_layout = nullptr;
    QRect m_normalPlacement;

    QLabel* Label1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* Label12 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* lblNotice = nullptr;
    QLabel* lblEmpty = nullptr;
    QLabel* lblEmptyHint = nullptr;
    QLabel* lblBand = nullptr;
    QLabel* lblCue = nullptr;
    LevelBar* m_levelBar = nullptr;
    QPushButton* cmdPractice = nullptr;
    QPushButton* cmdSlow = nullptr;
    QPushButton* cmdPinyin = nullptr;
    std::array<QLabel*, 13> Label2{};
    std::array<QLabel*, 45> Label13{};
    QWidget* WindowsMediaPlayer1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command4 = nullptr;
    QPushButton* Command8 = nullptr;
    QPushButton* Command9 = nullptr;
    QPushButton* Command10 = nullptr;
    QPushButton* Command11 = nullptr;
    QPushButton* Command12 = nullptr;
    Notice* m_notice = nullptr;
    ReciteControls* m_recite = nullptr;
    // Where the verse lines stand now, and the pieces the board has tiles for.
    QList<LineLayout> m_shownLayout;
    int m_boardPieces = -1;
};

} // namespace yd
