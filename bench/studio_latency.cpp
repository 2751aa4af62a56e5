// How fast the voice studio answers a teacher, on the default output device:
//   - a 10 s take stopped until its first sample goes to the device, the take trimmed,
//     resampled and levelled on the way; beside it, the same take played back untouched;
//   - Enter until the reader's player hands the new voice's first sample to the device: the
//     take encoded and written, then played as the reader plays a pair; beside it, the player
//     starting a narration that is already there;
//   - a pack of all 270 pairs of a volume (each an mp3 and its take) taken into a new folder,
//     every entry checked; beside it, the same archive merely unpacked, each file written in
//     one step.
// Usage: studio_latency
#include "bench_figures.h"
#include "core/backup/entry_policy.h"
#include "core/backup/zip_io.h"
#include "core/common/text_file.h"
#include "core/reader/audio_file_player.h"
#include "core/reader/playback.h"
#include "core/reader/volume_text.h"
#include "core/voice/voice_pack.h"
#include "core/voice/voice_studio.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <vector>

using namespace yd;
using yd::bench::figures;
using yd::bench::nowNs;
using namespace yd::voice;

namespace {

constexpr int kRuns = 7;
constexpr int kPackRuns = 5;

// A teacher's take at 48 kHz: syllables four a second for `seconds`, with the room's quiet
// before and the 1.5 s of silence that ended it after.
PracticeTake takeOf(double seconds)
{
    const int rate = 48000;
    const auto lead = size_t(0.3 * rate);
    const auto voice = size_t(seconds * rate);
    const auto tail = size_t(1.5 * rate);
    PracticeTake take;
    take.format = {2, 16, rate, 1, 2 * rate};
    take.pcm.resize(qsizetype(lead + voice + tail) * 2);
    for (size_t i = lead; i < lead + voice; ++i) {
        const double t = double(i - lead) / rate;
        const double x = 0.4 * std::pow(std::sin(std::numbers::pi * 4 * t), 2) *
                         std::sin(2 * std::numbers::pi * 220 * t);
        const auto v = static_cast<qint16>(std::lround(x * 32767));
        std::memcpy(take.pcm.data() + i * 2, &v, 2);
    }
    return take;
}

// The microphone hands over a take made beforehand; the speaker is the real one.
class CannedTakeAudio final : public PracticeAudio
{
public:
    explicit CannedTakeAudio(QtPracticeAudio& speaker) : m_speaker(speaker)
    {
        connect(&m_speaker, &PracticeAudio::playbackFinished, this,
                &PracticeAudio::playbackFinished);
    }
    bool hasMicrophone() const override { return true; }
    bool startCapture() override { return m_capturing = true; }
    PracticeTake stopCapture() override
    {
        m_capturing = false;
        return take;
    }
    bool isCapturing() const override { return m_capturing; }
    bool startPlayback(const PracticeTake& t) override { return m_speaker.startPlayback(t); }
    void stopPlayback() override { m_speaker.stopPlayback(); }
    bool isPlaying() const override { return m_speaker.isPlaying(); }

    PracticeTake take;

private:
    QtPracticeAudio& m_speaker;
    bool m_capturing = false;
};

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Waits in a plain event loop until `done` or the time is up.
bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return done();
}

QString syntheticVolume()
{
    QString text;
    for (int p = 1; p <= kPieces; ++p) {
        text += QString::number(p) + u"\r\n" + QStringLiteral("第%1首\r\n").arg(p);
        for (int line = 1; line <= 12; ++line)
            text += QStringLiteral("天%1对地%2，\r\n").arg(p).arg(line);
    }
    return text;
}

bool layOut(const QString& root)
{
    AppFolder folder(root);
    for (const QString& name : AppFolder::installedFolderNames()) {
        if (!QDir().mkpath(folder.file(name)))
            return false;
    }
    return bool(writeGbkFile(folder.file(AppFolder::volumeName(Volume::Upper)), syntheticVolume()));
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString school = dir.filePath(QStringLiteral("school"));
    if (!layOut(school)) {
        std::fprintf(stderr, "cannot lay out a folder\n");
        return 1;
    }
    const AppFolder folder(school);
    // The machine's narration of the pair, as the library holds it.
    const std::optional<PreparedVoice> machine = [] {
        PracticeTake t = takeOf(3);
        std::vector<float> x(size_t(t.pcm.size() / 2));
        for (size_t i = 0; i < x.size(); ++i) {
            qint16 v;
            std::memcpy(&v, t.pcm.constData() + i * 2, 2);
            x[i] = float(v) / 32768.0f;
        }
        return prepareVoice(x, 48000, 1);
    }();
    const QByteArray machineMp3 = machine ? encodeLibraryMp3(*machine).mp3 : QByteArray();
    if (machineMp3.isEmpty() ||
        !writeFileAtomically(folder.narrationFile(Volume::Upper, 1, 1), machineMp3)) {
        std::fprintf(stderr, "cannot make the machine's narration\n");
        return 1;
    }

    QtPracticeAudio speaker;
    CannedTakeAudio audio(speaker);
    audio.take = takeOf(10);
    QtPracticeClock clock;
    AudioFilePlayer player;
    VoiceStudio studio(folder, audio, clock, player);
    studio.open(Volume::Upper, 1);
    qint64 written = -1;
    QObject::connect(&speaker, &QtPracticeAudio::firstSampleWritten,
                     [&written](qint64 ns) { written = ns; });
    qint64 played = -1;
    QObject::connect(&player, &AudioFilePlayer::firstSampleWritten,
                     [&played](qint64 ns) { played = ns; });

    std::vector<double> stopToPlayback;
    std::vector<double> rawPlayback;
    std::vector<double> enterToReader;
    std::vector<double> readerAlone;
    for (int run = 0; run <= kRuns; ++run) {
        // Stop → the take's first sample at the device.
        studio.toggleTake();
        written = -1;
        const qint64 stop = nowNs();
        studio.toggleTake();
        if (!waitFor([&] { return written >= 0; }, 3000)) {
            std::fprintf(stderr, "the take did not play back\n");
            return 1;
        }
        const double toPlayback = (written - stop) / 1e6;
        settle(300);

        // Enter → the new voice's first sample, as the reader starts the pair.
        played = -1;
        const qint64 enter = nowNs();
        studio.keep();
        player.setUrl(modelReadingFile(folder, Volume::Upper, 1, 1));
        if (!waitFor([&] { return played >= 0; }, 3000)) {
            std::fprintf(stderr, "the reader did not play the new voice\n");
            return 1;
        }
        const double toReader = (played - enter) / 1e6;
        player.setUrl(QString());
        settle(200);

        // References: the same take played untouched; the player starting a narration.
        written = -1;
        const qint64 bare = nowNs();
        speaker.startPlayback(audio.take);
        waitFor([&] { return written >= 0; }, 3000);
        const double raw = (written - bare) / 1e6;
        speaker.stopPlayback();
        played = -1;
        const qint64 start = nowNs();
        player.setUrl(folder.narrationFile(Volume::Upper, 1, 1));
        waitFor([&] { return played >= 0; }, 3000);
        const double alone = (played - start) / 1e6;
        player.setUrl(QString());
        studio.restoreMachineVoice();
        settle(200);
        if (run == 0)
            continue; // warm-up
        stopToPlayback.push_back(toPlayback);
        enterToReader.push_back(toReader);
        rawPlayback.push_back(raw);
        readerAlone.push_back(alone);
    }

    // A pack of all 270 pairs.
    {
        VoiceOverlay overlay(folder, Volume::Upper);
        const std::optional<PreparedVoice> voice = [&] {
            PracticeTake t = takeOf(3);
            std::vector<float> x(size_t(t.pcm.size() / 2));
            std::vector<qint16> pcm(x.size());
            std::memcpy(pcm.data(), t.pcm.constData(), size_t(t.pcm.size()));
            for (size_t i = 0; i < x.size(); ++i)
                x[i] = float(pcm[i]) / 32768.0f;
            return prepareVoice(x, 48000, 1);
        }();
        std::vector<qint16> pcm(size_t(audio.take.pcm.size() / 2));
        std::memcpy(pcm.data(), audio.take.pcm.constData(), size_t(audio.take.pcm.size()));
        const QByteArray mp3 = encodeLibraryMp3(*voice).mp3;
        const QByteArray take = encodeFlac(pcm, 48000, 1);
        const QList<QStringList> pieces =
            readAllPieces(folder.volumeFile(Volume::Upper)).value_or(QList<QStringList>());
        QList<VoiceOverlay::Voice> all;
        for (int piece = 1; piece <= kPieces && piece <= pieces.size(); ++piece) {
            PairRecord record;
            record.recorded = QDateTime::currentDateTime();
            record.textHash = pieceTextHash(pieces.at(piece - 1));
            for (int pair = 1; pair <= kPairs; ++pair)
                all.append({{pair, piece}, mp3, take, record});
        }
        if (!overlay.install(all).ok()) {
            std::fprintf(stderr, "cannot record the pack's voices\n");
            return 1;
        }
    }
    const QString pack = dir.filePath(QStringLiteral("pack.zip"));
    const ExportResult made =
        exportPack(folder, Volume::Upper, pack, true, QDateTime::currentDateTime());
    if (!made.ok()) {
        std::fprintf(stderr, "cannot make the pack: %s\n",
                     qPrintable(made.written.error().message));
        return 1;
    }
    std::vector<double> imports;
    std::vector<double> unpacks;
    for (int run = 0; run < kPackRuns; ++run) {
        const QString home = dir.filePath(QStringLiteral("home%1").arg(run));
        const QString plain = dir.filePath(QStringLiteral("plain%1").arg(run));
        if (!layOut(home) || !QDir().mkpath(plain))
            return 1;
        QElapsedTimer timer;
        timer.start();
        const ImportResult taken = importPack(pack, AppFolder(home));
        imports.push_back(timer.nsecsElapsed() / 1e6);
        if (!taken.ok() || taken.installed.size() != kPairs * kPieces) {
            std::fprintf(stderr, "the pack was not taken whole: %s\n",
                         qPrintable(taken.refused.reason));
            return 1;
        }
        timer.restart();
        backup::ZipReader archive(pack);
        std::vector<backup::ArchiveEntry> entries;
        const backup::EntryRules any{[](QStringView) { return true; }, {}, 1LL << 30, 100000, {}};
        if (!archive.open() || backup::listEntries(archive, any, entries))
            return 1;
        for (const backup::ArchiveEntry& entry : entries) {
            QByteArray bytes;
            const QString path = plain + u'/' + entry.relative;
            if (backup::readEntry(archive, entry, bytes) ||
                !QDir().mkpath(QFileInfo(path).absolutePath()) || !writeFileAtomically(path, bytes))
                return 1;
        }
        unpacks.push_back(timer.nsecsElapsed() / 1e6);
    }

    std::printf("studio_latency, %s, a 10 s take, a pack of %d pairs (%.1f MB)\n\n",
                qPrintable(QDate::currentDate().toString(Qt::ISODate)), made.pairs,
                QFileInfo(pack).size() / 1e6);
    std::printf("%-58s %s\n", "studio: take stop -> its first sample (10 s take)",
                qPrintable(figures(stopToPlayback)));
    std::printf("%-58s %s\n", "  reference: the same take played untouched",
                qPrintable(figures(rawPlayback)));
    std::printf("%-58s %s\n", "studio: Enter -> the new voice's first sample",
                qPrintable(figures(enterToReader)));
    std::printf("%-58s %s\n", "  reference: the player starting a narration",
                qPrintable(figures(readerAlone)));
    std::printf("%-58s %s\n", "studio: importing a 270-pair pack", qPrintable(figures(imports)));
    std::printf("%-58s %s\n", "  reference: the same archive unpacked unchecked",
                qPrintable(figures(unpacks)));
    return 0;
}
