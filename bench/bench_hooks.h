#pragma once

namespace yd {

class AppController;
class MediaPlayer;

// Measurement modes for the benchmark script, chosen by the environment variable YD_BENCH:
//   paint     the program ends as soon as the home window has painted once;
//   reader    once the home window has painted, presses its first start button (line group
//             1), lets the narration start and ends 3 s after the program started;
//   idle-cpu  opens the reader as above, stops the narration and prints the CPU time used
//             over 10 s;
//   narrations  opens the reader as above on 全部朗读 and presses 下一首 and 上一首 in
//             turn, each press once the last narration started, until YD_BENCH_NARRATIONS
//             narrations have started; then ends (its peak memory is the benchmark's measure).
// Without the variable nothing is installed. Only the measuring build of the program
// (measured_program) carries these; the shipped program has none.
void installBenchmarkHooks(AppController& app, MediaPlayer& player);

} // namespace yd
