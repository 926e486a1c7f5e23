#include "editor/cardopts_cmdline.h"

#include "editor/cardopts.h"

// Not built yet: the program ends without changing anything.
void selectDriverFromCommandLine(const std::string&) {
  EndDialog();
}
