// How long a hiding step (F8: 看全文 → 首字提示 → 全隐藏) takes to redraw the reader: the model
// steps, the verse lines take their new masks, and the window paints what changed, as the event
// loop does after a key, with the full text (全文) of each piece of 上卷 at 1920 × 1080. One
// frame is 16 ms. The same step with the whole window repainted is given beside it.
// Usage: hiding_step VERSE_FILE   (data/verse/上卷.txt, UTF-8, one field per line)
#include "bench_doubles.h"
#include "core/app/platform.h"
#include "core/app/session.h"
#include "core/common/app_folder.h"
#include "core/common/text_file.h"
#include "core/lesson/reader_model.h"
#include "core/reader/media_player.h"
#include "core/reader/practice_devices.h"
#include "gui/common/fonts.h"
#include "gui/reader/reader_window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace yd;

using yd::bench::MemorySettings;
using yd::bench::NoPages;
using yd::bench::SilentPlayer;

namespace {

class NoSound final : public PracticeAudio
{
public:
    bool hasMicrophone() const override { return false; }
    bool startCapture() override { return false; }
    PracticeTake stopCapture() override { return {}; }
    bool isCapturing() const override { return false; }
    bool startPlayback(const PracticeTake&) override { return false; }
    void stopPlayback() override {}
    bool isPlaying() const override { return false; }
};

// Counts the paints of a widget, to be sure each measured step was drawn.
class PaintCounter final : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installFontSubstitutions();
    if (argc < 2) {
        std::fputs("usage: hiding_step VERSE_FILE\n", stderr);
        return 2;
    }
    QFile source(QString::fromLocal8Bit(argv[1]));
    if (!source.open(QIODevice::ReadOnly)) {
        std::fputs("hiding_step: cannot read the verse\n", stderr);
        return 2;
    }
    QString verse = QString::fromUtf8(source.readAll());
    verse.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(u'\n', QStringLiteral("\r\n"));
    QTemporaryDir dir;
    const AppFolder folder(dir.path());
    const QString volume = folder.file(AppFolder::volumeName(Volume::Upper));
    QDir().mkpath(QFileInfo(volume).path());
    if (!writeGbkFile(volume, verse)) {
        std::fputs("hiding_step: cannot write the volume\n", stderr);
        return 1;
    }

    SystemClock clock;
    NoPages pages;
    MemorySettings settings;
    SilentPlayer player;
    NoSound sound;
    QtPracticeClock practiceClock;
    Session session({folder, QString()}, clock, pages);
    SessionState& s = session.state();
    s.UserNo = QStringLiteral("1");
    s.BookName = Volume::Upper;
    s.TextGroupFlag = 3;
    s.player = Player::numbered(1);
    s.flag = GroupCode::fromNumber(10);
    ReaderModel model(session, player, settings, sound, practiceClock);
    model.open();
    lwdy window(model, player, settings);
    window.Form_Load();
    window.setGeometry(0, 0, 1920, 1080);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;

    PaintCounter counter;
    window.findChild<QWidget*>(QStringLiteral("Label2_1"))->installEventFilter(&counter);
    std::vector<double> wall;
    std::vector<double> cpu;
    std::vector<double> whole;
    int unpainted = 0;
    for (int piece = 1; piece <= 45; ++piece) {
        for (int step = 0; step < 3; ++step) {
            const int before = counter.paints;
            QElapsedTimer timer;
            const std::clock_t start = std::clock();
            timer.start();
            model.stepHidingLevel();
            QCoreApplication::processEvents();
            wall.push_back(double(timer.nsecsElapsed()) / 1e6);
            cpu.push_back(1000.0 * double(std::clock() - start) / CLOCKS_PER_SEC);
            unpainted += counter.paints == before;
        }
        for (int step = 0; step < 3; ++step) {
            QElapsedTimer timer;
            timer.start();
            model.stepHidingLevel();
            window.repaint();
            whole.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        model.stepForward();
        QCoreApplication::processEvents();
    }
    std::printf("hiding-step-ms %.2f\n", percentile(wall, 0.5));
    std::printf("hiding-step-p95-ms %.2f\n", percentile(wall, 0.95));
    std::printf("hiding-step-cpu-ms %.2f\n", percentile(cpu, 0.5));
    std::printf("hiding-step-whole-window-ms %.2f\n", percentile(whole, 0.5));
    std::printf("  %zu steps of the full text at 1920 x 1080, slowest %.2f ms; %d not drawn\n",
                wall.size(), percentile(wall, 1.0), unpainted);
    return unpainted == 0 ? 0 : 1;
}
