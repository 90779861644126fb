// POSIX and the page: the arguments are bytes already, taken as they come.
#include "app/arguments.h"

std::vector<std::string> programArguments(int argc, char** argv) {
    return {argv + (argc > 0 ? 1 : 0), argv + argc};
}
