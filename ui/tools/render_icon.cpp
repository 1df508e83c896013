// Draws the application's SVG icon as PNG files of the given sizes, at build
// time, for the window: Qt reads PNG by itself, whereas an SVG icon at start
// costs Qt's SVG icon engine and a drawing at each size.
//   render_icon ICON.svg OUTPUT-DIR SIZE...   writes OUTPUT-DIR/SIZE.png
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv); // finds Qt's SVG plugin; no display needed
    if (argc < 4) {
        std::fprintf(stderr, "usage: render_icon ICON.svg OUTPUT-DIR SIZE...\n");
        return 2;
    }
    const QString svg = QString::fromLocal8Bit(argv[1]);
    const QDir output(QString::fromLocal8Bit(argv[2]));
    if (!output.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "render_icon: cannot make the folder %s\n", argv[2]);
        return 1;
    }
    for (int i = 3; i < argc; ++i) {
        bool isNumber = false;
        const int size = QByteArray(argv[i]).toInt(&isNumber);
        if (!isNumber || size < 1) {
            std::fprintf(stderr, "render_icon: %s is not a size in pixels\n", argv[i]);
            return 2;
        }
        QImageReader reader(svg, "svg");
        reader.setScaledSize(QSize(size, size));
        QImage image = reader.read();
        if (image.isNull()) {
            std::fprintf(stderr, "render_icon: cannot draw %s: %s (Qt's SVG plugin is in libqt6svg6)\n", argv[1],
                         qPrintable(reader.errorString()));
            return 1;
        }
        // A fixed resolution, so the same SVG gives the same bytes on any machine.
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        const QString png = output.filePath(QStringLiteral("%1.png").arg(size));
        if (!image.save(png, "PNG")) {
            std::fprintf(stderr, "render_icon: cannot write %s\n", qPrintable(png));
            return 1;
        }
    }
    return 0;
}
