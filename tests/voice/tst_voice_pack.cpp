// Voice packs between two installations: a teacher's voices go from one data folder to another
// whole, a pack read from another text or over a voice recorded here is held back, and a pack
// from nowhere good changes nothing.
#include "core/reader/playback.h"
#include "core/reader/volume_text.h"
#include "core/voice/library_form.h"
#include "core/voice/voice_overlay.h"
#include "core/voice/voice_pack.h"
#include "support/sandbox_folder.h"
#include "support/voice_takes.h"
#include "support/zip_builder.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace yd;
using namespace yd::test;
using namespace yd::voice;
using namespace Qt::StringLiterals;
using backup::Refusal;

Q_DECLARE_METATYPE(yd::backup::Refusal)

namespace {

const QDateTime kNow(QDate(2026, 12, 14), QTime(9, 30));

QByteArray mp3Voice(double hz)
{
    const std::optional<PreparedVoice> voice = prepareVoice(spokenTake({.hz = hz}), 48000, 1);
    return voice ? encodeLibraryMp3(*voice).mp3 : QByteArray();
}

QByteArray flacTake(double hz)
{
    const PracticeTake take = practiceTakeOf(spokenTake({.hz = hz}));
    std::vector<qint16> pcm(size_t(take.pcm.size() / 2));
    std::memcpy(pcm.data(), take.pcm.constData(), size_t(take.pcm.size()));
    return encodeFlac(pcm, 48000, 1);
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file and folder under a folder with a hash of each file's bytes.
QMap<QString, QByteArray> snapshot(const QString& folder)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        entries.insert(path, it.fileInfo().isFile() ? sha256Hex(bytesOf(path)) : "folder");
    }
    return entries;
}

QByteArray textHashOf(const SandboxFolder& folder, int piece)
{
    return pieceTextHash(readPiece(folder.file(u"\\txt\\韵对晨读上卷.txt"_s), piece).fields);
}

// A data folder of the synthetic volume, with the machine's narration of every pair of piece 1.
struct Install
{
    explicit Install(const QString& volume = SandboxFolder::syntheticVolume())
    {
        folder.writeGbk(u"\\txt\\韵对晨读上卷.txt"_s, volume);
        for (int pair = 1; pair <= 6; ++pair)
            folder.writeBytes(u"\\mp3\\1\\%1\\1.mp3"_s.arg(pair), "machine");
    }
    AppFolder app() const { return AppFolder(folder.path()); }
    QString voice(PairId id, const QString& extension = u"mp3"_s) const
    {
        return folder.file(AppFolder::voiceName(Volume::Upper, id.pair, id.piece, extension));
    }
    // A teacher's voice recorded here, or brought by a pack.
    void record(PairId id, const QByteArray& mp3, const QByteArray& take, Origin origin)
    {
        VoiceOverlay overlay(app(), Volume::Upper);
        PairRecord record;
        record.origin = origin;
        record.reader = u"王老师"_s;
        record.recorded = kNow.addDays(-3);
        record.textHash = textHashOf(folder, id.piece);
        QVERIFY(overlay.install({{id, mp3, take, record}}).ok());
    }

    SandboxFolder folder;
};

struct Voices
{
    QByteArray mp3a = mp3Voice(300);
    QByteArray mp3b = mp3Voice(420);
    QByteArray mp3c = mp3Voice(520);
    QByteArray flacA = flacTake(300);
};

const Voices& voices()
{
    static const Voices made;
    return made;
}

} // namespace

class TestVoicePack : public QObject
{
    Q_OBJECT

private slots:
    // Three voices recorded in one folder, packed, and taken into another: the same bytes, the
    // takes with them, the reader and the text noted, and from then on those pairs play there.
    void roundTripBetweenTwoFolders()
    {
        Install school;
        school.record({1, 1}, voices().mp3a, voices().flacA, Origin::Studio);
        school.record({2, 1}, voices().mp3b, {}, Origin::Studio);
        school.record({6, 45}, voices().mp3c, {}, Origin::Studio);
        QTemporaryDir out;
        const QString pack = out.filePath(u"上卷老师示范.zip"_s);
        const ExportResult made = exportPack(school.app(), Volume::Upper, pack, true, kNow);
        QVERIFY2(made.ok(), qPrintable(made.ok() ? QString() : made.written.error().message));
        QCOMPARE(made.pairs, 3);
        QVERIFY(
            !exportPack(school.app(), Volume::Upper, pack, true, kNow).ok()); // never over a file

        Install home;
        const ImportResult taken = importPack(pack, home.app(), {false, kNow, {}});
        QVERIFY2(taken.ok(), qPrintable(taken.refused.reason));
        QCOMPARE(taken.installed, (QList<PairId>{{1, 1}, {2, 1}, {6, 45}}));
        QCOMPARE(taken.reader, u"王老师"_s);
        QCOMPARE(bytesOf(home.voice({1, 1})), voices().mp3a);
        QCOMPARE(bytesOf(home.voice({1, 1}, u"flac"_s)), voices().flacA);
        QCOMPARE(bytesOf(home.voice({2, 1})), voices().mp3b);
        QVERIFY(!QFile::exists(home.voice({2, 1}, u"flac"_s)));
        QCOMPARE(bytesOf(home.voice({6, 45})), voices().mp3c);
        QCOMPARE(modelReadingFile(home.app(), Volume::Upper, 1, 1), home.voice({1, 1}));
        const VoiceOverlay overlay(home.app(), Volume::Upper);
        const PairRecord record = overlay.manifest().pairs.value({2, 1});
        QCOMPARE(record.origin, Origin::Pack);
        QCOMPARE(record.reader, u"王老师"_s);
        QCOMPARE(record.recorded, kNow.addDays(-3));
        QCOMPARE(overlay.teacherCount(), 3);

        // Taken again, nothing changes.
        const ImportResult again = importPack(pack, home.app(), {false, kNow, {}});
        QVERIFY(again.installed.isEmpty());
        QCOMPARE(again.unchanged.size(), 3);

        // Without the takes, only the mp3s travel.
        const QString small = out.filePath(u"small.zip"_s);
        QVERIFY(exportPack(school.app(), Volume::Upper, small, false, kNow).ok());
        Install third;
        QVERIFY(importPack(small, third.app()).ok());
        QVERIFY(QFile::exists(third.voice({1, 1})));
        QVERIFY(!QFile::exists(third.voice({1, 1}, u"flac"_s)));
    }

    // A school's own wording of a piece: the pairs read from the other text stay out, named.
    void pairsOfAnotherTextAreSkippedAndNamed()
    {
        Install school;
        school.record({1, 1}, voices().mp3a, {}, Origin::Studio);
        school.record({3, 2}, voices().mp3b, {}, Origin::Studio);
        QTemporaryDir out;
        const QString pack = out.filePath(u"pack.zip"_s);
        QVERIFY(exportPack(school.app(), Volume::Upper, pack, true, kNow).ok());

        QString ownText = SandboxFolder::syntheticVolume();
        ownText.replace(u"p2-7。"_s, u"另一句。"_s);
        Install other(ownText);
        const ImportResult taken = importPack(pack, other.app(), {false, kNow, {}});
        QVERIFY(taken.ok());
        QCOMPARE(taken.installed, (QList<PairId>{{1, 1}}));
        QCOMPARE(taken.otherText, (QList<PairId>{{3, 2}}));
        QVERIFY(!QFile::exists(other.voice({3, 2})));
    }

    // A voice recorded on this computer is replaced only with force, and kept first; one that
    // came from an earlier pack is replaced as any pack's would be.
    void voicesRecordedHereNeedForceAndAreKept()
    {
        Install school;
        school.record({1, 1}, voices().mp3a, {}, Origin::Studio);
        school.record({2, 1}, voices().mp3a, {}, Origin::Studio);
        QTemporaryDir out;
        const QString pack = out.filePath(u"pack.zip"_s);
        QVERIFY(exportPack(school.app(), Volume::Upper, pack, true, kNow).ok());

        Install home;
        home.record({1, 1}, voices().mp3b, voices().flacA, Origin::Studio);
        home.record({2, 1}, voices().mp3c, {}, Origin::Pack);
        const ImportResult held = importPack(pack, home.app(), {false, kNow, {}});
        QVERIFY(held.ok());
        QCOMPARE(held.recordedHere, (QList<PairId>{{1, 1}}));
        QCOMPARE(held.installed, (QList<PairId>{{2, 1}}));
        QCOMPARE(bytesOf(home.voice({1, 1})), voices().mp3b);
        QCOMPARE(bytesOf(home.voice({2, 1})), voices().mp3a);

        const ImportResult forced = importPack(pack, home.app(), {true, kNow, {}});
        QVERIFY(forced.ok());
        QCOMPARE(forced.replaced, (QList<PairId>{{1, 1}}));
        QCOMPARE(bytesOf(home.voice({1, 1})), voices().mp3a);
        QVERIFY(!QFile::exists(home.voice({1, 1}, u"flac"_s)));
        QCOMPARE(forced.keptFolders.size(), 1);
        QCOMPARE(bytesOf(forced.keptFolders.first() + u"/1/1/1.mp3"_s), voices().mp3b);
        QCOMPARE(bytesOf(forced.keptFolders.first() + u"/1/1/1.flac"_s), voices().flacA);
    }

    void hostilePacksAreRefused_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<Refusal>("refusal");
        const SandboxFolder folder;
        folder.writeGbk(u"\\txt\\韵对晨读上卷.txt"_s, SandboxFolder::syntheticVolume());
        const QByteArray mp3 = voices().mp3a;
        const auto manifestFor = [&](const QList<std::pair<PairId, QByteArray>>& files,
                                     int pairOverride = 0) {
            VoiceManifest manifest;
            manifest.volume = Volume::Upper;
            for (const auto& [id, bytes] : files) {
                PairRecord record;
                record.recorded = kNow;
                record.textHash = textHashOf(folder, id.piece);
                record.mp3Sha256 = sha256Hex(bytes);
                manifest.pairs.insert(id, record);
            }
            QByteArray json = manifest.toJson();
            if (pairOverride)
                json.replace("\"pair\": 1",
                             QByteArray("\"pair\": " + QByteArray::number(pairOverride)));
            return json;
        };
        const ZipEntry manifest{"manifest.json", manifestFor({{{1, 1}, mp3}})};
        const ZipEntry voice{"pairs/1/1.mp3", mp3};
        QTest::newRow("control: one voice") << buildZip({manifest, voice}) << Refusal::None;

        const auto renamed = [&](const QByteArray& name) {
            ZipEntry e = voice;
            e.name = name;
            return buildZip({manifest, e});
        };
        QTest::newRow("path traversal") << renamed("../pairs/1/1.mp3") << Refusal::UnsafeName;
        QTest::newRow("absolute path")
            << renamed("/tmp/yd-voice-escape.mp3") << Refusal::UnsafeName;
        QTest::newRow("not a file a pack holds")
            << renamed("wav/1/1/1/1.wav") << Refusal::NotChildFile;
        ZipEntry link = voice;
        link.data = "../../../../etc/passwd";
        link.attributes = 0120777u << 16;
        QTest::newRow("symbolic link") << buildZip({manifest, link}) << Refusal::Link;
        QTest::newRow("duplicate entries")
            << buildZip({manifest, voice, voice}) << Refusal::Duplicate;
        ZipEntry huge = voice;
        huge.data = QByteArray(4096, '\0');
        huge.deflate = true;
        huge.declaredSize = 1LL << 30;
        QTest::newRow("a 1 GB entry declared") << buildZip({manifest, huge}) << Refusal::TooLarge;
        const QByteArray wave = "RIFF" + QByteArray(4000, '\x11');
        QTest::newRow("a wave file named mp3")
            << buildZip({{"manifest.json", manifestFor({{{1, 1}, wave}})}, {"pairs/1/1.mp3", wave}})
            << Refusal::Unsupported;
        const QByteArray good = buildZip({manifest, voice});
        QTest::newRow("truncated") << good.left(good.size() * 2 / 3) << Refusal::Unreadable;
        QByteArray corrupt = good;
        const qsizetype data = corrupt.indexOf("pairs/1/1.mp3") + 13 + 100;
        corrupt[data] = char(corrupt[data] ^ 0x5A);
        QTest::newRow("corrupt data") << corrupt << Refusal::Damaged;
        QTest::newRow("not what the manifest says")
            << buildZip({{"manifest.json", manifestFor({{{1, 1}, voices().mp3b}})}, voice})
            << Refusal::Damaged;
        QTest::newRow("a voice the manifest does not name")
            << buildZip({manifest, voice, {"pairs/2/1.mp3", mp3}}) << Refusal::Damaged;
        QTest::newRow("a voice the manifest names, missing")
            << buildZip({{"manifest.json", manifestFor({{{1, 1}, mp3}, {{2, 1}, mp3}})}, voice})
            << Refusal::Damaged;
        QTest::newRow("a pair 7") << buildZip({{"manifest.json", manifestFor({{{1, 1}, mp3}}, 7)},
                                               voice})
                                  << Refusal::Damaged;
        QTest::newRow("no manifest") << buildZip({voice}) << Refusal::NotChildFile;
        QTest::newRow("not a zip at all") << QByteArray("ID3\x03") << Refusal::Unreadable;
    }
    void hostilePacksAreRefused()
    {
        QFETCH(QByteArray, archive);
        QFETCH(Refusal, refusal);
        Install home;
        home.record({5, 9}, voices().mp3b, {}, Origin::Studio);
        QTemporaryDir elsewhere;
        const QString pack = elsewhere.filePath(u"来历不明.zip"_s);
        QFile file(pack);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(archive);
        file.close();
        const QMap<QString, QByteArray> before = snapshot(home.folder.sandboxPath());

        const ImportResult result = importPack(pack, home.app(), {true, kNow, {}});

        QCOMPARE(result.refused.refusal, refusal);
        QMap<QString, QByteArray> after = snapshot(home.folder.sandboxPath());
        if (refusal == Refusal::None) {
            QCOMPARE(bytesOf(home.voice({1, 1})), voices().mp3a);
        } else {
            QVERIFY(!result.refused.reason.isEmpty());
            QVERIFY(result.installed.isEmpty());
            QCOMPARE(after, before);
        }
        QVERIFY(!QFile::exists(u"/tmp/yd-voice-escape.mp3"_s));
    }

    // The tool killed at any moment of an import leaves every voice whole, or not there, and a
    // manifest that vouches only for voices in place.
    void killedImportLeavesWholeVoices()
    {
        Install school;
        {
            VoiceOverlay overlay(school.app(), Volume::Upper);
            QList<VoiceOverlay::Voice> all;
            for (int piece = 1; piece <= 5; ++piece) {
                PairRecord record;
                record.textHash = textHashOf(school.folder, piece);
                for (int pair = 1; pair <= 6; ++pair)
                    all.append({{pair, piece}, voices().mp3a, voices().flacA, record});
            }
            QVERIFY(overlay.install(all).ok());
        }
        QTemporaryDir out;
        const QString pack = out.filePath(u"pack.zip"_s);
        QVERIFY(exportPack(school.app(), Volume::Upper, pack, true, kNow).ok());
        const auto import = [&pack](const Install& home) {
            auto* tool = new QProcess;
            tool->start(QStringLiteral(YD_DATA_TOOL),
                        {u"voice"_s, u"import"_s, u"--app"_s, home.folder.path(), pack});
            return tool;
        };
        qint64 span = 0;
        {
            Install home;
            QElapsedTimer clock;
            clock.start();
            std::unique_ptr<QProcess> whole(import(home));
            QVERIFY(whole->waitForFinished(60'000));
            QCOMPARE(whole->exitCode(), 0);
            span = clock.elapsed();
        }
        for (int run = 0; run < 12; ++run) {
            Install home;
            std::unique_ptr<QProcess> tool(import(home));
            QVERIFY(tool->waitForStarted());
            QTest::qWait(int(QRandomGenerator::global()->bounded(qint64(1), span + 1)));
            tool->kill();
            tool->waitForFinished();
            const VoiceOverlay overlay(home.app(), Volume::Upper);
            for (int piece = 1; piece <= 5; ++piece) {
                for (int pair = 1; pair <= 6; ++pair) {
                    const PairId id{pair, piece};
                    if (QFile::exists(home.voice(id)))
                        QCOMPARE(bytesOf(home.voice(id)), voices().mp3a);
                    if (QFile::exists(home.voice(id, u"flac"_s)))
                        QCOMPARE(bytesOf(home.voice(id, u"flac"_s)), voices().flacA);
                }
            }
            for (auto it = overlay.manifest().pairs.cbegin(); it != overlay.manifest().pairs.cend();
                 ++it)
                QCOMPARE(sha256Hex(bytesOf(home.voice(it.key()))), it->mp3Sha256);
        }
    }

    // The data tool's two commands, as a school's administrator types them.
    void dataToolCommands()
    {
        Install school;
        school.record({1, 1}, voices().mp3a, voices().flacA, Origin::Studio);
        Install home;
        home.record({1, 1}, voices().mp3b, {}, Origin::Studio);
        QTemporaryDir out;
        const QString pack = out.filePath(u"上卷.zip"_s);
        const auto run = [](const QStringList& arguments, QString* said = nullptr) {
            QProcess tool;
            tool.start(QStringLiteral(YD_DATA_TOOL), arguments);
            tool.waitForFinished(60'000);
            if (said)
                *said =
                    QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
            return tool.exitCode();
        };
        QCOMPARE(run({u"voice"_s, u"export"_s, u"--app"_s, school.folder.path(), u"--volume"_s,
                      u"1"_s, u"--out"_s, pack}),
                 0);
        QString said;
        QCOMPARE(run({u"voice"_s, u"import"_s, u"--app"_s, home.folder.path(), pack}, &said), 3);
        QVERIFY2(said.contains(u"piece 1, pair 1 (lines 1-2): skipped, recorded on this computer "
                               u"(give --force to replace it)"_s),
                 qPrintable(said));
        QCOMPARE(bytesOf(home.voice({1, 1})), voices().mp3b);
        QCOMPARE(run({u"voice"_s, u"import"_s, u"--app"_s, home.folder.path(), u"--force"_s, pack}),
                 0);
        QCOMPARE(bytesOf(home.voice({1, 1})), voices().mp3a);
        QCOMPARE(run({u"voice"_s, u"export"_s, u"--app"_s, school.folder.path(), u"--volume"_s,
                      u"3"_s, u"--out"_s, pack}),
                 2);
    }
};

QTEST_GUILESS_MAIN(TestVoicePack)
#include "tst_voice_pack.moc"
