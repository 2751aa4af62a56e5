#include "bench_hooks.h"

#include "app/app_controller.h"
#include "home/home_window.h"
#include "reader/media_player.h"
#include "reader/reader_window.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <memory>

namespace yd {

namespace {

class QuitAfterPaint final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            // After the paint has been handed to the window system, not before.
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_done = false;
};

} // namespace

void installBenchmarkHooks(AppController& app, MediaPlayer& player)
{
    const QByteArray mode = qgetenv("YD_BENCH");
    if (mode.isEmpty())
        return;
    if (mode == "paint") {
        QTimer::singleShot(0, &app, [&app] {
            if (form0* home = app.homeWindow())
                home->installEventFilter(new QuitAfterPaint(home));
        });
    } else if (mode == "reader") {
        QTimer::singleShot(0, &app, [&app] { app.OpenGroup(QStringLiteral("1")); });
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
        QTimer::singleShot(0, &app, [&app] { app.OpenGroup(QStringLiteral("1")); });
    } else if (mode == "idle-cpu") {
        QTimer::singleShot(0, &app, [&app] { app.OpenGroup(QStringLiteral("1")); });
        QTimer::singleShot(500, &player, [&player] { player.setUrl(QString()); });
        QTimer::singleShot(1500, qApp, [] {
            const std::clock_t start = std::clock();
            QTimer::singleShot(10000, qApp, [start] {
                const double ms = double(std::clock() - start) * 1000.0 / CLOCKS_PER_SEC;
                std::printf("idle-cpu-ms %.1f\n", ms);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        });
    }
}

} // namespace yd
