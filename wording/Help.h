// The commands' part of `tovik --help`, which both the window's program (for
// `tovik --help`) and the commands (for `tovik show --help`) print.
#pragma once

#include <string>

namespace tovik::wording {

std::string commandsHelp();

} // namespace tovik::wording
