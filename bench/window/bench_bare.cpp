// The baseline: a bare Qt Widgets window, fixed at the size given as WxH,
// ending once it is shown.
#include "ShownSignal.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    int width = 0;
    int height = 0;
    if (argc != 2 || std::sscanf(argv[1], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) {
        std::fprintf(stderr, "usage: bench_bare WIDTHxHEIGHT\n");
        return 2;
    }
    QWidget window;
    window.setFixedSize(width, height);
    reportWhenShown(window);
    window.show();
    return QApplication::exec();
}
