// The editor's command line: `tovik [FILE]`, --help and --version.
#pragma once

#include <QByteArrayList>
#include <QString>

#include <optional>
#include <string>

struct CommandLine {
    std::string nativeFile;      // the file to load at start, as an absolute path in the system's bytes; empty for none
    std::optional<int> exitCode; // set when the program ends at once, without a window
    QString output;              // printed before ending: help or version (exit code 0), or the error
};

// Reads `arguments` as main() gets them, the program first: in bytes, so that
// a file's name that is not UTF-8, which a QString cannot hold, still names
// the file. Needs an application object, but not a window system.
CommandLine readCommandLine(const QByteArrayList& arguments);
