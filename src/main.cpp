// main.cpp - the program's entry: the host, the command line, the assembler
#include "driver/command_line.h"

int main(int argc, char** argv) { return trevanik::RunCommandLine(argc, argv); }
