// Paints the application icon at the sizes a window system asks for and writes them as PNG files
// into the folder given on the command line. Runs at build time; the files become Qt resources.
//
// The design: a map pin over a deep blue tile, with the signal arcs of a terminal reporting in.
#include <QDebug>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

namespace {

void PaintIcon(QPainter &painter)
{
    // Drawn on a 256-unit square; the painter is scaled to the target size.
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient tile(0, 0, 0, 256);
    tile.setColorAt(0, QColor(0x1E, 0x6F, 0xD9));
    tile.setColorAt(1, QColor(0x0B, 0x3C, 0x8C));
    painter.setPen(Qt::NoPen);
    painter.setBrush(tile);
    painter.drawRoundedRect(QRectF(8, 8, 240, 240), 44, 44);

    // Signal arcs, upper right of the pin's head.
    QPen arc(QColor(0x9F, 0xE0, 0xFF), 16, Qt::SolidLine, Qt::RoundCap);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(arc);
    for (int i = 0; i < 2; ++i) {
        const double r = 52 + 30 * i;
        painter.drawArc(QRectF(112 - r, 104 - r, 2 * r, 2 * r), 5 * 16, 80 * 16);
    }

    // The pin: a circle head drawn down to a point.
    QPainterPath pin;
    pin.moveTo(112, 222);
    pin.cubicTo(96, 180, 58, 152, 58, 108);
    pin.arcTo(QRectF(58, 54, 108, 108), 180, -180);
    pin.cubicTo(166, 152, 128, 180, 112, 222);
    pin.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xFF, 0xFF, 0xFF));
    painter.drawPath(pin);
    painter.setBrush(QColor(0xF5, 0x7C, 0x00));
    painter.drawEllipse(QPointF(112, 108), 24, 24);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        qCritical("usage: paint_app_icon OUTPUT_DIR");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.scale(size / 256.0, size / 256.0);
        PaintIcon(painter);
        painter.end();
        const QString file = QStringLiteral("%1/app_icon_%2.png").arg(dir).arg(size);
        if (!image.save(file)) {
            qCritical() << "paint_app_icon: cannot write" << file;
            return 1;
        }
    }
    return 0;
}
