// Draws an SVG icon as square PNG files for the icon theme's fixed sizes.
//
//   render-icon SOURCE.svg OUTPUT_FOLDER NAME SIZE…   writes OUTPUT_FOLDER/<SIZE>x<SIZE>/apps/NAME.png
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char* argv[])
{
    QGuiApplication application(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    // The program's own name counts as the first entry, so five means source, folder, name and at
    // least one size.
    if (arguments.size() < 5) {
        std::fprintf(stderr, "usage: render-icon SOURCE.svg OUTPUT_FOLDER NAME SIZE...\n");
        return 2;
    }
    QSvgRenderer renderer(arguments.at(1));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "render-icon: %s is not a readable SVG file\n", qPrintable(arguments.at(1)));
        return 1;
    }
    // Sizes are drawn one at a time: a bad one ends the run, but the files written before it stay.
    for (const QString& sizeText : arguments.mid(4)) {
        const int size = sizeText.toInt();
        // `toInt` gives 0 for text that is no number, so this one check refuses "abc" as well as
        // "0" and "-16".
        if (size <= 0) {
            std::fprintf(stderr, "render-icon: %s is no size\n", qPrintable(sizeText));
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels; without the fill they would show wherever the
        // drawing leaves the background open.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, size, size));
        // Ends the painting before the image is saved.
        painter.end();
        // One `arg(size)` fills both %2 places, so 48 gives "48x48".
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(arguments.at(2)).arg(size);
        const QString path = folder + QLatin1Char('/') + arguments.at(3) + QStringLiteral(".png");
        if (!QDir().mkpath(folder) || !image.save(path, "PNG")) {
            std::fprintf(stderr, "render-icon: could not write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
