// Tovik: an editor for the player's progress in ZSNES savestates of
// A Link to the Past.
#include "Application.h"
#include "Form1.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    setUpApplication(application);
    Form1 form;
    form.show();
    return QApplication::exec();
}
