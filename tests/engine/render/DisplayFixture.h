#pragma once
// Gives the render tests a display: a private Xvfb server started for this process (stopped at
// exit), else the one in DISPLAY when it works. Returns false with a reason when
// neither can be had, and the tests skip.
#include <string>

bool ensureTestDisplay(std::string& reason);

// Keeps the GL driver libraries loaded for the life of the process. The drivers leak a few
// allocations by design; once unloaded, LeakSanitizer can no longer name them and the
// suppressions in lsan.supp (driver libraries only) would not match.
void pinGraphicsDrivers();
