// What every window test does first.
#pragma once

#include <memory>

class Form1;

// Sets the application up as the editor does, with Tovik's settings and
// the backups of its saves ($XDG_DATA_HOME) in temporary folders of the
// test's own, and keeps the offscreen
// platform's notices of what it cannot do (raise a window, grab the
// keyboard...) out of the log.
void setUpTestApplication();

// A new editor window, shown and holding the keyboard as after the program
// starts; null when it never became the active window.
std::unique_ptr<Form1> showForm();
