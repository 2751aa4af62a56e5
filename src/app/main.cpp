#include "gui/app/program.h"

int main(int argc, char* argv[])
{
    return yd::runProgram(argc, argv);
}
