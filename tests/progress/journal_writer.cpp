// Appends practice lines to one player's journal through the program's own append, as fast as
// it can: "<folder> <name> <tag> <count>" appends count lines (0: until killed). Line i names
// the take "<tag>-<i>-" followed by a filler whose length varies from line to line, so lines
// of many lengths cross the file system's page boundaries. Prints "ready" and the microseconds
// one append takes after its first two appends; exits 1 as soon as an append fails. With a
// count, it first waits for a line on its input, so that several writers start together.
#include "core/progress/journal.h"

#include <QDate>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>

namespace {

QString takeName(const QString& tag, int i)
{
    return QStringLiteral("wav\\1\\1\\练习\\%1-%2-%3.wav")
        .arg(tag)
        .arg(i)
        .arg(QString(1 + (i * 131) % 900, QLatin1Char('x')));
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 5)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);
    const QString tag = QString::fromLocal8Bit(argv[3]);
    const int count = std::atoi(argv[4]);
    const yd::JournalTime start = yd::journalTime(QDate(2025, 3, 14), 8 * 3600);
    if (count > 0) {
        char go[8];
        if (!std::fgets(go, sizeof go, stdin))
            return 2;
    }
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; count == 0 || i < count; ++i) {
        const yd::JournalEntry entry =
            yd::takeEntry(start + i, yd::JournalEvent::Practice, yd::Volume::Upper, 1 + i % 6,
                          1 + i % 45, takeName(tag, i), i % 30000);
        if (!yd::appendJournalEntry(yd::AppFolder(folder), name, entry)) {
            std::printf("failed %d\n", i);
            std::fflush(stdout);
            return 1;
        }
        if (i == 1) {
            std::printf("ready %lld\n", static_cast<long long>(timer.nsecsElapsed() / 2000));
            std::fflush(stdout);
        }
    }
    return 0;
}
