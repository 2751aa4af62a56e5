// The two programs' command lines, as a user at a console meets them: started as processes on
// a machine with no display at all.

#include "core/app/command_line.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace yd;
using namespace Qt::StringLiterals;

namespace {

struct Answer
{
    bool ended = false;
    int exitCode = -1;
    QString out;
    QString err;
};

Answer start(const QString& program, const QStringList& arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No window system to reach: a program that made its application for --help would stop
    // here with "could not connect to display".
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    Answer answer;
    answer.ended = process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit;
    if (!answer.ended) {
        process.kill();
        process.waitForFinished();
    }
    answer.exitCode = process.exitCode();
    answer.out = QString::fromUtf8(process.readAllStandardOutput());
    answer.err = QString::fromUtf8(process.readAllStandardError());
    return answer;
}

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void programAnswers_data();
    void programAnswers();
    void qtOptionsAreLeftForQt_data();
    void qtOptionsAreLeftForQt();
};

void TestCommandLine::programAnswers_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    // Whole-text patterns for what the program writes to stdout and to stderr.
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    const QString program = QStringLiteral(YD_PROGRAM);
    const QString tool = QStringLiteral(YD_DATA_TOOL);
    const QString version = QRegularExpression::escape(QStringLiteral(YD_PROJECT_VERSION));
    const QString programUsage = u"Usage: yunduichendu \\[OPTION\\]\\.\\.\\.\\n"_s;
    const QString options = u"[\\s\\S]*-h, --help[\\s\\S]*--version[\\s\\S]*"_s;

    QTest::newRow("program --version") << program << QStringList{u"--version"_s} << 0
                                       << u"yunduichendu "_s + version + u"\n"_s << QString();
    QTest::newRow("program --help")
        << program << QStringList{u"--help"_s} << 0 << programUsage + options << QString();
    QTest::newRow("program -h") << program << QStringList{u"-h"_s} << 0 << programUsage + options
                                << QString();
    QTest::newRow("program, unknown option")
        << program << QStringList{u"--fullscreen"_s} << kExitBadCommandLine << QString()
        << u"yunduichendu: unknown option --fullscreen\n"_s + programUsage + options;
    QTest::newRow("program, a file name")
        << program << QStringList{u"lesson.txt"_s} << kExitBadCommandLine << QString()
        << u"yunduichendu: unexpected argument lesson.txt\n"_s + programUsage + options;
    QTest::newRow("program, Qt option without its value")
        << program << QStringList{u"-platform"_s} << kExitBadCommandLine << QString()
        << u"yunduichendu: option -platform needs a value\n"_s + programUsage + options;
    QTest::newRow("program, a bad option after a good one")
        << program << QStringList{u"-style"_s, u"fusion"_s, u"-x"_s} << kExitBadCommandLine
        << QString() << u"yunduichendu: unknown option -x\n"_s + programUsage + options;

    const QString commands = u"Usage: yd-data COMMAND[\\s\\S]*Exit status:[\\s\\S]*"_s;
    QTest::newRow("data tool --version") << tool << QStringList{u"--version"_s} << 0
                                         << u"yd-data "_s + version + u"\n"_s << QString();
    QTest::newRow("data tool --help")
        << tool << QStringList{u"--help"_s} << 0 << commands << QString();
    QTest::newRow("data tool without a command")
        << tool << QStringList{} << 2 << QString() << u"no command given\n"_s + commands;
    QTest::newRow("data tool, unknown option")
        << tool << QStringList{u"backup"_s, u"--all"_s, u"x.zip"_s} << 2 << QString()
        << u"unknown option --all\n"_s + commands;
}

void TestCommandLine::programAnswers()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);

    const Answer answer = start(program, arguments);
    QVERIFY2(answer.ended, qPrintable(answer.err));
    QCOMPARE(answer.exitCode, exitCode);
    const auto whole = [](const QString& pattern) {
        return QRegularExpression(QRegularExpression::anchoredPattern(pattern));
    };
    QVERIFY2(whole(out).match(answer.out).hasMatch(), qPrintable(answer.out));
    QVERIFY2(whole(err).match(answer.err).hasMatch(), qPrintable(answer.err));
}

void TestCommandLine::qtOptionsAreLeftForQt_data()
{
    QTest::addColumn<QStringList>("arguments");

    // A desktop's session manager restarts the program with -session; developers use the rest.
    QTest::newRow("-platform NAME") << QStringList{u"-platform"_s, u"offscreen"_s};
    QTest::newRow("--platform NAME") << QStringList{u"--platform"_s, u"xcb"_s};
    QTest::newRow("-session ID") << QStringList{u"-session"_s, u"10d2a3c4"_s};
    QTest::newRow("-style=NAME, -reverse") << QStringList{u"-style=fusion"_s, u"-reverse"_s};
    QTest::newRow("a value that looks like an option")
        << QStringList{u"-qwindowtitle"_s, u"--help"_s};
}

void TestCommandLine::qtOptionsAreLeftForQt()
{
    QFETCH(QStringList, arguments);
    const CommandLine command = readCommandLine(QStringList{u"yunduichendu"_s} + arguments);
    QCOMPARE(command.action, CommandLine::Action::Run);
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
