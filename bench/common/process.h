// Starting a program as the whole-program figures do.
#pragma once

#include <string>
#include <vector>

namespace bench {

// Starts argv with empty input and its output thrown away and waits for it. Seconds from the
// start to the end, or -1 when it could not start or ended with another status than status.
double RunProcess(const std::vector<std::string>& argv, int status = 0);

}  // namespace bench
