#pragma once

#include <QWidget>

namespace yd {

class AppController;

// The reader window: one piece in its line group, read aloud, with status and navigation.
class lwdy final : public QWidget
{
    Q_OBJECT

public:
    explicit lwdy(AppController& app, QWidget* parent = nullptr);

    // The opening sequence: runs at every opening of the window.
    void Form_Load();
    // Closes the window for good without ending the program (the home window takes over).
    void unload();

    // Number text of the piece on display; the recorder names its file with it.
    QString WavNo;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    AppController& m_app;
    bool m_unloading = false;
};

} // namespace yd
