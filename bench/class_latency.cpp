// The class page for 45 children, each with a year of evenings in the journal and status files
// of every line group: from the moment it is asked for until it has been drawn at 1920 x 1080.
// Median of several runs, after one warm-up.
//
// Usage: class_latency [children]     prints "class-page-ms <median>" and its processor time.
#include "bench_doubles.h"
#include "core/app/platform.h"
#include "core/common/app_folder.h"
#include "core/progress/journal.h"
#include "core/reader/reading_status.h"
#include "gui/common/fonts.h"
#include "gui/progress/class_page.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace yd;

using yd::bench::NoPages;

namespace {

// A year of evenings: on five days of seven a few marks and takes.
void writeChild(const AppFolder& app, const Player& child, QRandomGenerator& random)
{
    const QDate today = QDate::currentDate();
    QByteArray bytes = "time,volume,group,piece,event,from,to\r\n";
    for (int day = 365; day >= 1; --day) {
        if (random.bounded(7) < 2)
            continue;
        JournalTime t = journalTime(today.addDays(-day), 17 * 3600);
        for (int i = 0; i < 6; ++i, t += 90) {
            const int group = 1 + int(random.bounded(10));
            const int piece = 1 + int(random.bounded(kPiecesPerVolume));
            if (i % 3 == 0)
                bytes += journalLine(
                    markEntry(t, Volume::Upper, group, piece, kStatusWaiting, kStatusKnown));
            else
                bytes +=
                    journalLine(takeEntry(t, JournalEvent::Practice, Volume::Upper, group, piece,
                                          QStringLiteral("wav\\1\\%1\\practice\\%2\\1-x.wav")
                                              .arg(child.storageKey())
                                              .arg(piece),
                                          6000));
        }
    }
    QFile journal(*app.journalFile(child.name()));
    journal.open(QIODevice::WriteOnly);
    journal.write(bytes);
    for (int group = 1; group <= 10; ++group) {
        StatusValues status{};
        for (int piece = 1; piece <= kPiecesPerVolume; ++piece)
            status[piece] = int(random.bounded(3));
        writeStatusFile(*app.statusFile(Volume::Upper, child.name(), *GroupCode::fromNumber(group)),
                        status);
    }
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    installFontSubstitutions();
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 45;
    QTemporaryDir dir;
    const AppFolder app(dir.filePath(QStringLiteral("app")));
    QDir().mkpath(app.file(QStringLiteral("txt/journal")));
    QDir().mkpath(app.file(QStringLiteral("txt/1")));
    QRandomGenerator random(7);
    QList<Player> children;
    for (int i = 1; i <= count; ++i) {
        children.append(*Player::fromText(QStringLiteral("学生%1").arg(i)));
        writeChild(app, children.last(), random);
    }

    SystemClock clock;
    NoPages pages;
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int run = 0; run < 8; ++run) {
        QElapsedTimer timer;
        const std::clock_t start = std::clock();
        timer.start();
        ClassPage page(app, children, Volume::Upper, clock, pages,
                       dir.filePath(QStringLiteral("docs")));
        page.resize(1920, 1080);
        const QPixmap drawn = page.grab();
        if (drawn.isNull() || page.grid()->progress().children.size() != std::size_t(count))
            return 1;
        if (run == 0)
            continue; // the warm-up: fonts and caches
        wall.push_back(double(timer.nsecsElapsed()) / 1e6);
        cpu.push_back(double(std::clock() - start) * 1000.0 / CLOCKS_PER_SEC);
    }
    std::printf("class-page-ms %.1f\n", median(wall));
    std::printf("class-page-cpu-ms %.1f\n", median(cpu));
    return 0;
}
