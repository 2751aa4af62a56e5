// The program's own start (runProgram), with a test's hands on the windows once the home window
// is up. The test copies it beside the installed program, so that it finds its data exactly as
// the program does. It prints what a user would see and hear:
//   desktop: <the name desktops match the windows to the menu entry by>
//   notice: <the home window's notice, empty when none shows>
// and, given a status list:
//   narration: <the file that starts playing, "none" when nothing plays>
//   piece: <the piece on display>
//   marked                     (after pressing 已会朗读, given "mark")
// Usage: installed_driver [LIST_ENTRY [mark]]
#include "core/reader/media_player.h"
#include "gui/app/app_controller.h"
#include "gui/app/program.h"
#include "gui/common/notice.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

namespace {

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

void clickEntry(QListWidget* list, const QString& text)
{
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    if (found.isEmpty())
        return;
    list->scrollToItem(found.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(found.first()).center());
}

void click(QWidget* window, const QString& name)
{
    if (auto* button = window->findChild<QPushButton*>(name))
        QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

int main(int argc, char* argv[])
{
    const QString list = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const bool mark = argc > 2 && qstrcmp(argv[2], "mark") == 0;
    int programArgc = 1;
    return yd::runProgram(
        programArgc, argv, [list, mark](yd::AppController& app, yd::MediaPlayer& player) {
            yd::form0* home = app.homeWindow();
            const auto* notice = home ? home->findChild<yd::Notice*>() : nullptr;
            out() << "desktop: " << QGuiApplication::desktopFileName() << Qt::endl;
            out() << "notice: " << (notice && notice->isVisible() ? notice->text() : QString())
                  << Qt::endl;
            if (list.isEmpty() || !home) {
                QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
                return;
            }
            QObject::connect(&player, &yd::MediaPlayer::itemStarted, &app,
                             [&app, mark](int, const QString& path) {
                                 out() << "narration: " << path << Qt::endl;
                                 out() << "piece: "
                                       << (app.readerState().WavNo
                                               ? QString::number(*app.readerState().WavNo)
                                               : QString())
                                       << Qt::endl;
                                 if (mark && app.readerWindow()) {
                                     click(app.readerWindow(), QStringLiteral("Command9"));
                                     out() << "marked" << Qt::endl;
                                 }
                                 QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
                             });
            // Nothing matches the list: nothing plays.
            QTimer::singleShot(15000, qApp, [] {
                out() << "narration: none" << Qt::endl;
                QCoreApplication::exit(0);
            });
            clickEntry(home->findChild<QListWidget*>(QStringLiteral("List2")), list);
            click(home, QStringLiteral("Commandtext1"));
        });
}
