#pragma once

#include "core/app/platform.h"
#include "core/app/session.h"
#include "core/common/app_folder.h"
#include "core/common/history.h"
#include "core/recorder/capture_commands.h"

#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace yd {

// The mini recorder without its widgets: the record/stop/listen/save procedures, the 300 ms tick
// with its 30-second limit, the five stored settings and the visible state the window shows.
// Elapsed times come from the monotonic clock. Every handler ends by emitting changed(); the
// window mirrors the state into its controls and runs its timer while timerEnabled() holds.
class MiniRecorder final : public QObject
{
    Q_OBJECT

public:
    static constexpr int kToolbarButtons = 6;
    // Toolbar keys by position 1..6.
    static const std::array<QString, kToolbarButtons>& toolbarKeys();
    static const QString kRecordCaption; // "录  音"
    static const QString kStopCaption;   // "停  止"

    MiniRecorder(Mdl_Sub& capture, Clock& clock, SettingsStore& settings,
                 const SessionState& session, AppFolder folder,
                 std::function<std::optional<int>()> wavNo, QObject* parent = nullptr);

    // Loading and unloading of the window (placement is the window's own).
    void Form_Load();
    void Form_Unload();

    void Command1_Click();
    void Command2_Click();
    // Saves, then asks the window to unload. A save that fails keeps the window open with its
    // take, so the child can try again once the cause is gone.
    void Command3_Click();
    void Toolbar1_ButtonClick(const QString& key);
    void Timer1_Timer();
    // The user moved the slider; its value is read when playback starts.
    void setSliderValue(int value);

    const QString& command1Caption() const { return m_command1Caption; }
    // Position 1..6.
    bool toolbarButtonEnabled(int position) const { return m_toolbarEnabled.at(position - 1); }
    int sliderMinimum() const { return m_sliderMin; }
    int sliderMaximum() const { return m_sliderMax; }
    // Not clamped to the range: it counts whole seconds and may pass the maximum.
    int sliderValue() const { return m_sliderValue; }
    const QString& lengthText() const { return m_lengthText; }
    bool timerEnabled() const { return m_timerEnabled; }
    bool isPlaying() const { return m_isPlaying; }
    const QString& elapsedText() const { return m_elapsedText; }
    const QString& waveFileName() const { return m_waveFileName; }
    bool waveAutomaticSave() const { return m_waveAutomaticSave; }

    // Where saved takes are noted; nothing is noted without one.
    void setHistory(History* history) { m_history = history; }

signals:
    void changed();
    void hideRequested();
    void unloadRequested();
    // Something the child should know: a save that failed and why, or no sound device.
    void notice(const QString& text);

private:
    // Nothing is reported as saved that was not: on failure the reason goes out as a notice.
    bool SaveRecording();
    void StartRecording();
    void StopRecording();
    void PlayRecording();
    void ResetRecorder();

    void ReadSettings();
    void WriteSettings();
    // One line in the player's history for a take saved; never stops or delays the recorder.
    void noteSave();
    // The saved take of the shown piece, relative to the folder; none without a piece, a single
    // pair or a player.
    std::optional<QString> takeName() const;
    void setLength(const QString& value);
    void setToolbar(std::initializer_list<int> positions, bool enabled);

    Mdl_Sub& m_capture;
    Clock& m_clock;
    SettingsStore& m_settings;
    const SessionState& m_session;
    AppFolder m_folder;
    History* m_history = nullptr;
    std::function<std::optional<int>()> m_wavNo;

    // Design state of the window's controls.
    QString m_command1Caption = kRecordCaption;
    std::array<bool, kToolbarButtons> m_toolbarEnabled{true, true, true, true, true, true};
    int m_sliderMin = 0;
    int m_sliderMax = 10;
    int m_sliderValue = 0;
    QString m_lengthText;
    bool m_timerEnabled = false;

    qint64 m_tickStartMs = 0;
    // The take on the device: whether one was recorded since the device was opened afresh,
    // when it began and, once stopped, how long it ran.
    bool m_takeRecorded = false;
    bool m_takeRunning = false;
    qint64 m_takeStartMs = 0;
    std::optional<qint64> m_takeMs;
    QString m_elapsedText;
    bool m_isPlaying = false;
    QString m_waveFileName;
    bool m_waveAutomaticSave = true;
};

} // namespace yd
