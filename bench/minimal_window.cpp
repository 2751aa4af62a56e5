// The yardstick for start-up and memory: the least a Qt Widgets program can be, one empty
// maximized window. BENCH_MODE=paint ends after the first paint; BENCH_MODE=multimedia also loads
// Qt Multimedia the way the reader does (device list, one output stream) and ends after 3 s.
#include "silent_stream.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace {

class Window final : public QWidget
{
protected:
    void paintEvent(QPaintEvent*) override
    {
        if (qgetenv("BENCH_MODE") == "paint" && !m_done) {
            m_done = true;
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
    }

private:
    bool m_done = false;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    Window window;
    window.showMaximized();
    std::unique_ptr<yd::bench::SilentStream> stream;
    if (qgetenv("BENCH_MODE") == "multimedia") {
        stream = std::make_unique<yd::bench::SilentStream>();
        QTimer::singleShot(3000, &app, [] { QCoreApplication::exit(0); });
    }
    return app.exec();
}
