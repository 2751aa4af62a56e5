#include "core/app/command_line.h"

#include "core/common/version.h"

namespace yd {

namespace {

using namespace Qt::StringLiterals;

// The options QGuiApplication, QApplication and the X11 platform take out of the command line
// themselves, written with one leading dash or two. A desktop's session manager restarts a
// program with -session; developers start it with -platform or -style.
enum class QtOption
{
    None,
    Flag,
    WithValue, // the value is the next argument
};

QtOption qtOption(const QString& argument)
{
    static const QStringList withValue = {u"platform"_s,
                                          u"platformpluginpath"_s,
                                          u"platformtheme"_s,
                                          u"plugin"_s,
                                          u"qwindowgeometry"_s,
                                          u"qwindowtitle"_s,
                                          u"qwindowicon"_s,
                                          u"geometry"_s,
                                          u"title"_s,
                                          u"icon"_s,
                                          u"session"_s,
                                          u"style"_s,
                                          u"stylesheet"_s,
                                          u"display"_s,
                                          u"name"_s,
                                          u"visual"_s};
    static const QStringList flags = {u"reverse"_s, u"testability"_s, u"widgetcount"_s,
                                      u"nograb"_s,  u"dograb"_s,      u"sync"_s};
    static const QStringList withJoinedValue = {u"style="_s, u"stylesheet="_s, u"qmljsdebugger="_s};
    if (!argument.startsWith(u'-'))
        return QtOption::None;
    const QStringView name = QStringView(argument).mid(argument.startsWith(u"--") ? 2 : 1);
    if (withValue.contains(name))
        return QtOption::WithValue;
    if (flags.contains(name))
        return QtOption::Flag;
    for (const QString& prefix : withJoinedValue) {
        if (name.startsWith(prefix) && name.size() > prefix.size())
            return QtOption::Flag;
    }
    return QtOption::None;
}

} // namespace

CommandLine readCommandLine(const QStringList& arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == u"--help" || argument == u"-h")
            return {CommandLine::Action::ShowHelp, {}};
        if (argument == u"--version")
            return {CommandLine::Action::ShowVersion, {}};
        const QtOption qt = qtOption(argument);
        if (qt == QtOption::Flag)
            continue;
        if (qt == QtOption::WithValue) {
            if (i + 1 >= arguments.size())
                return {CommandLine::Action::Refuse, u"option " + argument + u" needs a value"};
            ++i;
            continue;
        }
        if (argument.startsWith(u'-'))
            return {CommandLine::Action::Refuse, u"unknown option " + argument};
        return {CommandLine::Action::Refuse, u"unexpected argument " + argument};
    }
    return {};
}

QString programHelp()
{
    return QStringLiteral(
        "Usage: yunduichendu [OPTION]...\n"
        "A recitation trainer for young children learning the Chinese rhyming primer\n"
        "韵对晨读 (Yundui Chendu), two volumes of 45 pieces. A teacher or parent chooses a\n"
        "child, a volume, a list of pieces and a group of lines; the program shows the\n"
        "piece in very large type, reads it aloud, keeps every child's progress and\n"
        "records the child's own reading.\n"
        "\n"
        "Options:\n"
        "  -h, --help     show this help and exit\n"
        "      --version  show the version and exit\n"
        "\n"
        "Qt's own options, such as -platform NAME or -style NAME, are passed to Qt.\n"
        "\n"
        "Exit status:\n"
        "  0   the program ended, or a copy of it was running already and was brought to\n"
        "      the front\n"
        "  2   the command line is wrong\n");
}

QString programVersion()
{
    return u"yunduichendu " + QString::fromLatin1(kVersion) + u'\n';
}

} // namespace yd
