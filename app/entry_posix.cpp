// POSIX and the page: the arguments are bytes already, taken as they come.
#include "app/entry.h"

int main(int argc, char** argv) { return runProgram({argv + (argc > 0 ? 1 : 0), argv + argc}); }
