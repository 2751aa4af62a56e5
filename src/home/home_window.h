#pragma once

#include <QWidget>

namespace yd {

class AppController;

// The home window: player, volume and status lists, the fourteen start buttons.
class form0 final : public QWidget
{
    Q_OBJECT

public:
    explicit form0(AppController& app, QWidget* parent = nullptr);

    // HomeLoad: runs at every load of the window.
    void Form_Load();
    // Closes the window for good without ending the program (the reader takes over).
    void unload();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    AppController& m_app;
    bool m_unloading = false;
};

} // namespace yd
