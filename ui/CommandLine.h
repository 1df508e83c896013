// The editor's command line: `tovik [FILE]`, --help and --version.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

struct CommandLine {
    QString file;                // the savestate to load at start, as an absolute path; empty for none
    std::optional<int> exitCode; // set when the program ends at once, without a window
    QString output;              // printed before ending: help or version (exit code 0), or the error
};

// Reads `arguments` as QCoreApplication::arguments() gives them, the program
// first. Needs an application object, but not a window system.
CommandLine readCommandLine(const QStringList& arguments);
