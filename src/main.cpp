// main.cpp - the program's entry: the command line, which runs the assembler or the language server
#include "driver/command_line.h"
#include "lsp/server_loop.h"

int main(int argc, char** argv) { return trevanik::RunCommandLine(argc, argv, trevanik::lsp::RunLanguageServer); }
