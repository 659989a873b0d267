#pragma once
// Gives the render tests a display: the one in DISPLAY when it works, else a private Xvfb
// server started for this process (stopped at exit). Returns false with a reason when
// neither can be had, and the tests skip.
#include <string>

bool ensureTestDisplay(std::string& reason);
