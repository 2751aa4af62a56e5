// Writes one data file through the program's own writer under a file-size limit, as on a disk
// that fills up during the write, and prints what the writer reported: "saved", or "failed"
// and the kind of failure ("disk-full", "permission", "other").
// Usage: short_writer LIMIT_BYTES state|status|take APP_FOLDER
#include "core/app/session.h"
#include "core/common/app_folder.h"
#include "core/reader/reading_status.h"
#include "core/recorder/wave_file.h"
#include "support/fakes.h"
#include "support/system_faults.h"

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 4)
        return 2;
    const qint64 limit = QByteArray(argv[1]).toLongLong();
    const QByteArray what = argv[2];
    const QString folder = QString::fromLocal8Bit(argv[3]);
    if (!yd::test::limitFileSize(limit))
        return 3;

    yd::WriteResult result;
    if (what == "state") {
        yd::test::FakeClock clock;
        yd::test::RecordingPageLauncher pages;
        yd::Session session({yd::AppFolder(folder), QString()}, clock, pages);
        yd::SessionState& state = session.state();
        state.UserNo = QStringLiteral("2");
        state.BookName = yd::Volume::Lower;
        state.TextGroupFlag = 3;
        result = session.WriteStateFile();
    } else if (what == "status") {
        result = yd::markPiece(yd::AppFolder(folder).file(u"\\txt\\1\\2号选手3.txt"), 7, 0);
    } else if (what == "take") {
        const yd::WaveFormat mono16{2, 16, 11025, 1, 22050};
        result = yd::writeWaveFile(yd::AppFolder(folder).file(u"\\wav\\1\\2\\3\\4.wav"), mono16,
                                   QByteArray(4000, '\x11'));
    } else {
        return 2;
    }
    if (result) {
        std::puts("saved");
    } else {
        const char* kinds[] = {"disk-full", "permission", "other"};
        std::printf("failed %s\n", kinds[int(result.error().kind)]);
    }
    return 0;
}
