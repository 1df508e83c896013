// The files loaded last, newest first, for File > Open Recent and for the
// folder that the Load dialog opens in. Kept in Tovik's settings
// ($XDG_CONFIG_HOME/tovik/tovik.conf), which are read only when asked for,
// never at start-up.
#pragma once

#include <string>
#include <vector>

namespace recentFiles {

inline constexpr std::size_t kMostFiles = 8;

// The files, newest first, as the system names them (bytes that need not be
// UTF-8); at most kMostFiles.
std::vector<std::string> list();

// Puts `path` first, once, dropping the oldest beyond kMostFiles.
void add(const std::string& path);

// Takes `path` off the list.
void remove(const std::string& path);

} // namespace recentFiles
