// The growth page with a journal of 100 000 lines: first the work that does not depend on its
// window (reading the journal and computing everything the page shows from it, then drawing the
// chart and the calendar at a full-screen size), then the page itself, from the moment it is
// asked for until every control of it has been drawn at 1920 x 1080. Medians of several runs,
// after one warm-up.
//
// Usage: growth_latency [lines]     prints "growth-<part>-ms <median>" lines.
#include "bench_doubles.h"
#include "core/app/platform.h"
#include "core/app/session.h"
#include "core/common/app_folder.h"
#include "core/progress/growth.h"
#include "core/progress/progress_painter.h"
#include "core/reader/media_player.h"
#include "gui/common/fonts.h"
#include "gui/progress/growth_window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

using namespace yd;

using yd::bench::NoPages;
using yd::bench::SilentPlayer;

namespace {

const QString kPlayer = QStringLiteral("1号选手");

// A child's two years: markings, recordings and dated practice takes, with the files of the
// takes of the last weeks still on disk, and status files that agree with the journal's end.
void writeFixture(const QString& app, int lines)
{
    QRandomGenerator random(42);
    QDir(app).mkpath(QStringLiteral("txt/journal"));
    QDir(app).mkpath(QStringLiteral("txt/1"));
    std::array<StatusValues, kLineGroupCount + 1> status{};
    for (StatusValues& v : status)
        v.fill(kStatusWaiting);
    const QDate today = QDate::currentDate();
    const JournalTime start = journalTime(today.addDays(-730), 0);
    const qint64 step = (journalTime(today, 0) - start) / lines;
    QByteArray bytes = "time,volume,group,piece,event,from,to\r\n";
    for (int i = 0; i < lines; ++i) {
        const JournalTime t = start + i * step;
        const int group = 1 + int(random.bounded(kLineGroupCount));
        const int piece = 1 + int(random.bounded(kPiecesPerVolume));
        const int volumeNumber = random.bounded(4) == 0 ? 2 : 1;
        const yd::Volume volume = volumeNumber == 2 ? yd::Volume::Lower : yd::Volume::Upper;
        const int kind = int(random.bounded(10));
        if (kind < 3) {
            const int to = random.bounded(3) == 0 ? kStatusLearning : kStatusKnown;
            bytes += journalLine(markEntry(t, volume, group, piece, kStatusWaiting, to));
            if (volume == yd::Volume::Upper)
                status[group][piece] = to;
        } else {
            const bool record = kind < 6;
            const QString file = record ? QStringLiteral("wav\\%1\\1\\%2\\%3.wav")
                                              .arg(volumeNumber)
                                              .arg(group)
                                              .arg(piece)
                                        : QStringLiteral("wav\\%1\\1\\练习\\%2-%3-%4.wav")
                                              .arg(volumeNumber)
                                              .arg(group)
                                              .arg(piece)
                                              .arg(formatJournalTime(t).left(10));
            bytes +=
                journalLine(takeEntry(t, record ? JournalEvent::Record : JournalEvent::Practice,
                                      volume, group, piece, file, 6000 + i % 9000));
            if (i > lines - lines / 50) {
                const QString path = yd::AppFolder(app).file(file);
                QDir().mkpath(QFileInfo(path).absolutePath());
                QFile(path).open(QIODevice::WriteOnly);
            }
        }
    }
    QFile journal(yd::AppFolder(app).file(*yd::AppFolder::journalName(kPlayer)));
    journal.open(QIODevice::WriteOnly);
    journal.write(bytes);
    journal.close();
    for (int group = 1; group <= kLineGroupCount; ++group)
        writeStatusFile(
            yd::AppFolder(app).file(QStringLiteral("\\txt\\1\\%1%2.txt").arg(kPlayer).arg(group)),
            status[group]);
    std::printf("journal-bytes %lld\n", static_cast<long long>(bytes.size()));
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Timing
{
    double wallMs = 0;
    double cpuMs = 0; // the processor time this process spent: on a busy shared machine the
                      // wall time also counts other programs' turns
};

Timing timeMs(const std::function<void()>& work, int runs = 9)
{
    work();
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        const std::clock_t start = std::clock();
        timer.start();
        work();
        wall.push_back(double(timer.nsecsElapsed()) / 1e6);
        cpu.push_back(double(std::clock() - start) * 1000.0 / CLOCKS_PER_SEC);
    }
    return {median(wall), median(cpu)};
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installFontSubstitutions();
    const int lines = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("app"));
    writeFixture(folder, lines);
    const QDateTime now = QDateTime::currentDateTime();
    const QDate today = now.date();
    const QString journalFile = yd::AppFolder(folder).file(*yd::AppFolder::journalName(kPlayer));

    GrowthData data;
    const Timing load = timeMs(
        [&] { data = loadGrowthData(yd::AppFolder(folder), kPlayer, yd::Volume::Upper, now); });
    std::printf("entries %zu, skipped %d, takes %zu, review %zu\n", data.journal.entries.size(),
                data.journal.skippedLines(), data.takes.size(), data.review.size());

    Journal journal;
    const Timing read = timeMs([&] { journal = readJournal(journalFile, journalTime(now)); });
    const GroupStatuses statuses =
        readGroupStatuses(yd::AppFolder(folder), kPlayer, yd::Volume::Upper);
    const Timing series = timeMs([&] { knownSeries(journal, yd::Volume::Upper, statuses, today); });
    const Timing calendar = timeMs([&] { practiceCalendar(journal, today); });
    const Timing takes = timeMs([&] {
        firstAndLatestTakes(journal, yd::Volume::Upper, takeFileExists(yd::AppFolder(folder)));
    });
    const Timing review = timeMs([&] { reviewToday(journal, yd::Volume::Upper, statuses, today); });

    // The page's two pictures at a 1920 x 1080 screen's size.
    QImage screen(1920, 1080, QImage::Format_RGB32);
    const ProgressStyle style{songFamilies(), 1.4};
    const Timing paint = timeMs([&] {
        screen.fill(Qt::white);
        QPainter painter(&screen);
        paintKnownChart(painter, QRectF(40, 120, 1200, 520), data.known, style);
        paintPracticeCalendar(painter, QRectF(40, 680, 900, 360), data.calendar, style);
    });

    // The page as 成长记录 opens it: built, loaded, laid out at full-screen size and drawn,
    // every control and both pictures, into one image of the window.
    SystemClock clock;
    NoPages pages;
    SilentPlayer player;
    Session session({yd::AppFolder(folder), QString()}, clock, pages);
    session.state().UserNo = QStringLiteral("1");
    session.state().BookName = Volume::Upper;
    session.state().player = *yd::Player::fromText(kPlayer);
    int reviewShown = 0;
    const Timing page = timeMs([&] {
        GrowthWindow window(session, player, dir.filePath(QStringLiteral("reports")));
        window.Form_Load();
        window.resize(1920, 1080);
        const QPixmap drawn = window.grab();
        reviewShown = int(window.data().review.size());
        if (drawn.isNull())
            std::exit(1);
    });
    std::printf("page review entries %d\n", reviewShown);

    std::printf("growth-load-ms %.1f\n", load.wallMs);
    std::printf("growth-paint-ms %.1f\n", paint.wallMs);
    std::printf("growth-load-cpu-ms %.1f\n", load.cpuMs);
    std::printf("growth-paint-cpu-ms %.1f\n", paint.cpuMs);
    std::printf("growth-page-ms %.1f\n", page.wallMs);
    std::printf("growth-page-cpu-ms %.1f\n", page.cpuMs);
    std::printf("  processor time of the parts: read and sort %.1f, chart series %.1f, calendar "
                "%.1f, takes %.1f, review %.1f\n",
                read.cpuMs, series.cpuMs, calendar.cpuMs, takes.cpuMs, review.cpuMs);
    return 0;
}
