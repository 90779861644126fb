#include "console/print_form.h"

#include "console/screen_size.h"

std::string numberForm(long long value) {
    // Unsigned arithmetic keeps the most negative value printable.
    unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    // Appended in order rather than joined in front of the digits: g++ 12 at
    // -O3 sees an overlap that is not there when a text goes before them.
    std::string form(1, value < 0 ? '-' : ' ');
    form += std::to_string(magnitude);
    form += ' ';
    return form;
}

bool itemNeedsNewLine(int column, int length) { return column != 0 && consoleWidth - column < length; }

int zonePadding(int column) {
    int pad = zoneWidth - column % zoneWidth;
    return consoleWidth - column >= pad + zoneWidth ? pad : 0;
}
