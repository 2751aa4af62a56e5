// The bookshelf with every book installed: from F3 on the home window until the shelf has been
// drawn, and from a click on a volume until the home window has been drawn again for the new
// book. A child with status files in every volume, so every count on the shelf is read.
// Medians of several runs after one warm-up, at 1920 x 1080.
//
// Usage: shelf_latency SOURCE_ROOT   prints "shelf-open-ms <median>" and "book-switch-ms <median>"
#include "bench_doubles.h"
#include "bench_figures.h"
#include "core/app/platform.h"
#include "core/app/session.h"
#include "core/common/records.h"
#include "core/common/text_file.h"
#include "core/reader/bookshelf.h"
#include "core/reader/reading_status.h"
#include "gui/common/file_chooser.h"
#include "gui/common/fonts.h"
#include "gui/home/home_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <vector>

using namespace yd;

namespace {

class NoFiles final : public FileChooser
{
public:
    QString fileToWrite(QWidget*, const QString&, const QString&, const QString&) override
    {
        return {};
    }
    QString fileToRead(QWidget*, const QString&, const QString&, const QString&) override
    {
        return {};
    }
};

QString utf8(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).replace(u'\n', QStringLiteral("\r\n"));
}

// The primer and every book of the sources, as the data tool installs them.
bool install(const QString& sourceRoot, const AppFolder& app)
{
    const QDir verse(sourceRoot + QStringLiteral("/data/verse"));
    for (const Volume volume : kPrimerVolumes) {
        const QString name =
            volume == Volume::Upper ? QStringLiteral("上卷.txt") : QStringLiteral("下卷.txt");
        QDir().mkpath(QFileInfo(app.volumeFile(volume)).path());
        if (!writeGbkFile(app.volumeFile(volume), utf8(verse.filePath(name))))
            return false;
    }
    const QDir books(sourceRoot + QStringLiteral("/data/books"));
    for (const Book book : kBooks) {
        const QDir source(books.filePath(bookKey(book)));
        if (book == Book::Primer || !source.exists(QStringLiteral("book.txt")))
            continue;
        QDir().mkpath(QFileInfo(*app.bookFile(book)).path());
        if (!writeGbkFile(*app.bookFile(book), utf8(source.filePath(QStringLiteral("book.txt")))))
            return false;
        for (int n = 1; source.exists(QStringLiteral("%1.txt").arg(n)); ++n) {
            const Volume volume = *Volume::of(book, n);
            QDir().mkpath(QFileInfo(app.volumeFile(volume)).path());
            if (!writeGbkFile(app.volumeFile(volume),
                              utf8(source.filePath(QStringLiteral("%1.txt").arg(n)))))
                return false;
        }
    }
    QDir().mkpath(app.file(QStringLiteral("txt")));
    writeGbkFile(app.rosterFile(), QStringLiteral("\"2号选手\"\r\n\"1号选手\"\r\n"));
    writeGbkFile(app.stateFile(), QStringLiteral("\"1\",\"1\",3\r\n"));
    writeGbkFile(app.dailyFile(), QStringLiteral("01-01-2000\r\n"));
    // Every volume of every book has the child's ten status files.
    for (const ShelfBook& book : readShelf(app)) {
        for (const ShelfVolume& v : book.volumes) {
            for (const GroupCode group : GroupCode::all()) {
                StatusValues values{};
                for (int piece = 1; piece <= kPiecesPerVolume; ++piece)
                    values[piece] = piece % 3;
                const QString path = *app.statusFile(v.volume, QStringLiteral("1号选手"), group);
                QDir().mkpath(QFileInfo(path).path());
                if (!writeStatusFile(path, values))
                    return false;
            }
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    installFontSubstitutions();
    if (argc < 2) {
        std::fprintf(stderr, "usage: shelf_latency SOURCE_ROOT\n");
        return 2;
    }
    QTemporaryDir dir;
    const AppFolder app(dir.filePath(QStringLiteral("app")));
    if (!install(QString::fromLocal8Bit(argv[1]), app)) {
        std::fprintf(stderr, "could not lay out the books\n");
        return 1;
    }
    SystemClock clock;
    bench::NoPages pages;
    bench::MemorySettings settings;
    Session session({app, QString()}, clock, pages, &settings);
    NoFiles files;
    form0 home(session, files, dir.path());
    home.resize(1920, 1080);
    home.Form_Load();
    home.show();
    if (!QTest::qWaitForWindowExposed(&home))
        return 1;

    std::vector<double> open;
    std::vector<double> change;
    const QStringList volumes{QStringLiteral("cmdVolume_tangshi_1"),
                              QStringLiteral("cmdVolume_primer_1")};
    for (int run = 0; run < 9; ++run) {
        qint64 start = bench::nowNs();
        QTest::keyClick(&home, Qt::Key_F3);
        QWidget* shelf = home.findChild<QWidget*>(QStringLiteral("frmShelf"));
        if (!shelf || !shelf->isVisible() || home.grab().isNull())
            return 1;
        const double opened = double(bench::nowNs() - start) / 1e6;
        auto* chip = home.findChild<QPushButton*>(volumes.at(run % 2));
        if (!chip)
            return 1;
        start = bench::nowNs();
        chip->click();
        if (shelf->isVisible() || home.grab().isNull())
            return 1;
        const double changed = double(bench::nowNs() - start) / 1e6;
        if (run == 0)
            continue; // the warm-up: fonts and caches
        open.push_back(opened);
        change.push_back(changed);
    }
    std::printf("shelf-open-ms %s\n", qPrintable(bench::figures(open)));
    std::printf("book-switch-ms %s\n", qPrintable(bench::figures(change)));
    return 0;
}
