// Seeds a per-user data folder under a file-size limit, as on a disk that fills up during the
// seed, and prints "seeded" or "failed" with the kind of failure and the file it stopped at;
// the problem lines go to stderr as the program prints them.
// Usage: data_seeder LIMIT_BYTES PROGRAM_DIR DATA_FOLDER
#include "core/app/data_location.h"
#include "support/system_faults.h"

#include <QTextStream>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 4)
        return 2;
    if (!yd::test::limitFileSize(QByteArray(argv[1]).toLongLong()))
        return 3;
    const yd::DataLocation location =
        yd::locateData(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    const yd::SeedResult seeded = yd::seedDataFolder(location);
    QTextStream err(stderr);
    for (const QString& line : yd::seedProblemLines(seeded, location))
        err << line << Qt::endl;
    QTextStream out(stdout);
    if (seeded.lastWrite) {
        out << (seeded.ok() ? "seeded" : "incomplete") << Qt::endl;
        return 0;
    }
    const char* kinds[] = {"disk-full", "permission", "other"};
    out << "failed " << kinds[int(seeded.lastWrite.error().kind)] << ' ' << seeded.failedName
        << Qt::endl;
    return 0;
}
