// The editor's start: the same application set-up and Form1 as tovik's main,
// ending once the window is shown.
#include "Application.h"
#include "Form1.h"
#include "ShownSignal.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    setUpApplication(application);
    Form1 form;
    reportWhenShown(form);
    form.show();
    return QApplication::exec();
}
