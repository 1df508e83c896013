// Tells the benchmark driver that a window is on screen: once the window's
// first expose has been handled (so it is painted), writes "shown WxH" on
// standard output and quits.
#pragma once

class QWidget;

void reportWhenShown(QWidget& window);
