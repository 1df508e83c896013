// What the editor sets on the application before it builds its window, and
// what it does once the window is up.
#pragma once

#include <memory>
#include <string>

class Form1;
class QApplication;
class QIcon;
class QString;

// The program's name and version, for --version as for the window system.
void nameApplication();

// The application on the window system, with no arguments for Qt. Qt ends a
// program that cannot reach a display with a core dump; instead this prints
// one line saying so and how to start Tovik on a virtual display, and ends
// the program with status 1. `argc` must outlive the application.
std::unique_ptr<QApplication> openWindowSystem(int& argc, char* argv[]);

// Names the application for the desktop, gives every window its icon and
// sets the style and font up as below.
void setUpApplication(QApplication& application);

// The window's fixed layout is measured for the Fusion style and the font in
// Form1.ui, so a desktop's own style and font must not change them; menus and
// message boxes use the same font.
void setUpStyleAndFont(QApplication& application);

// The program's icon as built into it: the installed SVG drawn at the sizes
// that the window system is given. The desktop's icon theme is not asked.
QIcon applicationIcon();

// Loads `file`, named on the command line, into `form` as File > Load would,
// once the window system has shown `form` (at once if it has), so that the
// load's message stands over the window. An empty `file` loads nothing.
void loadAtStart(Form1& form, const std::string& file);
