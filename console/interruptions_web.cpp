#include "console/interruptions.h"

// A page's run has no signals: nothing ever arrives.
Interruptions watchInterruptions() { return Interruptions{[] { return 0; }, [](int) {}}; }
