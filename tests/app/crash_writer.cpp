// Rewrites the state file and a status file through the program's own writers, over and over,
// alternating between two contents, until it is killed. Prints "ready" and the microseconds one
// round of writes takes, once both versions have been written.
#include "core/app/session.h"
#include "core/common/app_folder.h"
#include "core/reader/reading_status.h"
#include "support/fakes.h"

#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 2)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString statusFile = yd::AppFolder(folder).file(u"\\txt\\1\\2号选手3.txt");
    yd::test::FakeClock clock;
    yd::test::RecordingPageLauncher pages;
    yd::Session session({yd::AppFolder(folder), QString()}, clock, pages);

    yd::StatusValues first{};
    yd::StatusValues second{};
    for (int piece = 1; piece <= yd::kPiecesPerVolume; ++piece) {
        first[piece] = piece % 3;
        second[piece] = (piece + 1) % 3;
    }
    QElapsedTimer timer;
    timer.start();
    for (unsigned round = 0;; ++round) {
        // After two whole rounds, both versions exist; tell the killer how long a round takes so
        // that its kills land inside the writes, however slow this build is.
        if (round == 2) {
            std::printf("ready %lld\n", static_cast<long long>(timer.nsecsElapsed() / 2000));
            std::fflush(stdout);
        }
        const bool odd = round % 2;
        yd::SessionState& state = session.state();
        state.UserNo = odd ? QStringLiteral("2") : QStringLiteral("1");
        state.userNoIsNumber = false;
        state.BookName = odd ? yd::Volume::Lower : yd::Volume::Upper;
        state.TextGroupFlag = odd ? 3 : 0;
        session.WriteStateFile();
        yd::writeStatusFile(statusFile, odd ? second : first);
    }
}
