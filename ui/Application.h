// What the editor sets on the application before it builds its window.
#pragma once

class QApplication;

// The window's fixed layout is measured for the Fusion style and the font in
// Form1.ui, so a desktop's own style must not change them.
void setUpApplication(QApplication& application);
