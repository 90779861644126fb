// The error that an action raises, for tests.
#pragma once

#include <functional>

#include "files/errors.h"

// The number of the error that `action` raises, or 0 when it raises none.
inline int errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const NumberedError& error) {
        return static_cast<int>(error.number);
    }
    return 0;
}

// The error that `action` raises, number 0 when it raises none.
inline NumberedError failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const NumberedError& error) {
        return error;
    }
    return NumberedError{static_cast<ErrorNumber>(0), {}};
}
