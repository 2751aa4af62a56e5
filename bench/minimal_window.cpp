// The yardstick for start-up and memory: the least a Qt Widgets program can be, one empty
// maximized window. BENCH_MODE=paint ends once its first paint has reached the window system,
// without tearing anything down, as the program and the floor do. BENCH_MODE=multimedia also
// loads Qt Multimedia the way the reader does (device list, one output stream) and ends after
// 3 s.
#include "painted_end.h"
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
            QTimer::singleShot(0, qApp, [] { yd::bench::paintedSoEnd(); });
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
