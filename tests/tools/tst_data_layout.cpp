#include "app_layout.h"
#include "companion.h"
#include "narration.h"
#include "own_voice.h"
#include "verse_check.h"
#include "verse_fixture.h"

#include "core/common/app_folder.h"
#include "core/common/codec.h"
#include "core/common/version.h"
#include "core/reader/volume_text.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace yd;
using namespace yd::data;
using namespace yd::test;
using namespace Qt::StringLiterals;

namespace {

// Stands in for the speech programs: the "audio" is the text itself, delivered later through
// the event loop as the real pipeline does. Texts listed in `failing` fail; the trace of texts
// listed in `foreign` switches to English, as a real engine's does for words it cannot read.
class FakeSynthesizer final : public Synthesizer
{
public:
    QString identity() const override { return u"fake voice"_s; }
    void start(const QString& text, Done done) override
    {
        spoken.append(text);
        const bool fails = failing.contains(text);
        QTimer::singleShot(0, [text, done, fails]() {
            if (fails)
                done({}, u"synthesizer broke"_s);
            else
                done(audioFor(text), {});
        });
    }
    void trace(const QString& text, TraceDone done) override
    {
        const QString phonemes =
            foreign.contains(text) ? u"(en)S'a55n w'0n(cmn)"_s : u"s.'a55n_| t'uei51_|"_s;
        QTimer::singleShot(0, [phonemes, done]() { done(phonemes, {}); });
    }

    static QByteArray audioFor(const QString& text) { return "fake audio: " + text.toUtf8(); }

    QStringList spoken;
    QStringList failing;
    QStringList foreign;
};

// Stands in for the Node.js converter: the fixture's characters have one reading each.
class FakeConverter final : public PinyinConverter
{
public:
    std::optional<QString> convert(const QString& verseText, QString* error) override
    {
        ++calls;
        if (!available) {
            *error = u"node could not be started"_s;
            return std::nullopt;
        }
        return joinLines(companionLines(verseText.split(u'\n', Qt::SkipEmptyParts)));
    }
    bool available = true;
    int calls = 0;
};

// What the narration of sub-group k of a piece says.
QString speech(const QStringList& piece, int subGroup)
{
    return narrationSpeech(piece, companionLines(piece), subGroup);
}

// Piece `piece` out of a whole volume's lines.
QStringList pieceOf(const QStringList& volume, int piece)
{
    return volume.mid(fileLine(piece, 0) - 1, 14);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Every file below a folder with its content, to show that a refused command changed nothing.
QMap<QString, QByteArray> snapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path),
                     it.fileInfo().isDir() ? QByteArray("<folder>") : readFile(path));
    }
    return files;
}

void copyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    QDir().mkpath(to);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(path));
        QDir().mkpath(QFileInfo(target).absolutePath());
        QVERIFY(QFile::copy(path, target));
    }
    QDirIterator dirs(from, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (dirs.hasNext())
        QDir().mkpath(QDir(to).filePath(QDir(from).relativeFilePath(dirs.next())));
}

// A folder laid out once from the fixture's sources; copying it is far quicker than laying
// out anew, since every real write is made durable.
QString g_installed;

struct Fixture
{
    enum Start
    {
        Empty,
        Installed,
        SharedReadOnly, // the one laid-out folder itself, for tests that only look
    };

    explicit Fixture(Start start = Installed) : m_shared(start == SharedReadOnly)
    {
        for (int volume = 1; volume <= 2; ++volume)
            setSource(volume, volumeLines(volume));
        if (start == Installed)
            copyTree(g_installed, app());
    }

    QString app() const { return m_shared ? g_installed : root.filePath(u"app"_s); }
    QString source() const { return root.filePath(u"data"_s); }
    QString inApp(const QString& relative) const { return yd::AppFolder(app()).file(relative); }

    // The verse and its pinyin companion.
    void setSource(int volume, const QStringList& lines)
    {
        writeFile(sourceVolumePath(source(), volume), joinLines(lines).toUtf8());
        writeFile(companionPath(sourceVolumePath(source(), volume)),
                  joinLines(companionLines(lines)).toUtf8());
    }

    int layout()
    {
        out.clear();
        err.clear();
        QTextStream o(&out);
        QTextStream e(&err);
        return layoutApp(AppFolder(app()), source(), speech, converter, 2, {o, e});
    }

    int import(int volume, const QString& file)
    {
        out.clear();
        err.clear();
        QTextStream o(&out);
        QTextStream e(&err);
        return importVolume(AppFolder(app()), volume, file, speech, converter, 2, {o, e});
    }

    int reset(int volume, const QStringList& which)
    {
        out.clear();
        err.clear();
        QTextStream o(&out);
        QTextStream e(&err);
        return resetRecordings(AppFolder(app()), volume, which, speech, 2, {o, e});
    }

    bool m_shared = false;
    QTemporaryDir root;
    FakeSynthesizer speech;
    FakeConverter converter;
    QString out;
    QString err;
};

QString statusFile(int volume, const QString& player, int group)
{
    return u"\\txt\\%1\\%2%3.txt"_s.arg(volume).arg(player).arg(group);
}

} // namespace

class TestDataLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_installed.isValid());
        Fixture f(Fixture::Empty);
        QCOMPARE(f.layout(), int(kExitOk));
        QCOMPARE(f.err, QString());
        copyTree(f.app(), m_installed.path());
        g_installed = m_installed.path();
    }

    void volumeFilesReadBackThroughTheLoader_data()
    {
        QTest::addColumn<int>("volume");
        QTest::addColumn<int>("piece");
        QTest::newRow("上卷 1") << 1 << 1;
        QTest::newRow("上卷 30, short last pair") << 1 << 30;
        QTest::newRow("上卷 45") << 1 << 45;
        QTest::newRow("下卷 2") << 2 << 2;
        QTest::newRow("下卷 45") << 2 << 45;
    }
    void volumeFilesReadBackThroughTheLoader()
    {
        QFETCH(int, volume);
        QFETCH(int, piece);
        Fixture f(Fixture::SharedReadOnly);
        const QString file =
            f.inApp(AppFolder::volumeName(volume == 2 ? Volume::Lower : Volume::Upper));
        const PieceText loaded = readPiece(file, piece);
        QCOMPARE(loaded.outcome, PieceText::Outcome::Loaded);
        QCOMPARE(loaded.fields, pieceLines(volume, piece, piece % 10 == 0));
        // GBK with CR LF, one field per line and nothing else.
        QCOMPARE(readFile(file), encodeGbk(joinLines(volumeLines(volume), u"\r\n"_s)).value());
    }

    void installsTheStartingFiles()
    {
        Fixture f(Fixture::SharedReadOnly);

        QByteArray waiting;
        for (int i = 0; i < 45; ++i)
            waiting += " 2 \r\n";
        for (int volume = 1; volume <= 2; ++volume) {
            for (const QString& player : {u"1号选手"_s, u"2号选手"_s}) {
                for (int group = 1; group <= 10; ++group)
                    QCOMPARE(readFile(f.inApp(statusFile(volume, player, group))), waiting);
            }
        }
        QCOMPARE(readFile(f.inApp(u"\\选手名单.txt"_s)),
                 encodeGbk(u"\"2号选手\"\r\n\"1号选手\"\r\n"_s).value());

        const QByteArray daily = readFile(f.inApp(u"\\txt\\d.txt"_s));
        QVERIFY(daily.endsWith("\r\n"));
        const QDate date = QDate::fromString(QString::fromLatin1(daily.trimmed()), u"MM-dd-yyyy"_s);
        QVERIFY(date.isValid());
        QVERIFY(date < QDate::currentDate());
        QVERIFY(!QFileInfo::exists(f.inApp(u"\\txt\\init.txt"_s)));

        const QImage one(f.inApp(u"\\image\\1号选手.jpg"_s), "JPG");
        const QImage two(f.inApp(u"\\image\\2号选手.jpg"_s), "JPG");
        QVERIFY(!one.isNull());
        QVERIFY(!two.isNull());
        QCOMPARE(one.size(), two.size());
        QVERIFY(one.pixel(10, 10) != two.pixel(10, 10));

        for (const QString& page : {u"\\pages\\guide.html"_s, u"\\pages\\about.html"_s})
            QVERIFY(QString::fromUtf8(readFile(f.inApp(page))).contains(u"童声书房"));
        // The about page shows the version being built, as the programs' --version does.
        QVERIFY(QString::fromUtf8(readFile(f.inApp(u"\\pages\\about.html"_s)))
                    .contains(u"韵对晨读 "_s + QString::fromLatin1(kVersion)));
        for (int volume = 1; volume <= 2; ++volume) {
            for (int user = 1; user <= 2; ++user) {
                for (int k = 1; k <= 6; ++k)
                    QVERIFY(QFileInfo(f.inApp(u"\\wav\\%1\\%2\\%3"_s.arg(volume).arg(user).arg(k)))
                                .isDir());
            }
            // The pinyin the narration speaks goes with it.
            QCOMPARE(readFile(f.inApp(u"\\mp3\\%1\\pinyin.txt"_s.arg(volume))),
                     joinLines(companionLines(volumeLines(volume))).toUtf8());
        }
    }

    // A volume without pinyin gets the converter's, written beside it for review, and the
    // tool says so; without a converter there is no narration from a guess: nothing changes.
    void missingCompanion_data()
    {
        QTest::addColumn<bool>("converterRuns");
        QTest::newRow("converter runs") << true;
        QTest::newRow("no converter") << false;
    }
    void missingCompanion()
    {
        QFETCH(bool, converterRuns);
        Fixture f(Fixture::Empty);
        const QString verse = sourceVolumePath(f.source(), 2);
        QVERIFY(QFile::remove(companionPath(verse)));
        f.converter.available = converterRuns;

        const int code = f.layout();
        QCOMPARE(f.converter.calls, 1);
        if (converterRuns) {
            QCOMPARE(code, int(kExitOk));
            QVERIFY2(f.out.contains(u"下卷.pinyin.txt: was missing; made from the converter's "
                                    "first choices and NOT yet reviewed"),
                     qPrintable(f.out));
            const QByteArray made = joinLines(companionLines(volumeLines(2))).toUtf8();
            QCOMPARE(readFile(companionPath(verse)), made);
            QCOMPARE(readFile(converterOutputPath(verse)), made);
            QCOMPARE(readFile(f.inApp(u"\\mp3\\2\\1\\3.mp3"_s)),
                     FakeSynthesizer::audioFor(speech(pieceLines(2, 3), 1)));
        } else {
            QCOMPARE(code, int(kExitRefused));
            QVERIFY2(f.err.contains(u"下卷.pinyin.txt: missing, and the converter cannot make "
                                    "one: node could not be started"),
                     qPrintable(f.err));
            QVERIFY(!QFileInfo::exists(companionPath(verse)));
            QVERIFY(!QFileInfo::exists(f.app()));
            QCOMPARE(f.speech.spoken, QStringList());
        }
    }

    // A companion that does not fit its verse stops the layout before anything is changed, and
    // the message names the line and the character.
    void mismatchedCompanionIsRefused_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("named");
        QTest::newRow("syllable missing")
            << u"ding1 bing3"_s << u"ding1"_s
            << u"上卷.pinyin.txt, piece 3, line 2 (file line 32): 春 (character 5): no "
               "syllable, found the mark \"。\""_s;
        QTest::newRow("not Mandarin")
            << u"yi3 jia3"_s << u"yi3 jya3"_s
            << u"上卷.pinyin.txt, piece 3, line 2 (file line 32): 甲 (character 2): \"jya3\" is "
               "not a Mandarin syllable"_s;
        QTest::newRow("tone 6") << u"yi3 jia3"_s << u"yi3 jia6"_s
                                << u"甲 (character 2): \"jia6\" has the tone 6; tones are 1 to 5"_s;
        QTest::newRow("mark moved")
            << u"chun1。"_s << u"chun1，"_s
            << u"。 (character 6): the verse's mark belongs here, found \"，\""_s;
    }
    void mismatchedCompanionIsRefused()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, named);
        Fixture f;
        const QMap<QString, QByteArray> before = snapshot(f.app());
        QStringList pinyin = companionLines(volumeLines(1));
        QString& line = pinyin[fileLine(3, 3) - 1];
        QVERIFY(line.contains(from));
        line.replace(line.lastIndexOf(from), from.size(), to);
        writeFile(companionPath(sourceVolumePath(f.source(), 1)), joinLines(pinyin).toUtf8());
        f.speech.spoken.clear();

        QCOMPARE(f.layout(), int(kExitRefused));
        QVERIFY2(f.err.contains(named), qPrintable(f.err));
        QCOMPARE(f.speech.spoken, QStringList());
        QCOMPARE(snapshot(f.app()), before);
    }

    // A text the speech engine would read in another language is not spoken; the layout says
    // which pair it is and fails, and every other file is made.
    void textLeavingMandarinIsNotSpoken()
    {
        Fixture f;
        QStringList lines = volumeLines(1);
        lines[fileLine(4, 4) - 1].replace(4, 1, u"冬"_s); // line 3: pair 2
        f.setSource(1, lines);
        const QString pair = speech(pieceOf(lines, 4), 2);
        f.speech.foreign = {pair};
        f.speech.spoken.clear();

        QCOMPARE(f.layout(), int(kExitFailed));
        QVERIFY2(f.err.contains(u"上卷, piece 4, pair 2 (lines 3-4) (mp3\\1\\2\\4.mp3): the "
                                "speech engine leaves Mandarin for (en)"),
                 qPrintable(f.err));
        QCOMPARE(f.speech.spoken, QStringList());
        QVERIFY(!readManifest(AppFolder(f.app())).contains(u"1\\2\\4.mp3"_s));
    }

    // A teacher's recording stays through a layout, even one that changes its line; reset
    // brings the machine voice back for the chosen pairs only.
    void teacherRecordingStaysUntilReset()
    {
        Fixture f;
        const QByteArray teacher = "the teacher's own voice";
        QMap<QString, QByteArray> manifest = readManifest(AppFolder(f.app()));
        for (const QString& name : {u"1\\3\\12.mp3"_s, u"1\\5\\12.mp3"_s, u"2\\3\\12.mp3"_s}) {
            writeFile(f.inApp(u"\\mp3\\"_s + name), teacher);
            manifest.insert(name, ownRecordingKey(teacher));
        }
        QVERIFY(writeManifest(AppFolder(f.app()), manifest));
        QStringList lines = volumeLines(1);
        lines[fileLine(12, 6) - 1].replace(4, 1, u"秋"_s); // line 5: pair 3
        f.setSource(1, lines);
        f.speech.spoken.clear();

        QCOMPARE(f.layout(), int(kExitOk));
        QCOMPARE(f.speech.spoken, QStringList());
        QVERIFY2(f.out.contains(u"3 teacher's recordings kept"), qPrintable(f.out));
        QCOMPARE(readFile(f.inApp(u"\\mp3\\1\\3\\12.mp3"_s)), teacher);

        QCOMPARE(f.reset(1, {u"3"_s}), int(kExitOk));
        QCOMPARE(f.speech.spoken, QStringList{speech(pieceOf(lines, 12), 3)});
        QCOMPARE(readFile(f.inApp(u"\\mp3\\1\\3\\12.mp3"_s)),
                 FakeSynthesizer::audioFor(speech(pieceOf(lines, 12), 3)));
        QCOMPARE(readFile(f.inApp(u"\\mp3\\1\\5\\12.mp3"_s)), teacher);
        QCOMPARE(readFile(f.inApp(u"\\mp3\\2\\3\\12.mp3"_s)), teacher);

        f.speech.spoken.clear();
        QCOMPARE(f.reset(2, {u"3/12"_s}), int(kExitOk));
        QCOMPARE(readFile(f.inApp(u"\\mp3\\2\\3\\12.mp3"_s)),
                 FakeSynthesizer::audioFor(speech(pieceLines(2, 12), 3)));
        QCOMPARE(readFile(f.inApp(u"\\mp3\\1\\5\\12.mp3"_s)), teacher);
        QCOMPARE(f.reset(1, {u"7"_s}), int(kExitUsage));
    }

    // A narration file speaks the two lines of its sub-group: lines 2k-1 and 2k.
    void narrationSpeaksItsPair_data()
    {
        QTest::addColumn<int>("volume");
        QTest::addColumn<int>("subGroup");
        QTest::addColumn<int>("piece");
        QTest::newRow("上卷 k1 piece 1") << 1 << 1 << 1;
        QTest::newRow("上卷 k3 piece 12") << 1 << 3 << 12;
        QTest::newRow("下卷 k6 piece 45") << 2 << 6 << 45;
        QTest::newRow("下卷 k5 piece 20") << 2 << 5 << 20;
    }
    void narrationSpeaksItsPair()
    {
        QFETCH(int, volume);
        QFETCH(int, subGroup);
        QFETCH(int, piece);
        Fixture f(Fixture::SharedReadOnly);
        const QStringList lines = pieceLines(volume, piece, piece % 10 == 0);
        // The syllables of lines 2k-1 and 2k, whatever markup of rhythm stands between them.
        const QString pair = companionLine(lines.at(2 * subGroup)).remove(u'，') + u' ' +
                             companionLine(lines.at(2 * subGroup + 1)).remove(u'。');
        const QString spoken = speech(lines, subGroup);
        static const QRegularExpression markup(u"<[^>]*>"_s);
        QCOMPARE(QString(spoken).replace(markup, u" "_s).simplified(), pair);
        const QString file = u"\\mp3\\%1\\%2\\%3.mp3"_s.arg(volume).arg(subGroup).arg(piece);
        QCOMPARE(readFile(f.inApp(file)), FakeSynthesizer::audioFor(spoken));
    }

    void secondRunRemakesNothing()
    {
        Fixture f;
        const QMap<QString, QByteArray> first = snapshot(f.app());
        f.speech.spoken.clear();
        QCOMPARE(f.layout(), int(kExitOk));
        QCOMPARE(f.speech.spoken, QStringList());
        QCOMPARE(snapshot(f.app()), first);
    }

    void changedLineRemakesOnlyItsFile()
    {
        Fixture f;
        QStringList lines = volumeLines(1);
        QString& line = lines[fileLine(30, 8) - 1]; // line 7: sub-group 4
        line.replace(4, 1, u"秋"_s);
        f.setSource(1, lines);
        f.speech.spoken.clear();

        QCOMPARE(f.layout(), int(kExitOk));
        const QString pair = speech(pieceOf(lines, 30), 4);
        QVERIFY(pair.contains(u"qiu1"));
        QCOMPARE(f.speech.spoken, QStringList{pair});
        QCOMPARE(readFile(f.inApp(u"\\mp3\\1\\4\\30.mp3"_s)), FakeSynthesizer::audioFor(pair));
        QCOMPARE(readPiece(f.inApp(u"\\txt\\韵对晨读上卷.txt"_s), 30).fields.at(8),
                 lines.at(fileLine(30, 8) - 1));
    }

    void lostOrEmptyFileIsRemade_data()
    {
        QTest::addColumn<bool>("remove");
        QTest::newRow("removed") << true;
        QTest::newRow("emptied") << false;
    }
    void lostOrEmptyFileIsRemade()
    {
        QFETCH(bool, remove);
        Fixture f;
        const QString file = f.inApp(u"\\mp3\\2\\2\\7.mp3"_s);
        if (remove)
            QVERIFY(QFile::remove(file));
        else
            writeFile(file, {});
        f.speech.spoken.clear();
        QCOMPARE(f.layout(), int(kExitOk));
        const QString pair = speech(pieceLines(2, 7), 2);
        QCOMPARE(f.speech.spoken, QStringList{pair});
        QCOMPARE(readFile(file), FakeSynthesizer::audioFor(pair));
    }

    void failedNarrationIsRetriedNextRun()
    {
        Fixture f;
        QStringList lines = volumeLines(1);
        lines[fileLine(4, 6) - 1].replace(4, 1, u"秋"_s); // line 5: sub-group 3
        f.setSource(1, lines);
        const QString pair = speech(pieceOf(lines, 4), 3);
        f.speech.failing = {pair};
        QCOMPARE(f.layout(), int(kExitFailed));
        QVERIFY(f.err.contains(u"mp3\\1\\3\\4.mp3: synthesizer broke"));
        QVERIFY(readFile(f.inApp(u"\\mp3\\1\\3\\4.mp3"_s)) != FakeSynthesizer::audioFor(pair));

        f.speech.failing.clear();
        f.speech.spoken.clear();
        QCOMPARE(f.layout(), int(kExitOk));
        QCOMPARE(f.speech.spoken, QStringList{pair});
        QCOMPARE(readFile(f.inApp(u"\\mp3\\1\\3\\4.mp3"_s)), FakeSynthesizer::audioFor(pair));
    }

    // A new synthesizer voice or setting makes every file stale.
    void otherVoiceRemakesEverything()
    {
        Fixture f;
        QMap<QString, QByteArray> manifest = readManifest(AppFolder(f.app()));
        QVERIFY(manifest.contains(u"2\\6\\45.mp3"_s));
        for (QByteArray& key : manifest)
            key = "0"; // as left by a different voice
        QVERIFY(writeManifest(AppFolder(f.app()), manifest));
        f.speech.spoken.clear();
        QCOMPARE(f.layout(), int(kExitOk));
        QVERIFY(f.speech.spoken.contains(speech(pieceLines(2, 45), 6)));
        QVERIFY(f.speech.spoken.contains(speech(pieceLines(1, 1), 1)));
    }

    // Files that hold a child's progress or a school's choices survive a new layout.
    void existingFilesAreNeverOverwritten_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("status file")
            << statusFile(1, u"1号选手"_s, 3) << QByteArray(" 0 \r\n 1 \r\n");
        QTest::newRow("status file of 下卷 全文")
            << statusFile(2, u"2号选手"_s, 10) << QByteArray(" 1 \r\n");
        QTest::newRow("roster") << u"\\选手名单.txt"_s << encodeGbk(u"\"小明\"\r\n"_s).value();
        QTest::newRow("daily-launch file") << u"\\txt\\d.txt"_s << QByteArray("05-06-2025\r\n");
        QTest::newRow("avatar") << u"\\image\\2号选手.jpg"_s << QByteArray("a school's photo");
        QTest::newRow("state file") << u"\\txt\\init.txt"_s << QByteArray("\"2\",\"2\",1\r\n");
    }
    void existingFilesAreNeverOverwritten()
    {
        QFETCH(QString, relative);
        QFETCH(QByteArray, content);
        Fixture f;
        writeFile(f.inApp(relative), content);
        QCOMPARE(f.layout(), int(kExitOk));
        QCOMPARE(readFile(f.inApp(relative)), content);
        // Also when the data changes.
        QStringList lines = volumeLines(2);
        lines[fileLine(1, 2) - 1].replace(4, 1, u"夏"_s);
        f.setSource(2, lines);
        QCOMPARE(f.layout(), int(kExitOk));
        QCOMPARE(readFile(f.inApp(relative)), content);
    }

    void brokenSourceChangesNothing_data()
    {
        QTest::addColumn<bool>("installedBefore");
        QTest::newRow("fresh folder") << false;
        QTest::newRow("installed folder") << true;
    }
    void brokenSourceChangesNothing()
    {
        QFETCH(bool, installedBefore);
        Fixture f(installedBefore ? Fixture::Installed : Fixture::Empty);
        const QMap<QString, QByteArray> before = snapshot(f.app());
        QStringList lines = volumeLines(2);
        lines[fileLine(8, 5) - 1].replace(2, 1, u","_s);
        f.setSource(2, lines);
        f.speech.spoken.clear();

        QCOMPARE(f.layout(), int(kExitRefused));
        QVERIFY2(f.err.contains(u"下卷, piece 8, line 4 (file line 104): ASCII comma"),
                 qPrintable(f.err));
        QCOMPARE(f.speech.spoken, QStringList());
        QCOMPARE(snapshot(f.app()), before);
        QCOMPARE(QFileInfo::exists(f.app()), installedBefore);
    }

    void missingSourceIsRefused()
    {
        Fixture f(Fixture::Empty);
        QVERIFY(QFile::remove(sourceVolumePath(f.source(), 1)));
        QCOMPARE(f.layout(), int(kExitRefused));
        QVERIFY(f.err.contains(u"上卷: "));
        QVERIFY(!QFileInfo::exists(f.app()));
    }

    void importReplacesTheVolume_data()
    {
        QTest::addColumn<QString>("encoding");
        QTest::newRow("UTF-8") << u"UTF-8"_s;
        QTest::newRow("GBK") << u"GBK"_s;
    }
    void importReplacesTheVolume()
    {
        QFETCH(QString, encoding);
        Fixture f;
        const QByteArray upper = readFile(f.inApp(u"\\txt\\韵对晨读上卷.txt"_s));

        QStringList school = volumeLines(2);
        school[fileLine(5, 2) - 1].replace(4, 1, u"冬"_s); // line 1: sub-group 1
        const QString text = joinLines(school, u"\r\n"_s);
        const QString file = f.root.filePath(u"school.txt"_s);
        writeFile(file, encoding == u"GBK" ? encodeGbk(text).value() : text.toUtf8());
        writeFile(companionPath(file), joinLines(companionLines(school)).toUtf8());
        f.speech.spoken.clear();

        QCOMPARE(f.import(2, file), int(kExitOk));
        const PieceText piece = readPiece(f.inApp(u"\\txt\\韵对晨读下卷.txt"_s), 5);
        QCOMPARE(piece.fields, school.mid(fileLine(5, 0) - 1, 14));
        QCOMPARE(readFile(f.inApp(u"\\mp3\\2\\pinyin.txt"_s)),
                 joinLines(companionLines(school)).toUtf8());
        QCOMPARE(f.converter.calls, 0);
        const QString pair = speech(pieceOf(school, 5), 1);
        QCOMPARE(f.speech.spoken, QStringList{pair});
        QCOMPARE(readFile(f.inApp(u"\\mp3\\2\\1\\5.mp3"_s)), FakeSynthesizer::audioFor(pair));
        QCOMPARE(readFile(f.inApp(u"\\txt\\韵对晨读上卷.txt"_s)), upper);

        // Laying the folder out again keeps the school's text and its narration.
        const QMap<QString, QByteArray> imported = snapshot(f.app());
        f.speech.spoken.clear();
        QCOMPARE(f.layout(), int(kExitOk));
        QCOMPARE(f.speech.spoken, QStringList());
        QCOMPARE(snapshot(f.app()), imported);
    }

    void refusedImportChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no such file
        QTest::addColumn<QString>("named");
        QStringList comma = volumeLines(2);
        comma[fileLine(11, 6) - 1].replace(1, 1, u","_s);
        QTest::newRow("comma") << joinLines(comma).toUtf8()
                               << u"下卷, piece 11, line 5 (file line 147): ASCII comma"_s;
        QStringList shortRecord = volumeLines(2);
        shortRecord.removeAt(fileLine(45, 13) - 1);
        QTest::newRow("short last record")
            << joinLines(shortRecord).toUtf8()
            << u"下卷, piece 45, number (file line 617): the piece has 13 lines"_s;
        QStringList outside = volumeLines(2);
        outside[fileLine(2, 3) - 1].replace(0, 1, u"𠀀"_s);
        QTest::newRow("outside GBK")
            << joinLines(outside).toUtf8() << u"下卷, piece 2, line 2 (file line 18): character"_s;
        QTest::newRow("missing file") << QByteArray() << u"cannot be read"_s;
    }
    void refusedImportChangesNothing()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, named);
        Fixture f;
        const QMap<QString, QByteArray> before = snapshot(f.app());
        const QString file = f.root.filePath(u"school.txt"_s);
        if (!content.isEmpty())
            writeFile(file, content);
        f.speech.spoken.clear();

        QCOMPARE(f.import(2, file), int(kExitRefused));
        QVERIFY2(f.err.contains(named), qPrintable(f.err));
        QCOMPARE(f.speech.spoken, QStringList());
        QCOMPARE(snapshot(f.app()), before);
    }

    void importNeedsAnInstalledFolder()
    {
        Fixture f(Fixture::Empty);
        const QString file = f.root.filePath(u"school.txt"_s);
        writeFile(file, joinLines(volumeLines(1)).toUtf8());
        QCOMPARE(f.import(1, file), int(kExitRefused));
        QVERIFY(!QFileInfo::exists(f.app()));
    }

private:
    QTemporaryDir m_installed;
};

QTEST_GUILESS_MAIN(TestDataLayout)
#include "tst_data_layout.moc"
