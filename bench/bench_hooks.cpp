#include "bench_hooks.h"
#include "painted_end.h"

#include "core/reader/media_player.h"
#include "gui/app/app_controller.h"
#include "gui/home/home_window.h"
#include "gui/reader/reader_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <utility>

namespace yd {

namespace {

// Runs `then` once the watched window has painted for the first time and the paint has been
// handed to the window system.
class AfterFirstPaint final : public QObject
{
public:
    AfterFirstPaint(QObject* parent, std::function<void()> then)
        : QObject(parent), m_then(std::move(then))
    {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_then) {
            QTimer::singleShot(0, qApp, std::exchange(m_then, {}));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_then;
};

void afterHomePainted(AppController& app, std::function<void()> then)
{
    QTimer::singleShot(0, &app, [&app, then = std::move(then)] {
        if (form0* home = app.homeWindow())
            home->installEventFilter(new AfterFirstPaint(home, then));
    });
}

// As a child does: the home window shows, then its first start button is pressed.
void openReaderFromHome(AppController& app)
{
    afterHomePainted(app, [&app] {
        if (form0* home = app.homeWindow()) {
            if (auto* button = home->findChild<QPushButton*>(QStringLiteral("Commandtext1")))
                button->click();
        }
    });
}

// How often the program's threads have given up or lost the processor so far: each wake-up of a
// sleeping thread adds one. Linux only; -1 elsewhere.
long long threadSwitches()
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    if (!tasks.exists())
        return -1;
    long long total = 0;
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:") ||
                line.startsWith("nonvoluntary_ctxt_switches:"))
                total += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
    }
    return total;
}

} // namespace

void installBenchmarkHooks(AppController& app, MediaPlayer& player)
{
    const QByteArray mode = qgetenv("YD_BENCH");
    if (mode.isEmpty())
        return;
    if (mode == "paint") {
        afterHomePainted(app, [] { bench::paintedSoEnd(); });
    } else if (mode == "reader") {
        openReaderFromHome(app);
        QTimer::singleShot(3000, qApp, [] { QCoreApplication::exit(0); });
    } else if (mode == "narrations") {
        // 下一首 and 上一首 in turn, the next press once the narration of the last one started.
        const int wanted = qMax(1, qEnvironmentVariableIntValue("YD_BENCH_NARRATIONS"));
        auto started = std::make_shared<int>(0);
        QObject::connect(&player, &MediaPlayer::itemStarted, &app, [&app, started, wanted] {
            if (++*started >= wanted) {
                QTimer::singleShot(300, qApp, [] { QCoreApplication::exit(0); });
                return;
            }
            QTimer::singleShot(30, &app, [&app, started] {
                if (lwdy* reader = app.readerWindow()) {
                    const QString name =
                        *started % 2 ? QStringLiteral("Command2") : QStringLiteral("Command1");
                    if (auto* button = reader->findChild<QPushButton*>(name))
                        button->click();
                }
            });
        });
        openReaderFromHome(app);
    } else if (mode == "idle-cpu") {
        openReaderFromHome(app);
        QTimer::singleShot(500, &player, [&player] { player.setUrl(QString()); });
        QTimer::singleShot(1500, qApp, [] {
            // The reading of /proc stays outside the processor time measured.
            const long long switches = threadSwitches();
            const std::clock_t start = std::clock();
            QTimer::singleShot(10000, qApp, [start, switches] {
                const double ms = double(std::clock() - start) * 1000.0 / CLOCKS_PER_SEC;
                // This timer's own wake-up is one of them.
                const long long wakeups = threadSwitches() - switches;
                std::printf("idle-cpu-ms %.1f\n", ms);
                std::printf("idle-wakeups %lld\n", wakeups);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        });
    }
}

} // namespace yd
