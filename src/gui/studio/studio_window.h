#pragma once

#include <QString>
#include <QWidget>

#include <array>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace yd {

class DesignLayout;
class FileChooser;
class LevelBar;
class Notice;
class VerseLabel;

namespace voice {
class VoiceStudio;
}

// 录示范, the voice studio: the piece as large as the reader shows its full text, the pair being
// recorded lit, a tile per pair (whose voice it has, how long it runs, the microphone's level
// while it is recorded), and the studio's keys as buttons down the right. What it shows comes
// from the VoiceStudio, which it mirrors after every change. It opens maximized over the reader
// and closes itself when the teacher is done; an unkept take is let go only once the teacher
// says so in the window itself.
class StudioWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StudioWindow)

public:
    // Packs are written to and read from `documentsFolder` unless the teacher picks another.
    StudioWindow(voice::VoiceStudio& studio, FileChooser& files, QString documentsFolder,
                 QWidget* parent = nullptr);
    ~StudioWindow() override;

    void Form_Load();

signals:
    // The window has closed and is about to be deleted.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void buildConfirmation();
    void addKeys();
    void showStudio();
    void showStatus();
    void showLevel(double level);
    void exportPack();
    void importPack();
    void requestClose();

    voice::VoiceStudio& m_studio;
    FileChooser& m_files;
    QString m_documents;
    DesignLayout* m_layout = nullptr;
    bool m_closing = false;

    QLabel* lblTitle = nullptr;
    QLabel* lblProgress = nullptr;
    QLabel* lblPiece = nullptr;
    QLabel* lblReader = nullptr;
    QLineEdit* edtReader = nullptr;
    QLabel* lblStatus = nullptr;
    QLabel* lblKeys = nullptr;
    QLabel* lblBand = nullptr;
    std::array<VerseLabel*, 12> m_lines{};
    std::array<QPushButton*, 6> m_tiles{};
    std::array<LevelBar*, 6> m_meters{};
    QPushButton* cmdRecord = nullptr;
    QPushButton* cmdKeep = nullptr;
    QPushButton* cmdListen = nullptr;
    QPushButton* cmdMachine = nullptr;
    QPushButton* cmdNextMissing = nullptr;
    QPushButton* cmdPrevious = nullptr;
    QPushButton* cmdNext = nullptr;
    QPushButton* cmdExport = nullptr;
    QPushButton* cmdImport = nullptr;
    QPushButton* cmdClose = nullptr;
    QFrame* frmConfirm = nullptr;
    QLabel* lblConfirm = nullptr;
    QPushButton* cmdDiscard = nullptr;
    QPushButton* cmdStay = nullptr;
    Notice* m_notice = nullptr;
};

} // namespace yd
