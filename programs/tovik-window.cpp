// The editor's window, a program of its own that `tovik` runs (see tovik.cpp)
// whenever no command is given: the window, --help, --version and a wrong
// option. Its arguments are tovik's, its first one tovik's own name.
#include "Application.h"
#include "CommandLine.h"
#include "Form1.h"

#include <QApplication>

#include <cstdio>
#include <memory>

int main(int argc, char* argv[])
{
    // The command line is read before the window system is reached, so that
    // --help, --version and a wrong option work without a display.
    CommandLine commandLine;
    {
        QCoreApplication reading(argc, argv);
        nameApplication();
        QByteArrayList arguments; // not QCoreApplication::arguments(), whose QStrings lose what is not UTF-8
        for (int i = 0; i < argc; ++i)
            arguments.append(argv[i]);
        commandLine = readCommandLine(arguments);
    }
    if (commandLine.exitCode) {
        std::fputs(commandLine.output.toLocal8Bit().constData(), *commandLine.exitCode == 0 ? stdout : stderr);
        return *commandLine.exitCode;
    }

    int windowArgc = 1; // the rest of the command line is Tovik's, not options for Qt
    const std::unique_ptr<QApplication> application = openWindowSystem(windowArgc, argv);
    setUpApplication(*application);
    Form1 form;
    form.show();
    loadAtStart(form, commandLine.nativeFile);
    return QApplication::exec();
}
