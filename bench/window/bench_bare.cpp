// The baseline: a bare Qt Widgets window, fixed at the size given as WxH,
// ending once it is shown. With TEXT, the window shows that one label: what
// any window with text costs beyond a bare one.
//   bench_bare WIDTHxHEIGHT [TEXT]
#include "ShownSignal.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    int width = 0;
    int height = 0;
    if (argc < 2 || argc > 3 || std::sscanf(argv[1], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) {
        std::fprintf(stderr, "usage: bench_bare WIDTHxHEIGHT [TEXT]\n");
        return 2;
    }
    QWidget window;
    window.setFixedSize(width, height);
    if (argc == 3)
        new QLabel(QString::fromLocal8Bit(argv[2]), &window);
    reportWhenShown(window);
    window.show();
    return QApplication::exec();
}
