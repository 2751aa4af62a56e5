#pragma once

#include "core/app/platform.h"
#include "core/app/session.h"
#include "core/lesson/reader_model.h"
#include "core/progress/journal_history.h"
#include "core/recorder/capture_commands.h"
#include "core/voice/voice_studio.h"
#include "gui/home/home_window.h"
#include "gui/progress/growth_window.h"
#include "gui/reader/reader_window.h"
#include "gui/recorder/recorder_window.h"
#include "gui/studio/studio_window.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

namespace yd {

class FileChooser;
class MediaPlayer;
class PracticeAudio;
class PracticeClock;
class SoundSystem;

// What the windows need from the platform; owned by main for the whole run.
struct AppServices
{
    Clock& clock;
    PageLauncher& launcher;
    SettingsStore& settings;
    MediaPlayer& player;
    CaptureDevice& capture;
    // Guided practice's microphone, speaker and clock; the default devices and the event loop
    // when not given.
    PracticeAudio* practiceAudio = nullptr;
    PracticeClock* practiceClock = nullptr;
    // Where the studio asks which voice pack to write or read; the system's file dialog when
    // not given.
    FileChooser* files = nullptr;
    // The sound system whose server, when it goes away and when it is back, the window in front
    // tells of; none when not given.
    SoundSystem* sound = nullptr;
};

// Owns what outlives the windows (the session, the reader's state) and moves the user between
// them: the home window closes when a reader opens and is loaded anew when the reader returns.
// Each window is shown with application modality and reports back by signal, so a test can
// drive the whole flow step by step without nested event loops.
class AppController final : public QObject
{
    Q_OBJECT

public:
    AppController(Session& session, AppServices services, QObject* parent = nullptr);
    ~AppController() override;

    Session& session() { return m_session; }
    const AppServices& services() const { return m_services; }
    // The reader's piece, list and voice; outlives the reader window.
    ReaderModel& readerModel() { return m_readerModel; }
    ReaderState& readerState() { return m_readerModel.state(); }

    // Program start: loads the home window and shows it as the ordinary main window.
    void start();

    // A start button: closes the home window, stores the line group and opens the reader.
    void OpenGroup(const QString& code);
    // 返回首页: closes the reader and loads the home window again.
    void ReturnHome();
    // 成长记录 (or F9): shows the growth page modally over the home window.
    void openGrowth();
    // 班级 (or Ctrl+L): the class's names, over the home window.
    void openRoster();
    // 班级进度 (or F11): the class grid, over the home window.
    void openClassPage();
    // A cell of the class page: the reader opens for that child on that piece.
    void openChildPiece(const Player& player, Volume volume, int group, int piece);
    // A review entry of the growth page: the reader opens in the group, on the piece.
    void openReview(int group, int piece, bool recite);
    // Where the growth page saves its reports; the user's documents folder unless set.
    void setReportFolder(const QString& folder) { m_reportFolder = folder; }
    const QString& reportFolder() const { return m_reportFolder; }
    // 退  出: ends the program at once; no window is told and nothing is written.
    void Exit();
    // 我要录音: shows the mini recorder modally over the reader. The window is loaded at its
    // first opening and kept while it only hides itself; once it has unloaded, the next opening
    // loads a fresh one.
    void openRecorder();
    // F10 in the reader: the voice studio, maximized over the reader, on the shown piece. The
    // reader goes on without reloading when it closes.
    void openStudio();
    // A window was closed by its frame while no other window is open: the program ends.
    void windowClosedByUser();
    // F1 in any window: the guide page in the user's browser.
    void openGuide();

    form0* homeWindow() const { return m_home; }
    lwdy* readerWindow() const { return m_reader; }
    newrecorder* recorderWindow() const { return m_recorder; }
    GrowthWindow* growthWindow() const { return m_growth; }
    StudioWindow* studioWindow() const { return m_studioWindow; }
    voice::VoiceStudio& studio() { return m_studio; }
    // The capture layer and its format fields, kept for the whole run.
    Mdl_Sub& captureLayer() { return m_capture; }

signals:
    // The recorder window has been shown.
    void recorderRequested();
    // The program should end (the event loop quits; tests watch this instead).
    void quitRequested();

protected:
    // F1 is caught before any window sees it, so every window the program shows, also one added
    // later, opens the guide with it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadHome(bool modal);
    // In the window in front: the last modal window shown, else the reader or the home window.
    void showSoundNotice(const QString& text);
    // `hiding`: the level the piece opens at, for this player from now on.
    void openReader(GroupCode group, int piece, std::optional<HidingLevel> hiding = std::nullopt);

    Session& m_session;
    AppServices m_services;
    JournalHistory m_history;
    std::unique_ptr<PracticeAudio> m_ownPracticeAudio;
    std::unique_ptr<PracticeClock> m_ownPracticeClock;
    std::unique_ptr<FileChooser> m_ownFiles;
    // The cue sounds made at build time; the reader's practice plays them.
    CueSounds m_cues;
    ReaderModel m_readerModel;
    voice::VoiceStudio m_studio;
    QPointer<StudioWindow> m_studioWindow;
    QPointer<form0> m_home;
    QPointer<lwdy> m_reader;
    Mdl_Sub m_capture;
    QPointer<newrecorder> m_recorder;
    QPointer<GrowthWindow> m_growth;
    QString m_reportFolder;
    // The status list of the home window while the reader shows a review piece.
    std::optional<qint16> m_listBeforeReview;
};

} // namespace yd
