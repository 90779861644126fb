// Placeholder until the directory listing lands; removed by that work.
#include "console/listing.h"

void listDirectory(std::string_view) {}
