// The size of the console's lines, which the column model, the print zones
// and the rendering of the edited line all count with.
#pragma once

inline constexpr int consoleWidth = 80;  // columns of a line
inline constexpr int zoneWidth = 14;     // columns of a print zone
