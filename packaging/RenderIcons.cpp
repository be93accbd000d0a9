// Build tool: renders the program icon for the desktop's icon theme, as the 32 x 32 PNG, an
// enlarged PNG and an SVG, all showing the same pixels as the icon that the program embeds.
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QString>

namespace {

constexpr int kIconSize = 32;
constexpr int kLargeScale = 8;  // 256 x 256, every pixel an 8 x 8 square

QImage LoadIcon(const QString& path) {
    QImage icon(path);
    if (icon.isNull()) {
        throw std::runtime_error("cannot read " + path.toStdString());
    }
    if (icon.width() != kIconSize || icon.height() != kIconSize) {
        throw std::runtime_error(path.toStdString() + " is not 32 x 32");
    }
    return icon.convertToFormat(QImage::Format_ARGB32);
}

void SavePng(const QImage& image, const QString& path) {
    if (!image.save(path, "PNG")) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
}

// One rectangle per run of equal pixels in a row; with crisp edges the picture stays the same
// pixels at any size instead of being smoothed.
QString SvgOf(const QImage& icon) {
    QString svg = QString(R"(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="%1" height="%1" viewBox="0 0 %1 %1" shape-rendering="crispEdges">
)")
                      .arg(kIconSize);
    for (int y = 0; y < icon.height(); ++y) {
        int x = 0;
        while (x < icon.width()) {
            const QRgb pixel = icon.pixel(x, y);
            int end = x + 1;
            while (end < icon.width() && icon.pixel(end, y) == pixel) ++end;
            if (qAlpha(pixel) != 0) {
                svg += QString(R"(<rect x="%1" y="%2" width="%3" height="1" fill="%4")")
                           .arg(x)
                           .arg(y)
                           .arg(end - x)
                           .arg(QColor(pixel).name(QColor::HexRgb));
                if (qAlpha(pixel) != 255) {
                    svg += QString(R"( fill-opacity="%1")").arg(qAlpha(pixel) / 255.0, 0, 'f', 3);
                }
                svg += "/>\n";
            }
            x = end;
        }
    }
    return svg + "</svg>\n";
}

void SaveText(const QString& text, const QString& path) {
    QFile file(path);
    const QByteArray bytes = text.toUtf8();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s ICON SMALL_PNG LARGE_PNG SVG\n", argv[0]);
        return 2;
    }
    try {
        const QImage icon = LoadIcon(QString::fromLocal8Bit(argv[1]));
        SavePng(icon, QString::fromLocal8Bit(argv[2]));
        SavePng(icon.scaled(kIconSize * kLargeScale, kIconSize * kLargeScale, Qt::IgnoreAspectRatio,
                            Qt::FastTransformation),
                QString::fromLocal8Bit(argv[3]));
        SaveText(SvgOf(icon), QString::fromLocal8Bit(argv[4]));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
    return 0;
}
