// The program as a school gets it: installed with `cmake --install` into a prefix it cannot
// write beside, started by a user whose home folder is empty. The children's files go to that
// user's own data folder, made from the installed template; the narration plays from the
// template; a later start keeps what the children did. A copy kept in its own folder still uses
// that folder in place.
#include "core/common/list_input.h"
#include "core/common/text_file.h"
#include "support/system_faults.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

namespace {

const QString kStatus = u"txt/1/1号选手1.txt"_s;

struct Run
{
    QString desktop;
    QString notice;
    QString narration;
    QString piece;
    bool marked = false;
    QString errors;
};

QStringList filesUnder(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The status code of a piece, as the status file holds it.
QString statusOf(const QString& statusFile, int piece)
{
    const std::optional<QString> text = readGbkFile(statusFile);
    if (!text)
        return {};
    ListInput input(*text);
    std::optional<ListField> field;
    for (int i = 0; i < piece; ++i)
        field = input.nextField();
    return field ? field->text : QString();
}

bool copyFile(const QString& from, const QString& to)
{
    QDir().mkpath(QFileInfo(to).path());
    return QFile::copy(from, to);
}

} // namespace

class TestInstalledProgram : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_prefix;
    QString m_template;
    QString m_driver;

    QString homeFolder(const QString& name) const
    {
        const QString home = m_dir.filePath(u"homes/"_s + name);
        QDir().mkpath(home);
        return home;
    }
    static QString dataFolder(const QString& home)
    {
        return home + u"/.local/share/yunduichendu/yunduichendu"_s;
    }

    // A user with this home folder and nothing else of their own: the program finds its data
    // folder from HOME alone.
    QProcessEnvironment userEnvironment(const QString& home) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The sound server lets in clients that show its cookie; the empty home has none.
        for (const QString& config :
             QStringList{env.value(u"XDG_CONFIG_HOME"_s), env.value(u"HOME"_s) + u"/.config"_s}) {
            if (!config.isEmpty() && QFileInfo::exists(config + u"/pulse/cookie"_s)) {
                env.insert(u"PULSE_COOKIE"_s, config + u"/pulse/cookie"_s);
                break;
            }
        }
        for (const char* name :
             {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            env.remove(QString::fromLatin1(name));
        env.insert(u"HOME"_s, home);
        // The single running copy is per user: this one never meets a developer's own.
        env.insert(u"USER"_s, u"yd-installed-test"_s);
        env.insert(u"LOGNAME"_s, u"yd-installed-test"_s);
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        return env;
    }

    Run run(const QString& program, const QString& home, const QStringList& args,
            const std::function<void()>& inChild = {}) const
    {
        QProcess process;
        process.setProcessEnvironment(userEnvironment(home));
#ifdef Q_OS_UNIX
        if (inChild)
            process.setChildProcessModifier(inChild);
#else
        Q_UNUSED(inChild);
#endif
        process.start(program, args);
        Run result;
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            result.errors = u"did not end"_s;
            return result;
        }
        result.errors = QString::fromUtf8(process.readAllStandardError());
        const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n');
        for (const QString& line : lines) {
            if (line.startsWith(u"desktop: "))
                result.desktop = line.mid(9);
            else if (line.startsWith(u"notice: "))
                result.notice = line.mid(8);
            else if (line.startsWith(u"narration: "))
                result.narration = line.mid(11);
            else if (line.startsWith(u"piece: "))
                result.piece = line.mid(7);
            else if (line == u"marked")
                result.marked = true;
        }
        return result;
    }

    // The seeded part of the template: what a new data folder must hold byte for byte.
    QStringList seededFiles() const
    {
        QStringList files = filesUnder(m_template);
        // The program's own faces are read where they were installed, like the narration.
        files.removeIf([](const QString& name) {
            return name.startsWith(u"mp3/") || name.startsWith(u"wav/") ||
                   name.startsWith(u"fonts/") || QFileInfo(name).fileName().startsWith(u'.');
        });
        return files;
    }

    void verifyComplete(const QString& data, const QStringList& except = {}) const
    {
        for (const QString& name : seededFiles()) {
            if (!except.contains(name))
                QVERIFY2(readFile(data + u'/' + name) == readFile(m_template + u'/' + name),
                         qPrintable(name));
        }
    }

private slots:
    void initTestCase()
    {
        if (!YD_TEMPLATE_INSTALLED)
            QSKIP("built without the data-set template (YD_DATA_TEMPLATE=OFF)");
#ifndef Q_OS_LINUX
        QSKIP("the user's data folder is looked for where Linux keeps it, under the home folder");
#endif
        QVERIFY(honourFilePermissions());
        m_prefix = m_dir.filePath(u"prefix"_s);
        QProcess install;
        install.start(QStringLiteral(YD_CMAKE_COMMAND),
                      {u"--install"_s, QStringLiteral(YD_BUILD_DIR), u"--prefix"_s, m_prefix});
        QVERIFY(install.waitForFinished(300000));
        QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());
        m_template = m_prefix + u"/share/yunduichendu"_s;
        QVERIFY(QFileInfo(m_template + u"/txt"_s).isDir());
        // The driver starts the program the program's way, from the installed program's folder.
        m_driver = m_prefix + u"/bin/installed_driver"_s;
        QVERIFY(QFile::copy(QStringLiteral(YD_INSTALLED_DRIVER), m_driver));
    }

    void firstStartSeedsTheUsersFolder()
    {
        const QString home = homeFolder(u"first"_s);
        const QString data = dataFolder(home);

        // The installed program itself, as the menu entry starts it: it is up once the home
        // window has written the state file.
        QProcess program;
        program.setProcessEnvironment(userEnvironment(home));
        program.start(m_prefix + u"/bin/yunduichendu"_s, {});
        QVERIFY(program.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(data + u"/txt/init.txt"_s), 30000);
        program.kill();
        program.waitForFinished();

        verifyComplete(data, {u"txt/d.txt"_s});
        for (const QString& folder : {u"wav/1/1/1"_s, u"wav/2/2/6"_s, u"txt/1"_s})
            QVERIFY2(QFileInfo(data + u'/' + folder).isDir(), qPrintable(folder));
        // The narration library and the program's faces stay where they were installed; a
        // start without a problem leaves no log.
        QVERIFY(!QFileInfo::exists(data + u"/yunduichendu.log"_s));
        QVERIFY(!QFileInfo::exists(data + u"/mp3"_s));
        QVERIFY(!QFileInfo::exists(data + u"/fonts"_s));
    }

    // Marking a piece lands in the user's folder; the narration plays from the template; the
    // next start shows the marking again, and a start in between leaves it alone.
    void markingSurvivesTheNextStart()
    {
        const QString home = homeFolder(u"marking"_s);
        const QString data = dataFolder(home);
        const Run marking = run(m_driver, home, {u"全部朗读"_s, u"mark"_s});
        QVERIFY2(marking.marked, qPrintable(marking.errors));
        QCOMPARE(marking.narration, m_template + u"/mp3/1/1/1.mp3"_s);
        QCOMPARE(marking.piece, u"1"_s);
        QCOMPARE(marking.notice, QString());
        // Desktops match the program's windows to its menu entry by this name.
        QCOMPARE(marking.desktop, QStringLiteral(YD_APP_ID));
        QCOMPARE(statusOf(data + u'/' + kStatus, 1), u"0"_s);
        QCOMPARE(statusOf(m_template + u'/' + kStatus, 1), u"2"_s);
        const QByteArray marked = readFile(data + u'/' + kStatus);

        // 已会朗读 holds the marked piece alone.
        const Run again = run(m_driver, home, {u"已会朗读"_s});
        QCOMPARE(again.narration, m_template + u"/mp3/1/1/1.mp3"_s);
        QCOMPARE(again.piece, u"1"_s);
        QCOMPARE(readFile(data + u'/' + kStatus), marked);
        verifyComplete(data, {kStatus, u"txt/d.txt"_s});
    }

    void portableFolderIsUsedInPlace()
    {
        const QString home = homeFolder(u"portable"_s);
        const QString folder = m_dir.filePath(u"韵对晨读"_s);
        for (const QString& name : filesUnder(m_template)) {
            if (!name.startsWith(u"mp3/"))
                QVERIFY(copyFile(m_template + u'/' + name, folder + u'/' + name));
        }
        QVERIFY(QFile::link(m_template + u"/mp3"_s, folder + u"/mp3"_s));
        QVERIFY(copyFile(m_driver, folder + u"/installed_driver"_s));

        const Run marking = run(folder + u"/installed_driver"_s, home, {u"全部朗读"_s, u"mark"_s});
        QVERIFY2(marking.marked, qPrintable(marking.errors));
        QCOMPARE(marking.narration, folder + u"/mp3/1/1/1.mp3"_s);
        QCOMPARE(statusOf(folder + u'/' + kStatus, 1), u"0"_s);
        QVERIFY(!QFileInfo::exists(dataFolder(home)));
    }

    // The data tool finds the same folders as the program: without --app the user's own; with
    // --app a per-user data folder, whose narration is the template's.
    void dataToolTakesTheSameFolders()
    {
        const QString teacher = homeFolder(u"teacher"_s);
        QVERIFY(run(m_driver, teacher, {u"全部朗读"_s, u"mark"_s}).marked);
        const QString zip = m_dir.filePath(u"进度.zip"_s);
        const auto tool = [this](const QString& home, const QStringList& args, QString* output) {
            QProcess process;
            process.setProcessEnvironment(userEnvironment(home));
            process.start(m_prefix + u"/bin/yd-data"_s, args);
            process.waitForFinished(120000);
            *output =
                QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
            return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        };
        QString output;
        QCOMPARE(tool(teacher, {u"backup"_s, zip}, &output), 0);
        QVERIFY2(output.startsWith(u"data folder: "_s + dataFolder(teacher) + u" (this user's)"),
                 qPrintable(output));

        // Another user on another machine, before the program ever started there: the first
        // start adds the rest around what was restored.
        const QString other = homeFolder(u"other machine"_s);
        QVERIFY2(tool(other, {u"restore"_s, zip}, &output) == 0, qPrintable(output));
        QCOMPARE(run(m_driver, other, {}).notice, QString());
        QCOMPARE(readFile(dataFolder(other) + u'/' + kStatus),
                 readFile(dataFolder(teacher) + u'/' + kStatus));
        verifyComplete(dataFolder(other), {kStatus, u"txt/d.txt"_s});

        QCOMPARE(tool(other, {u"validate"_s, u"--app"_s, dataFolder(other)}, &output), 0);
        QVERIFY2(output.contains(u"the narration is played from "_s + m_template),
                 qPrintable(output));
        // New narration belongs in the template, where every user's folder finds it.
        QCOMPARE(tool(other,
                      {u"import"_s, u"--app"_s, dataFolder(other), u"--volume"_s, u"1"_s, zip},
                      &output),
                 1);
        QVERIFY2(output.contains(u"plays the narration installed in "_s + m_template),
                 qPrintable(output));
    }

    // What stops a first start from completing the user's folder, and the start after it once
    // the cause is gone: the child's own file stays as it was throughout.
    void faultyFirstStart_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("message");
        QTest::newRow("template lacks the roster")
            << u"missing roster"_s << u"安装不完整，缺少数据文件。"_s
            << u"yunduichendu: the data-set template TEMPLATE lacks 选手名单.txt"_s;
        QTest::newRow("disk full")
            << u"full disk"_s << u"磁盘已满，数据文件夹未能准备好。"_s
            << u"yunduichendu: the data folder DATA could not be completed"_s;
        QTest::newRow("read-only picture folder")
            << u"read-only"_s << u"没有写入权限，数据文件夹未能准备好。"_s
            << u"yunduichendu: the data folder DATA could not be completed: image"_s;
    }
    void faultyFirstStart()
    {
        QFETCH(QString, fault);
        QFETCH(QString, notice);
        QFETCH(QString, message);
        if (fault != u"missing roster")
            YD_SKIP_WITHOUT_SYSTEM_FAULTS();
        const QString home = homeFolder(QString::fromUtf8(QTest::currentDataTag()));
        const QString data = dataFolder(home);
        // Progress brought over from elsewhere before the first start.
        const QByteArray progress = " 0 \r\n" + QByteArray(" 2 \r\n").repeated(44);
        QVERIFY(QDir().mkpath(data + u"/txt/1"_s));
        QFile own(data + u'/' + kStatus);
        QVERIFY(own.open(QIODevice::WriteOnly) && own.write(progress) == progress.size());
        own.close();

        const QString roster = m_template + u"/选手名单.txt"_s;
        std::function<void()> inChild;
        if (fault == u"missing roster")
            QVERIFY(QFile::rename(roster, roster + u".away"_s));
        if (fault == u"full disk")
            inChild = [] {
                limitFileSize(1000);
            };
        if (fault == u"read-only") {
            QVERIFY(QDir().mkpath(data + u"/image"_s));
            QVERIFY(setReadOnly(data + u"/image"_s, true));
            inChild = [] {
                honourFilePermissionsAfterExec();
            };
        }
        const Run faulty = run(m_driver, home, {}, inChild);
        if (fault == u"missing roster")
            QVERIFY(QFile::rename(roster + u".away"_s, roster));
        if (fault == u"read-only")
            QVERIFY(setReadOnly(data + u"/image"_s, false));

        QCOMPARE(faulty.notice, notice);
        const QString expected =
            QString(message).replace(u"TEMPLATE"_s, m_template).replace(u"DATA"_s, data);
        QVERIFY2(faulty.errors.contains(expected), qPrintable(faulty.errors));
        // Where a program without a console (Windows) leaves what it would have said.
        const QString logFile = data + u"/yunduichendu.log"_s;
        const QByteArray log = readFile(logFile);
        QVERIFY2(log.contains(expected.toUtf8()), log.constData());
        QCOMPARE(readFile(data + u'/' + kStatus), progress);

        const Run next = run(m_driver, home, {});
        QCOMPARE(next.notice, QString());
        QCOMPARE(readFile(logFile), log);
        QCOMPARE(readFile(data + u'/' + kStatus), progress);
        verifyComplete(data, {kStatus, u"txt/d.txt"_s});
    }
};

QTEST_GUILESS_MAIN(TestInstalledProgram)
#include "tst_installed_program.moc"
