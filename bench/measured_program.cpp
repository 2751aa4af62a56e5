// The program as shipped, with the measurement modes of bench_hooks.h: bench/run copies it into
// the application folder beside the program and starts it in place of the program.
#include "bench_hooks.h"
#include "gui/app/program.h"

int main(int argc, char* argv[])
{
    return yd::runProgram(argc, argv, yd::installBenchmarkHooks);
}
