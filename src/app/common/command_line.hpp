#pragma once
// The command line of the desktop programs: --version and --help (-h) are answered on standard
// output before any window is made, so they need no display.
#include <optional>

namespace zav::app {

// The exit code when the command line asks for the version or the help (then printed), none
// otherwise. `help` is the text after the "Uso:" line.
std::optional<int> answerVersionOrHelp(int argc, char** argv, const char* help);

} // namespace zav::app
