#pragma once

#include <QString>
#include <QStringList>

namespace yd {

// The program's own command line: --help and --version, answered before any window system is
// reached so that both work on a console without a display. Every other argument is refused,
// except the options Qt itself takes out of the command line (-platform, -style, -session, ...),
// which are left for Qt.
struct CommandLine
{
    enum class Action
    {
        Run,
        ShowHelp,
        ShowVersion,
        Refuse,
    };

    Action action = Action::Run;
    // Refuse: what is wrong, in one line naming the argument.
    QString problem;
};

// The program's exit code for a command line it refuses; the usage goes to stderr.
inline constexpr int kExitBadCommandLine = 2;

// arguments as the program got them, its own name first.
CommandLine readCommandLine(const QStringList& arguments);

// The --help text, which is also the source of the program's manual page.
QString programHelp();

// The --version text: the program's name and version, one line.
QString programVersion();

} // namespace yd
