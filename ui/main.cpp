// Tovik: an editor for the player's progress in ZSNES savestates of
// A Link to the Past.
#include "Application.h"
#include "CommandLine.h"
#include "Commands.h"
#include "Form1.h"

#include <QApplication>

#include <cstdio>
#include <memory>

int main(int argc, char* argv[])
{
    // show and set need no window: they start without Qt's application
    // object, so without a display and at little cost.
    if (argc > 1 && tovik::cli::isCommand(argv[1]))
        return tovik::cli::runFromMain(argc, argv);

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
