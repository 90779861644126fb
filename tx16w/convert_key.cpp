#include "tx16w/convert_key.h"

std::int16_t convertKey(int k) {
    // (3k + 5) / 4 with the remainder deciding: above a half rounds up, a
    // half rounds to the even quotient. Floor division keeps it right for
    // any sign of k.
    int numerator = 3 * k + 5;
    int quotient = numerator >= 0 ? numerator / 4 : -((-numerator + 3) / 4);
    int remainder = numerator - 4 * quotient;
    if (remainder > 2 || (remainder == 2 && quotient % 2 != 0)) ++quotient;
    return static_cast<std::int16_t>(quotient);
}
