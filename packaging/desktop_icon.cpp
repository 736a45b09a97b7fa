// Writes the programs' logo as the PNG icons of the desktop menu entries, from the same drawing
// as the window icon: desktop_icon FOLDER writes FOLDER/<side>x<side>/apps/zavdts.png.
#include "common/artwork.hpp"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>

#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: desktop_icon FOLDER\n");
        return 2;
    }
    for (int side : {16, 24, 32, 48, 64, 128, 256}) {
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[1])).arg(side);
        if (!QDir().mkpath(dir) || !zav::app::artwork::logo(side).save(dir + QStringLiteral("/zavdts.png"), "PNG")) {
            std::fprintf(stderr, "desktop_icon: cannot write %s\n", qPrintable(dir));
            return 1;
        }
    }
    return 0;
}
