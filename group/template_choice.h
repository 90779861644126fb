// The template dialogue of a conversion.
#pragma once

#include <string>

struct Files;

// Lists "*.o??", asks for a file until one whose first 240 bytes hold
// "VLKVV"; returns those 240 bytes.
std::string chooseTemplate(Files& files);
