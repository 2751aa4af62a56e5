#pragma once

namespace yd {

class AppController;
class MediaPlayer;

// Measurement modes for the benchmark script, chosen by the environment variable YD_BENCH:
//   paint     the program ends as soon as the home window has painted once;
//   reader    opens the reader in line group 1, lets the narration start, ends after 3 s;
//   idle-cpu  opens the reader, stops the narration and prints the CPU time used over 10 s.
// Without the variable nothing is installed.
void installBenchmarkHooks(AppController& app, MediaPlayer& player);

} // namespace yd
