// Every outside file missing, empty, cut short, not GBK, UTF-8 with a byte-order mark or 10 MB
// long; hostile player names; settings that are no numbers; no pictures, no sound files and no
// sound device at all. For each, a whole day with the program runs (home, reader, stepping,
// marking, recording, back home) and must end without a crash, without touching a file outside
// the application folder and without losing what it did not mean to change.
#include "core/app/session.h"
#include "core/common/codec.h"
#include "core/reader/audio_file_player.h"
#include "core/recorder/qt_capture_device.h"
#include "gui/app/app_controller.h"
#include "gui/home/home_window.h"
#include "gui/reader/reader_window.h"
#include "gui/recorder/recorder_window.h"
#include "support/audio_probe.h"
#include "support/fakes.h"
#include "support/sandbox_folder.h"

#include <QApplication>
#include <QDirIterator>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <functional>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

namespace {

const QString kVolume = u"\\txt\\韵对晨读上卷.txt"_s;
const QString kStatus = u"\\txt\\1\\1号选手1.txt"_s;
const QString kRoster = u"\\选手名单.txt"_s;
const QString kState = u"\\txt\\init.txt"_s;
const QString kDaily = u"\\txt\\d.txt"_s;

QByteArray healthyStatus(int upTo = 45)
{
    QByteArray bytes;
    for (int piece = 1; piece <= upTo; ++piece)
        bytes += " " + QByteArray::number(piece % 3) + " \r\n";
    return bytes;
}

// The same content spoiled in one of the ways a file goes wrong on a school PC.
enum class Spoil
{
    Missing,
    Empty,
    Truncated,
    NotGbk,
    Utf8Bom,
    Huge
};

struct Day;
using Step = std::function<void(Day&)>;

// One run of the program over a healthy application folder with one thing spoiled.
struct Day
{
    Day()
    {
        folder.writeGbk(kRoster, u"\"2号选手\"\r\n\"1号选手\"\r\n"_s);
        folder.writeGbk(kVolume, SandboxFolder::syntheticVolume());
        folder.writeBytes(kStatus, healthyStatus());
        folder.writeBytes(kState, "\"1\",\"1\",3\r\n");
        folder.writeBytes(kDaily, "01-01-2000\r\n");
        QImage avatar(40, 30, QImage::Format_RGB32);
        avatar.fill(Qt::green);
        avatar.save(folder.file(u"\\image\\1号选手.jpg"_s));
        for (int k = 1; k <= 6; ++k)
            writeTone(folder.file(u"\\mp3\\1\\%1\\1.mp3"_s.arg(k)), 440, 0.2, 22050, 1,
                      SoundFileKind::Wav16);
        writeTone(folder.file(u"\\wav\\1\\1\\1\\1.wav"_s), 440, 0.2, 22050, 1,
                  SoundFileKind::Wav16);
    }

    void spoil(const QString& file, Spoil how)
    {
        const QByteArray healthy = folder.readBytes(file);
        switch (how) {
        case Spoil::Missing:
            folder.remove(file);
            break;
        case Spoil::Empty:
            folder.writeBytes(file, {});
            break;
        case Spoil::Truncated: // in the middle of a line, and of a GBK character where there is one
            folder.writeBytes(file, healthy.left(healthy.size() / 2 + 1));
            break;
        case Spoil::NotGbk:
            folder.writeBytes(file, QByteArray("\x81\x20\xff\xfe\x80,\"\xa1\r\n", 10).repeated(40));
            break;
        case Spoil::Utf8Bom:
            folder.writeBytes(file, "\xEF\xBB\xBF" + decodeGbk(healthy).toUtf8());
            break;
        case Spoil::Huge:
            folder.writeBytes(file, healthy + QByteArray(10 * 1024 * 1024, 'x'));
            break;
        }
    }

    // Everything the program may rewrite during the day; the rest must keep its bytes.
    static bool mayChange(const QString& relative)
    {
        return relative == u"txt/init.txt" || relative == u"txt/d.txt" ||
               relative == u"txt/1/1号选手1.txt" || relative.startsWith(u"wav/");
    }

    QMap<QString, QByteArray> files(const QString& root) const
    {
        QMap<QString, QByteArray> out;
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly))
                out.insert(QDir(root).relativeFilePath(it.filePath()), file.readAll());
        }
        return out;
    }

    void click(QWidget* window, const char* name)
    {
        auto* button =
            window ? window->findChild<QPushButton*>(QString::fromLatin1(name)) : nullptr;
        if (button && button->isEnabled() && button->isVisible())
            QTest::mouseClick(button, Qt::LeftButton);
    }

    void live()
    {
        const QString sandbox = folder.sandboxPath();
        const QString fallback = sandbox + u"/per-user/选手名单.txt"_s;
        QDir().mkpath(sandbox + u"/per-user"_s);
        const auto appBefore = files(folder.path());
        const auto sandboxBefore = files(sandbox);

        Session session({yd::AppFolder(folder.path()), fallback}, clock, launcher);
        AudioFilePlayer player;
        QtCaptureDevice capture;
        AppController app(session, {clock, launcher, settings, player, capture});

        app.start();
        form0* home = app.homeWindow();
        // Every entry of every list once, ending on the first player, 上卷 and 全部朗读.
        for (const char* name : {"List1", "List3"}) {
            auto* list = home->findChild<QListWidget*>(QString::fromLatin1(name));
            for (int row = list->count() - 1; row >= 0; --row)
                list->setCurrentRow(row);
        }
        auto* status = home->findChild<QListWidget*>(u"List2"_s);
        for (int row = 0; row < status->count(); ++row)
            status->setCurrentRow(row);
        afterHome(*this, app);
        click(home, "Commandtext1");
        lwdy* reader = app.readerWindow();
        QVERIFY(reader);
        afterOpening(*this, app);
        click(reader, "Command2");  // 下一首
        click(reader, "Command10"); // 正在朗读
        click(reader, "Command11");
        click(reader, "Command11");
        click(reader, "Command8"); // 我要录音
        if (newrecorder* recorder = app.recorderWindow()) {
            click(recorder, "Command1");
            QTest::qWait(100);
            click(recorder, "Command1");
            click(recorder, "Command3");
            recorder->close();
        }
        click(app.readerWindow(), "Command4"); // 返回首页
        QVERIFY(app.homeWindow());
        app.Exit();

        const auto appAfter = files(folder.path());
        for (auto it = appBefore.begin(); it != appBefore.end(); ++it) {
            if (!mayChange(it.key()))
                QVERIFY2(appAfter.value(it.key()) == it.value(), qPrintable(it.key()));
        }
        // Outside the application folder only the roster's fallback file may appear.
        auto sandboxAfter = files(sandbox);
        for (auto it = sandboxAfter.begin(); it != sandboxAfter.end();) {
            const bool inside = it.key().startsWith(u"韵对晨读/"_s);
            it = inside || it.key() == u"per-user/选手名单.txt"_s ? sandboxAfter.erase(it) : ++it;
        }
        for (auto it = sandboxBefore.begin(); it != sandboxBefore.end(); ++it)
            QVERIFY(it.key().startsWith(u"韵对晨读/"_s));
        QVERIFY2(sandboxAfter.isEmpty(), qPrintable(sandboxAfter.keys().join(u", ")));
    }

    SandboxFolder folder;
    FakeClock clock;
    RecordingPageLauncher launcher;
    MemorySettingsStore settings;
    std::function<void(Day&, AppController&)> afterHome = [](Day&, AppController&) {
    };
    std::function<void(Day&, AppController&)> afterOpening = [](Day&, AppController&) {
    };
    std::function<void(Day&)> check = [](Day&) {
    };
};

QString label(AppController& app, const QString& name)
{
    return app.readerWindow()->findChild<QLabel*>(name)->text();
}

QStringList players(AppController& app)
{
    QStringList out;
    auto* list = app.homeWindow()->findChild<QListWidget*>(u"List1"_s);
    for (int row = 0; row < list->count(); ++row)
        out.append(list->item(row)->text());
    return out;
}

struct Case
{
    std::function<void(Day&)> prepare;
    std::function<void(Day&)> expect;
};

} // namespace

Q_DECLARE_METATYPE(Case)

class TestBadInput : public QObject
{
    Q_OBJECT

private slots:
    void aDayWithBadInput_data()
    {
        QTest::addColumn<Case>("scenario");
        const struct
        {
            const char* name;
            Spoil how;
        } spoils[] = {{"missing", Spoil::Missing},        {"empty", Spoil::Empty},
                      {"truncated", Spoil::Truncated},    {"not GBK", Spoil::NotGbk},
                      {"UTF-8 with BOM", Spoil::Utf8Bom}, {"10 MB", Spoil::Huge}};

        for (const auto& s : spoils) {
            const Spoil how = s.how;
            // The volume: a piece that can be read is shown; otherwise the notice, no crash.
            QTest::addRow("volume %s", s.name) << Case{
                [how](Day& d) {
                    d.spoil(kVolume, how);
                    d.afterOpening = [how, firstLine = u"p1-1。"_s](Day&, AppController& app) {
                        const bool readable =
                            how == Spoil::Truncated || how == Spoil::Utf8Bom || how == Spoil::Huge;
                        if (readable)
                            QCOMPARE(label(app, u"Label2_1"_s), firstLine);
                        else if (how != Spoil::NotGbk)
                            QVERIFY(!label(app, u"lblNotice"_s).isEmpty());
                    };
                },
                {}};
            // The status file: what could be read survives the marking of piece 2.
            QTest::addRow("status %s", s.name) << Case{
                [how](Day& d) { d.spoil(kStatus, how); },
                [how](Day& d) {
                    QByteArray expected;
                    if (how == Spoil::Truncated) {
                        const int kept =
                            int(healthyStatus().left(healthyStatus().size() / 2 + 1).count('\n'));
                        expected = healthyStatus(kept);
                        for (int piece = kept + 1; piece <= 45; ++piece)
                            expected += " 2 \r\n";
                    } else if (how == Spoil::Utf8Bom || how == Spoil::Huge) {
                        expected = healthyStatus();
                    } else {
                        expected = QByteArray(" 2 \r\n").repeated(45);
                    }
                    expected.replace(5, 5, " 1 \r\n"); // piece 2 marked 正在朗读
                    QCOMPARE(d.folder.readBytes(kStatus), expected);
                }};
            // The roster: a readable one lists its names; otherwise the two standard players.
            QTest::addRow("roster %s", s.name) << Case{
                [how](Day& d) {
                    d.spoil(kRoster, how);
                    d.afterHome = [how](Day&, AppController& app) {
                        if (how == Spoil::Missing) // the two standard players come first
                            QCOMPARE(players(app).mid(0, 2),
                                     (QStringList{u"1号选手"_s, u"2号选手"_s}));
                        else if (how == Spoil::Utf8Bom)
                            QCOMPARE(players(app), (QStringList{u"1号选手"_s, u"2号选手"_s}));
                        else if (how == Spoil::Huge) // its last field, a run of x, comes first
                            QCOMPARE(players(app).mid(1),
                                     (QStringList{u"1号选手"_s, u"2号选手"_s}));
                    };
                },
                {}};
            // The state file: whatever it held, the home window leaves a whole, valid record.
            QTest::addRow("state %s", s.name)
                << Case{[how](Day& d) { d.spoil(kState, how); },
                        [](Day& d) {
                            const QByteArray state = d.folder.readBytes(kState);
                            QVERIFY2(state.endsWith("\r\n") && state.count(',') == 2,
                                     state.left(60).constData());
                        }};
            // The daily-page file: the page opens once and today's date is stored.
            QTest::addRow("daily file %s", s.name)
                << Case{[how](Day& d) { d.spoil(kDaily, how); },
                        [](Day& d) {
                            QCOMPARE(d.launcher.opened.size(), 1);
                            QCOMPARE(d.folder.readBytes(kDaily), QByteArray("12-23-2024\r\n"));
                        }};
        }

        const auto roster = [](int names) {
            QString text;
            for (int i = 1; i <= names; ++i)
                text += u"\"选手%1\"\r\n"_s.arg(i);
            return text;
        };
        QTest::newRow("roster of 101 fields")
            << Case{[roster](Day& d) {
                        d.folder.writeGbk(kRoster, roster(101));
                        d.afterHome = [](Day&, AppController& app) {
                            QCOMPARE(players(app).size(), 101);
                            QCOMPARE(players(app).first(), u"选手101"_s);
                        };
                    },
                    {}};
        QTest::newRow("roster of 102 fields")
            << Case{[roster](Day& d) {
                        d.folder.writeGbk(kRoster, roster(102));
                        d.afterHome = [](Day&, AppController& app) {
                            QCOMPARE(players(app).first(), u"1号选手"_s);
                        };
                    },
                    {}};
        for (const QString& name : {u".."_s, u"..\\..\\..\\逃出"_s, u"../../逃出"_s, u"/tmp/逃出"_s,
                                    u"名\x01字"_s, u"名\t字"_s, u"CON"_s}) {
            QTest::addRow("player named %s", name.toUtf8().toPercentEncoding().constData()) << Case{
                [name](Day& d) { d.folder.writeGbk(kRoster, u"\""_s + name + u"\"\r\n"_s); }, {}};
        }
        QTest::newRow("recorder settings no numbers") << Case{
            [](Day& d) {
                d.settings.setValue(u"AudioRecorder"_s, u"StartUp"_s, u"Rate"_s, u"abc"_s);
                d.settings.setValue(u"AudioRecorder"_s, u"StartUp"_s, u"Channels"_s,
                                    u"99999999999"_s);
                d.settings.setValue(u"AudioRecorder"_s, u"StartUp"_s, u"Resolution"_s, u"十六"_s);
            },
            [](Day& d) {
                const auto value = [&d](const QString& key) {
                    return d.settings.value(u"AudioRecorder"_s, u"StartUp"_s, key, {});
                };
                QCOMPARE(value(u"Rate"_s), u"110025"_s);
                QCOMPARE(value(u"Channels"_s), u"1"_s);
                QCOMPARE(value(u"Resolution"_s), u"16"_s);
            }};
        QTest::newRow("reader placement no number")
            << Case{[](Day& d) {
                        d.settings.setValue(u"韵对晨读"_s, u"Settings"_s, u"MainLeft"_s, u"左"_s);
                        d.settings.setValue(u"韵对晨读"_s, u"Settings"_s, u"MainWidth"_s,
                                            u"99999999999999"_s);
                        d.afterOpening = [](Day&, AppController& app) {
                            QCOMPARE(app.readerWindow()->normalPlacementTwips().left(), 1000);
                        };
                    },
                    {}};
        QTest::newRow("no avatar") << Case{
            [](Day& d) {
                d.folder.remove(u"\\image\\1号选手.jpg"_s);
                d.afterHome = [](Day&, AppController& app) {
                    QVERIFY(app.homeWindow()->findChild<QLabel*>(u"Image6"_s)->pixmap().isNull());
                };
            },
            {}};
        QTest::newRow("no narration, no recordings")
            << Case{[](Day& d) {
                        for (int k = 1; k <= 6; ++k)
                            d.folder.remove(u"\\mp3\\1\\%1\\1.mp3"_s.arg(k));
                        d.folder.remove(u"\\wav\\1\\1\\1\\1.wav"_s);
                    },
                    {}};
        QTest::newRow("no recordings folder")
            << Case{[](Day& d) { QDir(d.folder.file(u"\\wav"_s)).removeRecursively(); }, {}};
    }

    void aDayWithBadInput()
    {
        QFETCH(Case, scenario);
        Day day;
        scenario.prepare(day);
        day.live();
        if (QTest::currentTestFailed())
            return;
        if (scenario.expect)
            scenario.expect(day);
    }
};

int main(int argc, char* argv[])
{
    // No sound device at all, for every case: nothing here may depend on one.
    qputenv("PULSE_SERVER", "unix:/nonexistent/pulse/native");
    QApplication app(argc, argv);
    TestBadInput test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_bad_input.moc"
