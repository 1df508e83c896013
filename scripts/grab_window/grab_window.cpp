// Saves a picture of one X window, for the README's screenshot:
//   grab_window WINDOW-ID FILE.png
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

// Grabs the window whose id is the first argument from the primary screen and saves it as a PNG
// file at the second argument; exits 2 on wrong use and 1 when the grab comes back empty or the
// file cannot be written.
int main(int argc, char* argv[])
{
    // The application object must exist before the primary screen can be asked for.
    QGuiApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: grab_window WINDOW-ID FILE.png\n");
        return 2;
    }
    bool isNumber = false;
    // Base 0 takes decimal, hexadecimal after 0x, or octal after a leading 0.
    const WId window = QString::fromLocal8Bit(argv[1]).toULongLong(&isNumber, 0);
    if (!isNumber) {
        std::fprintf(stderr, "grab_window: %s is not a window id\n", argv[1]);
        return 2;
    }
    const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(window);
    if (picture.isNull() || !picture.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "grab_window: cannot save window %s to %s\n", argv[1], argv[2]);
        return 1;
    }
    return 0;
}
