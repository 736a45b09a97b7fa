/*
 * Paints the program's pictures with QPainter at whatever size is asked, drawing every shape at
 * fractions of that size so one routine serves all sizes. logo fills a rounded square with a
 * diagonal gradient, stacks three disks in its middle and strokes a check mark over them. appIcon
 * bundles the logo at five sizes. background fills an image with one of six vertical gradients and
 * draws one of six patterns over it. Nothing is cached, so each call paints anew.
 */
#include "common/artwork.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace zav::app::artwork {

namespace {

// Three stacked database disks, the lowest in the band's yellow.
void drawDisks(QPainter& p, const QRectF& r) {
    // Each disk's lid ellipse is a 4.2th of the box's height. The disks sit 1.05 lid heights apart
    // with a 0.35 offset, so the lowest body ends at 2·1.05h + 0.35h + 1.7h = 4.15h and stays
    // inside the box.
    const qreal w = r.width(), h = r.height() / 4.2;
    const QColor colours[3] = {QColor(0xFF, 0xCC, 0x00), QColor(0xFF, 0xFF, 0xFF), QColor(0xFF, 0xFF, 0xFF)};
    // Drawn from the lowest disk (i = 2) upwards, so each higher disk is painted over the lid of
    // the one below it.
    for (int i = 2; i >= 0; --i) {
        const qreal top = r.top() + i * h * 1.05 + h * 0.35;
        // The body runs down the left side and along the lower half of an ellipse 0.7h below the
        // lid. It then goes up the right side and closes along the lid's lower curve. The full lid
        // ellipse drawn afterwards gives the visible top face.
        QPainterPath body;
        body.moveTo(r.left(), top + h / 2);
        body.lineTo(r.left(), top + h * 1.2);
        body.arcTo(QRectF(r.left(), top + h * 0.7, w, h), 180, 180);
        body.lineTo(r.right(), top + h / 2);
        body.arcTo(QRectF(r.left(), top, w, h), 0, -180);
        // The outline width is a 28th of the disk width, so it thickens with the logo.
        p.setPen(QPen(QColor(0x00, 0x4E, 0x58), w / 28));
        p.setBrush(colours[i]);
        p.drawPath(body);
        p.drawEllipse(QRectF(r.left(), top, w, h));
    }
}

} // namespace

QPixmap logo(int side) {
    QPixmap pm(side, side);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, side, side);
    g.setColorAt(0, QColor(0x00, 0x8C, 0x96));
    g.setColorAt(1, QColor(0x00, 0x5A, 0x64));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    // Inset by one pixel so the antialiased edge is not cut off at the pixmap border. The corner
    // radius is 18% of the side.
    p.drawRoundedRect(QRectF(1, 1, side - 2, side - 2), side * 0.18, side * 0.18);
    // The disk box spans 22% to 78% across and 14% to 86% down, centred in the square.
    drawDisks(p, QRectF(side * 0.22, side * 0.14, side * 0.56, side * 0.72));
    // A check mark over the disks: the data add up.
    QPen tick(QColor(0xC0, 0x10, 0x10), side * 0.07, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(tick);
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    // The tick starts at (52%, 70%), dips to (63%, 81%) and rises to (86%, 55%), over the lower
    // right of the disks.
    path.moveTo(side * 0.52, side * 0.70);
    path.lineTo(side * 0.63, side * 0.81);
    path.lineTo(side * 0.86, side * 0.55);
    p.drawPath(path);
    return pm;
}

QIcon appIcon() {
    QIcon icon;
    // Each size is painted separately instead of scaling one pixmap, and QIcon picks the closest
    // size where one is needed.
    for (int s : {16, 24, 32, 48, 64}) icon.addPixmap(logo(s));
    return icon;
}

QImage background(int n, const QSize& size) {
    // An empty size becomes 1×1, so the painter always has a valid image to draw on.
    QImage img(size.isEmpty() ? QSize(1, 1) : size, QImage::Format_ARGB32_Premultiplied);
    const qreal w = img.width(), h = img.height();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    struct Palette {
        QColor top, bottom, ink;
    };
    static const Palette pal[6] = {
        {QColor(0xFF, 0xFF, 0xFF), QColor(0xFF, 0xF4, 0xCC), QColor(0xF0, 0xD8, 0x80)},
        {QColor(0xF6, 0xFA, 0xFF), QColor(0xDC, 0xEA, 0xF8), QColor(0xA8, 0xC4, 0xE4)},
        {QColor(0xF7, 0xFC, 0xF4), QColor(0xDA, 0xEE, 0xD2), QColor(0xA6, 0xD0, 0x9A)},
        {QColor(0xFB, 0xF8, 0xFF), QColor(0xE8, 0xE0, 0xF4), QColor(0xC4, 0xB4, 0xE0)},
        {QColor(0xF4, 0xFB, 0xFB), QColor(0xD6, 0xEE, 0xEE), QColor(0x98, 0xCC, 0xCC)},
        {QColor(0xFF, 0xF9, 0xF5), QColor(0xFA, 0xE4, 0xD6), QColor(0xEC, 0xBC, 0xA0)},
    };
    // The double modulo maps any n, negatives included, into 0..5; for example, −1 gives (−1 + 6)
    // % 6 = 5. The switch below tests n itself, so any n other than 0 to 4 draws the honeycomb, in
    // palette n mod 6.
    const Palette& c = pal[((n % 6) + 6) % 6];
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, c.top);
    g.setColorAt(1, c.bottom);
    p.fillRect(img.rect(), g);
    p.setBrush(Qt::NoBrush);
    switch (n) {
    case 0: {  // contour lines around a hill, like a relief map
        p.setPen(QPen(c.ink, 1.5));
        const QPointF centre(w * 0.72, h * 0.62);
        for (int i = 1; i <= 14; ++i) {
            // Ring radii grow by a 22nd of the longer side. For 1100×800 the step is 50, so the
            // 14th ring has radius 700 and passes beyond the image.
            const qreal r = i * std::max(w, h) / 22.0;
            QPainterPath path;
            // A point every 4 degrees, 91 in all. Angle 360 lands back on the starting point,
            // which closes each ring.
            for (int a = 0; a <= 360; a += 4) {
                const qreal rad = a * M_PI / 180.0;
                // The wobble changes the radius by at most 13%. Its phase shifts with the ring
                // index i, so neighbouring rings do not run parallel.
                const qreal wobble = 1.0 + 0.08 * std::sin(rad * 3 + i) + 0.05 * std::cos(rad * 5 - i);
                // The vertical radius is scaled by 0.7, which flattens the rings into ovals.
                const QPointF pt(centre.x() + r * wobble * std::cos(rad), centre.y() + r * 0.7 * wobble * std::sin(rad));
                if (a == 0) path.moveTo(pt);
                else path.lineTo(pt);
            }
            p.drawPath(path);
        }
        break;
    }
    case 1: {  // graph paper and a rising line
        p.setPen(QPen(c.ink.lighter(112), 1));
        // Grid lines every 32 pixels, whatever the image size.
        for (qreal x = 0; x < w; x += 32) p.drawLine(QPointF(x, 0), QPointF(x, h));
        for (qreal y = 0; y < h; y += 32) p.drawLine(QPointF(0, y), QPointF(w, y));
        QPainterPath line;
        for (int i = 0; i <= 40; ++i) {
            const qreal x = w * i / 40.0;
            // The line climbs from 85% of the height at the left to 30% at the right, since y
            // grows downwards. A sine adds a swing of up to 30 pixels.
            const qreal y = h * (0.85 - 0.55 * i / 40.0) + 30 * std::sin(i * 0.9);
            if (i == 0) line.moveTo(x, y);
            else line.lineTo(x, y);
        }
        p.setPen(QPen(c.ink.darker(115), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(line);
        break;
    }
    case 2: {  // rolling hills
        for (int band = 0; band < 5; ++band) {
            QPainterPath hill;
            // The five baselines sit at 45%, 57%, 69%, 81% and 93% of the height. Each ridge
            // swings by 5% of the height.
            const qreal base = h * (0.45 + band * 0.12);
            hill.moveTo(0, h);
            for (int i = 0; i <= 60; ++i) {
                const qreal x = w * i / 60.0;
                hill.lineTo(x, base + h * 0.05 * std::sin(i * 0.25 + band * 1.7));
            }
            hill.lineTo(w, h);
            hill.closeSubpath();
            QColor fill = c.ink;
            // Alpha rises from 50 to 150, so the lower bands, drawn later, are more opaque and
            // cover the ones behind.
            fill.setAlpha(50 + band * 25);
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawPath(hill);
        }
        break;
    }
    case 3: {  // translucent circles
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 18; ++i) {
            // The fractional steps scatter the 18 centres in a fixed pattern that repeats on every
            // call. For example, i = 1 lands at 50% across and 74% down.
            const qreal x = w * std::fmod(0.13 + i * 0.37, 1.0);
            const qreal y = h * std::fmod(0.21 + i * 0.53, 1.0);
            // Radii cycle through 5%, 8%, 11% and 14% of the shorter side.
            const qreal r = std::min(w, h) * (0.05 + 0.03 * (i % 4));
            QColor fill = c.ink;
            fill.setAlpha(60 + 10 * (i % 5));
            p.setBrush(fill);
            p.drawEllipse(QPointF(x, y), r, r);
        }
        break;
    }
    case 4: {  // bar chart on diagonal stripes
        QColor stripe = c.ink;
        stripe.setAlpha(45);
        p.setPen(QPen(stripe, 12));
        // Starting at x = −h lets the 45° stripes, each drawn from (x, h) to (x + h, 0), cover the
        // bottom-left corner too.
        for (qreal x = -h; x < w; x += 48) p.drawLine(QPointF(x, h), QPointF(x + h, 0));
        p.setPen(Qt::NoPen);
        const int bars = 12;
        for (int i = 0; i < bars; ++i) {
            // Bars are w/19.2 wide and placed 1.5 widths apart. The twelfth bar ends at 0.08w +
            // 16.5w/19.2 + w/19.2, about 0.99w.
            const qreal bw = w / (bars * 1.6);
            const qreal x = w * 0.08 + i * bw * 1.5;
            const qreal bh = h * (0.15 + 0.05 * i + 0.08 * std::sin(i * 1.3));
            QColor fill = c.ink;
            fill.setAlpha(140);
            p.setBrush(fill);
            p.drawRect(QRectF(x, h - bh, bw, bh));
        }
        break;
    }
    default: {  // honeycomb
        QColor line = c.ink;
        line.setAlpha(120);
        p.setPen(QPen(line, 1.5));
        const qreal r = 34;
        // Hexagons with vertices at −30°, 30°, … 270° have a point at top and bottom. A horizontal
        // pitch of r√3 and a row pitch of 1.5r make them tile, with odd rows shifted by half a
        // pitch.
        const qreal dx = r * std::sqrt(3.0), dy = r * 1.5;
        int row = 0;
        // Both loops run a cell beyond the edges, so partial cells fill the borders. The cell size
        // is fixed at 34 pixels, so a larger image shows more cells.
        for (qreal y = 0; y < h + r; y += dy, ++row) {
            for (qreal x = (row % 2) * dx / 2; x < w + dx; x += dx) {
                QPolygonF hex;
                for (int k = 0; k < 6; ++k) {
                    const qreal a = (60 * k - 30) * M_PI / 180.0;
                    hex << QPointF(x + r * std::cos(a), y + r * std::sin(a));
                }
                p.drawPolygon(hex);
            }
        }
        break;
    }
    }
    return img;
}

} // namespace zav::app::artwork
