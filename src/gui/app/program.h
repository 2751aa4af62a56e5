#pragma once

#include <functional>

namespace yd {

class AppController;
class MediaPlayer;

// Called once the home window is loaded; lets a measuring build watch the running program. The
// shipped program passes none.
using StartedHook = std::function<void(AppController& controller, MediaPlayer& player)>;

// The whole program: the single running copy, the platform's services, the session and the
// windows, then the event loop. Returns the exit code.
int runProgram(int& argc, char** argv, const StartedHook& started = {});

} // namespace yd
