// The roster reader on an arbitrary roster file, followed by what the home window does with it.
#include "core/app/platform.h"
#include "core/app/session.h"
#include "fuzz_support.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static yd::fuzz::FixedClock clock;
    static yd::fuzz::NoPages pages;
    const QString folder = yd::fuzz::appFolder();
    yd::fuzz::writeFile(folder + QStringLiteral("/选手名单.txt"), data, size);
    // No fallback file: the fuzzer must not grow a file on every oversized roster.
    yd::Session session({yd::AppFolder(folder), QString()}, clock, pages);
    session.LoadPlayerRoster();
    const QStringList entries = session.playerListEntries();
    if (entries.size() != session.PlayerCount() || session.PlayerCount() > yd::kMaxPlayers)
        std::abort();
    // The first and last entries are enough to reach every branch of the selection; choosing all
    // of them would spend the run on file writes.
    if (!entries.isEmpty()) {
        for (const QString& entry : {entries.first(), entries.last()}) {
            session.SelectPlayer(entry);
            (void)session.avatarPath(QStringLiteral(".jpg"));
        }
    }
    return 0;
}
