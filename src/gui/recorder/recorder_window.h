#pragma once

#include "core/recorder/mini_recorder.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QSlider;
class QTimer;
class QToolBar;

namespace yd {

class DesignLayout;

class Notice;

// The mini recorder window: three large buttons over a six-button toolbar, a slider and the
// length readout. The procedures live in MiniRecorder; the window forwards its controls' events
// and shows the recorder's state. Hiding keeps everything running; closing unloads: the device
// is closed, the settings written, and the window deletes itself.
class newrecorder final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(newrecorder)

public:
    newrecorder(Mdl_Sub& capture, Clock& clock, SettingsStore& settings,
                const SessionState& session, const AppFolder& folder,
                std::function<std::optional<int>()> wavNo, QWidget* parent = nullptr);
    ~newrecorder() override;

    // Places the window below and right of the reader (kept on its screen) and loads the
    // recorder. readerFrame is the reader window's outer geometry; the window is drawn at the
    // reader's scale.
    void Form_Load(const QRect& readerFrame, qreal scale = 1.0);

    MiniRecorder& recorder() { return m_recorder; }
    bool isLoaded() const { return m_loaded; }

signals:
    // The window has run its unload steps and is about to be deleted.
    void unloaded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void syncControls();
    void showToolbarPictures(qreal scale, qreal ratio);

    MiniRecorder m_recorder;
    bool m_loaded = false;
    bool m_syncing = false;
    DesignLayout* m_layout = nullptr;

    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;
    QToolBar* Toolbar1 = nullptr;
    QSlider* Slider1 = nullptr;
    QLabel* Lbl_Lenth = nullptr;
    QTimer* Timer1 = nullptr;
    Notice* m_notice = nullptr;
};

} // namespace yd
