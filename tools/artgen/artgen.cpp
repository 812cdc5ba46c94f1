// Draws the built-in pictures of the program (backgrounds, button faces,
// cabling pictures, list icons) with QPainter and writes them as the files
// that the build compiles in. Everything is vector drawing from the code
// below, so the pictures can be changed here and rebuilt at any size.
//
//   swp_artgen <output folder>               write every picture, each also at
//                                            twice the resolution as name@2x.ext
//   swp_artgen --sheet <folder> <out.png>    contact sheet of the pictures in a folder
//
// With SWP_ARTGEN_VERBOSE set it names the font family it drew the texts in.

#include "app/ufontsetup.h"

#include <QDir>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>

#include <cmath>
#include <functional>

namespace {

// The product look: calm blues on white.
const QColor Navy(0x0B, 0x2F, 0x5B);
const QColor DeepBlue(0x0F, 0x4C, 0x8F);
const QColor Blue(0x1C, 0x6F, 0xC4);
const QColor MidBlue(0x3D, 0x8E, 0xDB);
const QColor SkyBlue(0x8F, 0xC2, 0xF0);
const QColor PaleBlue(0xDC, 0xEB, 0xFA);
const QColor Mist(0xF3, 0xF8, 0xFD);
const QColor Ink(0x23, 0x33, 0x48);
const QColor Slate(0x5C, 0x6B, 0x7D);
const QColor Fuchsia(0xFF, 0x00, 0xFF);

// Flat colours that picture edges are blended against: the page's button
// band and the launcher's button panel.
const QColor PageBand(0xE4, 0xEE, 0xF9);
const QColor LauncherPanel(0xF4, 0xF8, 0xFC);

const char *ProductName = "QDX-210WA";
const char *ProductKind = "Wireless Access Point / Bridge";

// The resolution the pictures are drawn at: 1 for the files the windows
// are laid out with, 2 for their "@2x" twins. The code below draws in 1x
// pixels either way; the canvas's device pixel ratio makes QPainter scale.
qreal Scale = 1;

QImage Canvas(int w, int h, const QColor &fill = Qt::transparent)
{
    QImage img(qRound(w * Scale), qRound(h * Scale), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(Scale);
    img.fill(fill);
    return img;
}

// The size in 1x pixels.
QSize LayoutSize(const QImage &img)
{
    return img.deviceIndependentSize().toSize();
}

QLinearGradient Vertical(qreal y0, qreal y1, const QColor &c0, const QColor &c1)
{
    QLinearGradient g(0, y0, 0, y1);
    g.setColorAt(0, c0);
    g.setColorAt(1, c1);
    return g;
}

void Text(QPainter &p, const QRectF &r, int px, bool bold, const QColor &color, const QString &text,
          int flags = Qt::AlignLeft | Qt::AlignVCenter)
{
    p.setFont(UiFont(px, bold));
    p.setPen(color);
    p.drawText(r, flags, text);
}

// A picture drawn with soft edges, put on the fuchsia key: pixels mostly
// covered are blended against the colour the button will sit on, the rest
// become the transparent colour. (A blend with fuchsia itself would leave a
// pink fringe that the region counts as opaque.)
QImage OnKey(const QImage &argb, const QColor &under)
{
    QImage out(argb.size(), QImage::Format_RGB32);
    out.setDevicePixelRatio(argb.devicePixelRatio());
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb *src = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        QRgb *dst = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb s = src[x]; // premultiplied
            const int a = qAlpha(s);
            if (a < 110) {
                dst[x] = Fuchsia.rgb();
                continue;
            }
            auto mix = [&](int c, int u) { return qMin(255, c + u * (255 - a) / 255); };
            dst[x] = qRgb(mix(qRed(s), under.red()), mix(qGreen(s), under.green()), mix(qBlue(s), under.blue()));
        }
    }
    return out;
}

// ---------------------------------------------------------------- objects

// Wireless waves: arcs opening towards angle (degrees, 90 = up).
void Waves(QPainter &p, QPointF c, qreal r0, qreal step, int n, qreal angle, const QColor &color, qreal width)
{
    p.save();
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < n; ++i) {
        QColor col = color;
        col.setAlphaF(color.alphaF() * (1.0 - 0.22 * i));
        p.setPen(QPen(col, width, Qt::SolidLine, Qt::RoundCap));
        const qreal r = r0 + step * i;
        p.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), int((angle - 40) * 16), 80 * 16);
    }
    p.restore();
}

// An RJ45 socket seen from the front.
void Port(QPainter &p, QRectF r, const QColor &led = QColor())
{
    p.save();
    p.setPen(QPen(QColor(0x20, 0x24, 0x2A), 1));
    p.setBrush(QColor(0x2E, 0x34, 0x3C));
    p.drawRoundedRect(r, 1.5, 1.5);
    const QRectF notch(r.center().x() - r.width() * 0.2, r.bottom() - r.height() * 0.3, r.width() * 0.4,
                       r.height() * 0.3);
    p.setBrush(QColor(0x11, 0x13, 0x16));
    p.drawRect(notch);
    p.setPen(QPen(QColor(0xC8, 0xA8, 0x50), 0.8));
    for (int i = 1; i < 6; ++i) {
        const qreal x = r.left() + r.width() * i / 6;
        p.drawLine(QPointF(x, r.top() + 1.5), QPointF(x, r.top() + r.height() * 0.35));
    }
    if (led.isValid()) {
        p.setPen(Qt::NoPen);
        p.setBrush(led);
        p.drawEllipse(QRectF(r.right() - 3, r.top() - 3.5, 2.5, 2.5));
    }
    p.restore();
}

// The unit: a white box with a rounded front, LEDs, an Ethernet port below
// and two hinged antennas. body is the front face; returns the point where
// the Ethernet cable leaves.
QPointF Unit(QPainter &p, QRectF body, bool withWaves = false)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = body.width() / 160.0; // drawn for a 160-pixel front
    const qreal depth = 22 * s;

    if (withWaves)
        Waves(p, QPointF(body.center().x(), body.top() - 60 * s), 26 * s, 16 * s, 3, 90, QColor(255, 255, 255, 200),
              3 * s);

    // Antennas behind the box.
    auto antenna = [&](qreal x, qreal tilt) {
        p.save();
        p.translate(x, body.top() + 2 * s);
        p.rotate(tilt);
        QRectF rod(-5 * s, -92 * s, 10 * s, 90 * s);
        QLinearGradient g(rod.left(), 0, rod.right(), 0);
        g.setColorAt(0, QColor(0x4A, 0x52, 0x5C));
        g.setColorAt(0.45, QColor(0x7A, 0x84, 0x90));
        g.setColorAt(1, QColor(0x26, 0x2B, 0x31));
        p.setPen(QPen(QColor(0x1C, 0x20, 0x25), 0.8 * s));
        p.setBrush(g);
        p.drawRoundedRect(rod, 5 * s, 5 * s);
        p.setBrush(QColor(0x33, 0x39, 0x40));
        p.drawRoundedRect(QRectF(-7 * s, -14 * s, 14 * s, 14 * s), 3 * s, 3 * s);
        p.setPen(QPen(QColor(0x9A, 0xA4, 0xB0), 0.8 * s));
        p.drawLine(QPointF(-3 * s, -80 * s), QPointF(-3 * s, -24 * s));
        p.restore();
    };
    antenna(body.left() + 24 * s, -8);
    antenna(body.right() - 24 * s, 8);

    // Top and side faces give the box its depth.
    QPolygonF top;
    top << body.topLeft() << QPointF(body.left() + depth, body.top() - depth * 0.55)
        << QPointF(body.right() + depth, body.top() - depth * 0.55) << body.topRight();
    p.setPen(QPen(QColor(0xA9, 0xB6, 0xC4), 1 * s));
    p.setBrush(Vertical(body.top() - depth, body.top(), QColor(0xFF, 0xFF, 0xFF), QColor(0xE9, 0xEF, 0xF5)));
    p.drawPolygon(top);
    QPolygonF side;
    side << body.topRight() << QPointF(body.right() + depth, body.top() - depth * 0.55)
         << QPointF(body.right() + depth, body.bottom() - depth * 0.55) << body.bottomRight();
    p.setBrush(Vertical(body.top(), body.bottom(), QColor(0xD3, 0xDC, 0xE6), QColor(0xB4, 0xC0, 0xCD)));
    p.drawPolygon(side);

    QLinearGradient front(body.topLeft(), body.bottomLeft());
    front.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
    front.setColorAt(0.7, QColor(0xEE, 0xF2, 0xF7));
    front.setColorAt(1, QColor(0xDA, 0xE2, 0xEB));
    p.setBrush(front);
    p.drawRoundedRect(body, 6 * s, 6 * s);

    // A blue stripe with the name, then the LED row.
    const QRectF stripe(body.left() + 10 * s, body.top() + 10 * s, body.width() - 20 * s, 4 * s);
    p.setPen(Qt::NoPen);
    QLinearGradient sg(stripe.topLeft(), stripe.topRight());
    sg.setColorAt(0, Blue);
    sg.setColorAt(1, SkyBlue);
    p.setBrush(sg);
    p.drawRoundedRect(stripe, 2 * s, 2 * s);
    if (s >= 0.6)
        Text(p, QRectF(body.left() + 10 * s, body.top() + 17 * s, body.width() - 20 * s, 14 * s), qMax(7, int(10 * s)),
             true, DeepBlue, QString::fromLatin1(ProductName), Qt::AlignLeft | Qt::AlignVCenter);
    const QColor leds[] = {QColor(0x3C, 0xC8, 0x5A), QColor(0x3C, 0xC8, 0x5A), QColor(0x2F, 0x8C, 0xFF),
                           QColor(0xF2, 0xA9, 0x1E)};
    for (int i = 0; i < 4; ++i) {
        const QPointF c(body.right() - 16 * s - i * 12 * s, body.bottom() - 12 * s);
        QRadialGradient g(c, 4 * s);
        g.setColorAt(0, leds[3 - i].lighter(150));
        g.setColorAt(1, leds[3 - i]);
        p.setBrush(g);
        p.drawEllipse(c, 2.8 * s, 2.8 * s);
    }
    // The Ethernet port on the underside, drawn on the front's lower edge.
    Port(p, QRectF(body.left() + 14 * s, body.bottom() - 17 * s, 14 * s, 11 * s), QColor(0x3C, 0xC8, 0x5A));
    p.restore();
    return QPointF(body.left() + 21 * s, body.bottom() - 11.5 * s);
}

// A desktop PC: monitor and tower. Returns the network port's position.
QPointF Pc(QPainter &p, QRectF area)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = area.width() / 130.0;
    // Monitor.
    const QRectF screen(area.left(), area.top(), 92 * s, 64 * s);
    p.setPen(QPen(QColor(0x22, 0x28, 0x30), 1));
    p.setBrush(QColor(0x36, 0x3D, 0x47));
    p.drawRoundedRect(screen, 4 * s, 4 * s);
    const QRectF glass = screen.adjusted(5 * s, 5 * s, -5 * s, -9 * s);
    QLinearGradient gg(glass.topLeft(), glass.bottomRight());
    gg.setColorAt(0, QColor(0x6F, 0xB3, 0xF2));
    gg.setColorAt(1, QColor(0x1B, 0x5E, 0xAE));
    p.setBrush(gg);
    p.setPen(Qt::NoPen);
    p.drawRect(glass);
    // A wizard window on the screen.
    const QRectF win = glass.adjusted(10 * s, 8 * s, -10 * s, -8 * s);
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawRect(win);
    p.setBrush(Blue);
    p.drawRect(QRectF(win.left(), win.top(), win.width(), 7 * s));
    p.setBrush(PaleBlue);
    for (int i = 0; i < 3; ++i)
        p.drawRect(QRectF(win.left() + 5 * s, win.top() + (11 + 6 * i) * s, win.width() * (0.7 - 0.15 * i), 3 * s));
    p.setBrush(QColor(0x2A, 0x30, 0x38));
    p.drawRect(QRectF(screen.center().x() - 6 * s, screen.bottom(), 12 * s, 10 * s));
    p.drawRoundedRect(QRectF(screen.center().x() - 24 * s, screen.bottom() + 9 * s, 48 * s, 5 * s), 2 * s, 2 * s);
    // Tower.
    const QRectF tower(area.left() + 98 * s, area.top() + 4 * s, 32 * s, 76 * s);
    p.setPen(QPen(QColor(0x22, 0x28, 0x30), 1));
    p.setBrush(Vertical(tower.top(), tower.bottom(), QColor(0x56, 0x5F, 0x6B), QColor(0x38, 0x3F, 0x48)));
    p.drawRoundedRect(tower, 3 * s, 3 * s);
    p.setPen(QPen(QColor(0x78, 0x82, 0x8E), 1));
    for (int i = 0; i < 3; ++i)
        p.drawLine(QPointF(tower.left() + 6 * s, tower.top() + (10 + 5 * i) * s),
                   QPointF(tower.right() - 6 * s, tower.top() + (10 + 5 * i) * s));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3C, 0xC8, 0x5A));
    p.drawEllipse(QPointF(tower.center().x(), tower.top() + 34 * s), 2 * s, 2 * s);
    const QRectF port(tower.left() + 9 * s, tower.bottom() - 18 * s, 14 * s, 11 * s);
    Port(p, port, QColor(0xF2, 0xA9, 0x1E));
    p.restore();
    return port.center();
}

// The PoE injector: a small dark box with its two ports and DC input.
struct InjectorPorts
{
    QPointF PoE, Lan, Dc;
};
InjectorPorts Injector(QPainter &p, QRectF box)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x1E, 0x23, 0x29), 1));
    p.setBrush(Vertical(box.top(), box.bottom(), QColor(0x5B, 0x66, 0x73), QColor(0x33, 0x3A, 0x43)));
    p.drawRoundedRect(box, 5, 5);
    const QRectF lan(box.left() + 10, box.top() + 8, 18, 14);
    const QRectF poe(box.right() - 28, box.top() + 8, 18, 14);
    Port(p, lan, QColor(0xF2, 0xA9, 0x1E));
    Port(p, poe, QColor(0x3C, 0xC8, 0x5A));
    // Labels under the ports, where the cables coming from above leave them
    // readable.
    Text(p, QRectF(lan.left() - 8, lan.bottom() + 2, lan.width() + 16, 12), 9, true, Qt::white, QStringLiteral("LAN"),
         Qt::AlignCenter);
    Text(p, QRectF(poe.left() - 8, poe.bottom() + 2, poe.width() + 16, 12), 9, true, Qt::white, QStringLiteral("PoE"),
         Qt::AlignCenter);
    const QPointF dc(box.center().x(), box.bottom() - 9);
    Text(p, QRectF(dc.x() - 12, box.top() + 6, 24, 12), 8, false, QColor(0xD8, 0xDF, 0xE7), QStringLiteral("DC"),
         Qt::AlignCenter);
    p.setPen(QPen(QColor(0x1E, 0x23, 0x29), 1));
    p.setBrush(QColor(0x15, 0x18, 0x1C));
    p.drawEllipse(dc, 4, 4);
    p.setBrush(QColor(0xB0, 0xB8, 0xC2));
    p.drawEllipse(dc, 1.3, 1.3);
    p.restore();
    return {QPointF(poe.center().x(), poe.center().y()), QPointF(lan.center().x(), lan.center().y()), dc};
}

// The mains adapter plugged into a wall socket. Returns where its cable
// leaves.
QPointF Adapter(QPainter &p, QRectF brick)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF socket(brick.right() - 4, brick.center().y() - 14, 28, 28);
    p.setPen(QPen(QColor(0xA9, 0xB6, 0xC4), 1));
    p.setBrush(Vertical(socket.top(), socket.bottom(), Qt::white, QColor(0xE4, 0xEA, 0xF0)));
    p.drawRoundedRect(socket, 5, 5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x4A, 0x55, 0x62));
    p.drawEllipse(QPointF(socket.center().x() - 5, socket.center().y()), 2, 2);
    p.drawEllipse(QPointF(socket.center().x() + 5, socket.center().y()), 2, 2);
    p.setPen(QPen(QColor(0x14, 0x17, 0x1B), 1));
    p.setBrush(Vertical(brick.top(), brick.bottom(), QColor(0x3A, 0x40, 0x48), QColor(0x1E, 0x22, 0x27)));
    p.drawRoundedRect(brick, 4, 4);
    Text(p, brick.adjusted(3, 2, -3, -2), 8, true, QColor(0xC9, 0xCF, 0xD6), QStringLiteral("12V"), Qt::AlignCenter);
    p.restore();
    return QPointF(brick.left(), brick.center().y());
}

// A LAN switch with eight ports. Returns the positions of ports 1 to 8.
QList<QPointF> Switch(QPainter &p, QRectF box)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x7E, 0x8C, 0x9B), 1));
    p.setBrush(Vertical(box.top(), box.bottom(), QColor(0xF5, 0xF8, 0xFB), QColor(0xCC, 0xD6, 0xE1)));
    p.drawRoundedRect(box, 4, 4);
    QList<QPointF> ports;
    const qreal w = 13, gap = (box.width() - 20 - 8 * w) / 7;
    for (int i = 0; i < 8; ++i) {
        const QRectF r(box.left() + 10 + i * (w + gap), box.bottom() - 16, w, 10);
        Port(p, r, i == 0 || i == 7 ? QColor(0x3C, 0xC8, 0x5A) : QColor());
        ports << r.center();
    }
    Text(p, QRectF(box.left() + 10, box.top() + 3, box.width() - 20, 12), 9, true, Slate, QStringLiteral("LAN switch"),
         Qt::AlignLeft | Qt::AlignVCenter);
    p.restore();
    return ports;
}

// A notebook with its screen open.
void Laptop(QPainter &p, QRectF area)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF lid(area.left() + area.width() * 0.1, area.top(), area.width() * 0.8, area.height() * 0.72);
    p.setPen(QPen(QColor(0x22, 0x28, 0x30), 1));
    p.setBrush(QColor(0x3A, 0x41, 0x4B));
    p.drawRoundedRect(lid, 3, 3);
    QLinearGradient gg(lid.topLeft(), lid.bottomRight());
    gg.setColorAt(0, QColor(0x6F, 0xB3, 0xF2));
    gg.setColorAt(1, QColor(0x1B, 0x5E, 0xAE));
    p.setPen(Qt::NoPen);
    p.setBrush(gg);
    p.drawRect(lid.adjusted(4, 4, -4, -4));
    QPolygonF base;
    base << QPointF(lid.left() - 2, lid.bottom()) << QPointF(lid.right() + 2, lid.bottom())
         << QPointF(area.right(), area.bottom()) << QPointF(area.left(), area.bottom());
    p.setPen(QPen(QColor(0x5A, 0x64, 0x70), 1));
    p.setBrush(Vertical(lid.bottom(), area.bottom(), QColor(0xD9, 0xE0, 0xE8), QColor(0xA9, 0xB4, 0xC0)));
    p.drawPolygon(base);
    p.restore();
}

// A cable from a (leaving in direction da) to b (arriving from direction
// db). Returns its middle, for a marker.
QPointF Cable(QPainter &p, QPointF a, QPointF da, QPointF b, QPointF db, const QColor &color, qreal width = 4.5)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c1 = a + da, c2 = b + db;
    QPainterPath path(a);
    path.cubicTo(c1, c2, b);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color.darker(160), width + 2, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(path);
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(path);
    p.setPen(QPen(color.lighter(145), 1.2, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(path.translated(-0.8, -0.8));
    // Plugs at both ends.
    p.setPen(QPen(color.darker(170), 1));
    p.setBrush(QColor(0xE8, 0xEC, 0xF0));
    for (const QPointF &end : {a, b})
        p.drawRoundedRect(QRectF(end.x() - 4, end.y() - 4, 8, 8), 2, 2);
    p.restore();
    return (a + 3 * c1 + 3 * c2 + b) / 8;
}

// A numbered marker.
void Badge(QPainter &p, QPointF c, int n, const QColor &color = Blue)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(color);
    p.drawEllipse(c, 9, 9);
    Text(p, QRectF(c.x() - 9, c.y() - 9, 18, 18), 11, true, Qt::white, QString::number(n), Qt::AlignCenter);
    p.restore();
}

void Caption(QPainter &p, QRectF r, const QString &label)
{
    Text(p, r, 10, false, Slate, label, Qt::AlignHCenter | Qt::AlignTop);
}

// Numbered legend lines.
void Legend(QPainter &p, QRectF area, const QStringList &lines, const QList<QColor> &colors)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Mist);
    p.drawRoundedRect(area, 6, 6);
    const qreal lh = area.height() / lines.size();
    for (int i = 0; i < lines.size(); ++i) {
        const qreal y = area.top() + lh * i + lh / 2;
        Badge(p, QPointF(area.left() + 16, y), i + 1, colors.value(i, Blue));
        Text(p, QRectF(area.left() + 32, y - lh / 2, area.width() - 40, lh), 11, false, Ink, lines[i]);
    }
    p.restore();
}

// ---------------------------------------------------------------- pictures

// Soft arcs of the brand, used as a watermark.
void Swoosh(QPainter &p, QPointF c, qreal r, const QColor &color, int n = 4)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < n; ++i) {
        QColor col = color;
        col.setAlphaF(color.alphaF() * (1.0 - 0.2 * i));
        p.setPen(QPen(col, 10 - 2 * i));
        const qreal rr = r + 26 * i;
        p.drawArc(QRectF(c.x() - rr, c.y() - rr, 2 * rr, 2 * rr), 20 * 16, 110 * 16);
    }
    p.restore();
}

// Navy through deep blue to blue: the brand's dark surfaces.
QLinearGradient BrandGradient(QPointF from, QPointF to, qreal middle)
{
    QLinearGradient g(from, to);
    g.setColorAt(0, Navy);
    g.setColorAt(middle, DeepBlue);
    g.setColorAt(1, Blue);
    return g;
}

QImage WizardBackground()
{
    QImage img = Canvas(600, 450, Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Header band above the pages (which start at 105).
    p.fillRect(0, 0, 600, 105, BrandGradient(QPointF(0, 0), QPointF(600, 105), 0.6));
    Swoosh(p, QPointF(560, 190), 150, QColor(255, 255, 255, 40));
    QLinearGradient accent(0, 0, 600, 0);
    accent.setColorAt(0, SkyBlue);
    accent.setColorAt(1, QColor(0x27, 0xA9, 0xE1));
    p.fillRect(0, 102, 600, 3, accent);
    Text(p, QRectF(28, 22, 400, 30), 24, true, Qt::white, QString::fromLatin1(ProductName));
    Text(p, QRectF(30, 54, 400, 20), 13, false, SkyBlue, QStringLiteral("Setup Wizard"));
    Text(p, QRectF(30, 74, 400, 16), 11, false, QColor(0xB8, 0xD4, 0xF2), QString::fromLatin1(ProductKind));
    Waves(p, QPointF(473, 50), 10, 9, 3, 90, QColor(255, 255, 255, 150), 2.5);
    Unit(p, QRectF(440, 58, 62, 34));
    // Footer below the pages (429 to 450).
    p.fillRect(0, 429, 600, 21, Vertical(429, 450, DeepBlue, Navy));
    Text(p, QRectF(0, 429, 588, 21), 10, false, SkyBlue, QStringLiteral("%1  \u00B7  %2").arg(ProductName, ProductKind),
         Qt::AlignRight | Qt::AlignVCenter);
    p.setPen(Navy);
    p.setBrush(Qt::NoBrush);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.drawRect(0, 0, 599, 449);
    return img;
}

QImage PageBackground()
{
    QImage img = Canvas(600, 324);
    QPainter p(&img);
    p.fillRect(QRect(QPoint(), LayoutSize(img)), Vertical(0, 280, Qt::white, Mist));
    Swoosh(p, QPointF(610, 330), 120, QColor(0x1C, 0x6F, 0xC4, 22));
    // The button band: flat, so shaped buttons blend into it.
    p.fillRect(0, 280, 600, 44, PageBand);
    p.fillRect(0, 280, 600, 1, QColor(0xC4, 0xD8, 0xEE));
    p.fillRect(0, 281, 600, 1, Qt::white);
    return img;
}

QImage ProgressBackground()
{
    QImage img = Canvas(190, 50, Qt::white);
    QPainter p(&img);
    p.fillRect(QRect(QPoint(), LayoutSize(img)), Vertical(0, 50, Qt::white, PaleBlue));
    QLinearGradient top(0, 0, 190, 0);
    top.setColorAt(0, DeepBlue);
    top.setColorAt(1, MidBlue);
    p.fillRect(0, 0, 190, 3, top);
    p.setPen(QColor(0x7F, 0xA7, 0xD6));
    p.drawRect(0, 0, 189, 49);
    return img;
}

// A rounded page button face, 85 x 21. kind: 0 normal, 1 mouse-over, 2 pressed.
QImage PageButton(int kind)
{
    QImage img = Canvas(85, 21);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0.5, 0.5, 84, 20);
    const QColor border[] = {QColor(0x6A, 0x95, 0xC8), MidBlue, DeepBlue};
    const QColor top[] = {Qt::white, Qt::white, QColor(0xC6, 0xDB, 0xF2)};
    const QColor bottom[] = {QColor(0xD3, 0xE3, 0xF5), QColor(0xB9, 0xD7, 0xF6), QColor(0xE9, 0xF2, 0xFC)};
    p.setPen(QPen(border[kind], 1));
    p.setBrush(Vertical(0, 21, top[kind], bottom[kind]));
    p.drawRoundedRect(r, 7, 7);
    if (kind != 2) { // a glossy highlight on the upper half
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 150));
        p.drawRoundedRect(QRectF(3, 2, 79, 7), 4, 4);
    }
    if (kind == 1) { // a second inner line glows on mouse-over
        p.setPen(QPen(QColor(0x8F, 0xC2, 0xF0, 200), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 6, 6);
    }
    p.end();
    return OnKey(img, PageBand);
}

// The symbols on the launcher's buttons, drawn in a circle of radius r.
void LauncherSymbol(QPainter &p, QPointF c, qreal r, int which, const QColor &color)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (which) {
    case 0: { // start: a play triangle
        QPolygonF t;
        t << QPointF(c.x() - r * 0.3, c.y() - r * 0.45) << QPointF(c.x() + r * 0.5, c.y())
          << QPointF(c.x() - r * 0.3, c.y() + r * 0.45);
        p.setBrush(color);
        p.drawPolygon(t);
        break;
    }
    case 1: { // guide: an open book
        const qreal w = r * 0.55, h = r * 0.45;
        QPainterPath book;
        book.moveTo(c.x(), c.y() - h + 2);
        book.quadTo(c.x() - w * 0.5, c.y() - h - 1, c.x() - w, c.y() - h + 1);
        book.lineTo(c.x() - w, c.y() + h);
        book.quadTo(c.x() - w * 0.5, c.y() + h - 2, c.x(), c.y() + h + 1);
        book.quadTo(c.x() + w * 0.5, c.y() + h - 2, c.x() + w, c.y() + h);
        book.lineTo(c.x() + w, c.y() - h + 1);
        book.quadTo(c.x() + w * 0.5, c.y() - h - 1, c.x(), c.y() - h + 2);
        book.lineTo(c.x(), c.y() + h + 1);
        p.drawPath(book);
        break;
    }
    case 2: { // registration: a check mark
        p.setPen(QPen(color, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPolygonF t;
        t << QPointF(c.x() - r * 0.45, c.y()) << QPointF(c.x() - r * 0.1, c.y() + r * 0.35)
          << QPointF(c.x() + r * 0.5, c.y() - r * 0.38);
        p.drawPolyline(t);
        break;
    }
    default: { // exit: the power symbol
        const qreal rr = r * 0.45;
        p.drawArc(QRectF(c.x() - rr, c.y() - rr, 2 * rr, 2 * rr), 120 * 16, 300 * 16);
        p.drawLine(QPointF(c.x(), c.y() - rr - 1.5), QPointF(c.x(), c.y() - 0.5));
        break;
    }
    }
    p.restore();
}

// A launcher button face, 197 wide, with its words. Highlighted faces serve
// mouse-over and pressed.
QImage LauncherButton(int height, int symbol, const QString &words, bool highlighted)
{
    QImage img = Canvas(197, height);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0.5, 0.5, 196, height - 1);
    const qreal radius = (height - 1) / 2.0;
    if (highlighted) {
        p.setPen(QPen(DeepBlue, 1));
        p.setBrush(Vertical(0, height, MidBlue, QColor(0x15, 0x5C, 0xAD)));
    } else {
        p.setPen(QPen(QColor(0xA3, 0xC1, 0xE3), 1));
        p.setBrush(Vertical(0, height, Qt::white, QColor(0xE3, 0xEE, 0xFA)));
    }
    p.drawRoundedRect(r, radius, radius);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, highlighted ? 45 : 170));
    p.drawRoundedRect(QRectF(radius * 0.6, 2, 197 - radius * 1.2, height * 0.38), height * 0.19, height * 0.19);
    const QPointF c(radius + 0.5, height / 2.0);
    const qreal cr = radius - 4;
    p.setBrush(highlighted ? QColor(Qt::white) : QColor(Blue));
    p.drawEllipse(c, cr, cr);
    LauncherSymbol(p, c, cr, symbol, highlighted ? Blue : QColor(Qt::white));
    Text(p, QRectF(height + 6, 0, 197 - height - 12, height), 13, true, highlighted ? QColor(Qt::white) : Navy, words);
    p.end();
    return OnKey(img, LauncherPanel);
}

// A guide link below the user guide button, 197 x 21, on the launcher panel.
QImage GuideLink(const QString &words, bool over)
{
    QImage img = Canvas(197, 21, LauncherPanel);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    if (over) {
        p.setPen(QPen(QColor(0xB6, 0xD3, 0xF2), 1));
        p.setBrush(PaleBlue);
        p.drawRoundedRect(QRectF(24.5, 1.5, 168, 18), 9, 9);
    }
    // A small document with a folded corner.
    const QRectF doc(36, 5, 9, 11);
    QPainterPath page;
    page.moveTo(doc.topLeft());
    page.lineTo(doc.right() - 3, doc.top());
    page.lineTo(doc.right(), doc.top() + 3);
    page.lineTo(doc.bottomRight());
    page.lineTo(doc.bottomLeft());
    page.closeSubpath();
    p.setPen(QPen(over ? Blue : Slate, 1));
    p.setBrush(Qt::white);
    p.drawPath(page);
    p.drawLine(QPointF(doc.left() + 2, doc.top() + 5), QPointF(doc.right() - 2, doc.top() + 5));
    p.drawLine(QPointF(doc.left() + 2, doc.top() + 8), QPointF(doc.right() - 2, doc.top() + 8));
    Text(p, QRectF(52, 0, 140, 21), 11, over, over ? Navy : DeepBlue, words);
    return img;
}

QImage LauncherBackground()
{
    QImage img = Canvas(600, 450, LauncherPanel);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The picture side.
    const QLinearGradient side = BrandGradient(QPointF(0, 0), QPointF(330, 450), 0.55);
    QPainterPath left;
    left.moveTo(0, 0);
    left.lineTo(318, 0);
    left.cubicTo(350, 150, 300, 300, 330, 450);
    left.lineTo(0, 450);
    left.closeSubpath();
    p.fillPath(left, side);
    QRadialGradient glow(QPointF(165, 270), 170);
    glow.setColorAt(0, QColor(0x8F, 0xC2, 0xF0, 110));
    glow.setColorAt(1, QColor(0x8F, 0xC2, 0xF0, 0));
    p.fillPath(left, glow);
    p.save();
    p.setClipPath(left);
    Swoosh(p, QPointF(40, 520), 200, QColor(255, 255, 255, 28));
    p.restore();
    QPainterPath edge(QPointF(318, 0));
    edge.cubicTo(350, 150, 300, 300, 330, 450);
    p.setPen(QPen(SkyBlue, 3));
    p.setBrush(Qt::NoBrush);
    p.drawPath(edge);

    Text(p, QRectF(28, 30, 290, 32), 24, true, Qt::white, QString::fromLatin1(ProductName));
    Text(p, QRectF(30, 64, 290, 20), 13, false, SkyBlue, QString::fromLatin1(ProductKind));
    // A soft shadow under the unit.
    QRadialGradient shadow(QPointF(175, 382), 110);
    shadow.setColorAt(0, QColor(0, 0, 0, 90));
    shadow.setColorAt(1, QColor(0, 0, 0, 0));
    p.save();
    p.scale(1, 0.18);
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawEllipse(QPointF(175, 382 / 0.18), 120, 100);
    p.restore();
    Unit(p, QRectF(80, 282, 170, 92), true);
    Text(p, QRectF(28, 412, 290, 18), 10, false, QColor(0xB8, 0xD4, 0xF2),
         QStringLiteral("Installation and documentation"));

    // The menu side: a heading above the buttons (which start at 94).
    Text(p, QRectF(356, 34, 230, 24), 20, true, Navy, QStringLiteral("Welcome"));
    Text(p, QRectF(357, 60, 230, 18), 11, false, Slate, QStringLiteral("Please choose what you would like to do."));
    p.fillRect(QRectF(356, 82, 197, 1), QColor(0xC4, 0xD8, 0xEE));
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Navy);
    p.drawRect(0, 0, 599, 449);
    return img;
}

// --------------------------------------------------------------- cabling

const QColor LanCable(0x2E, 0x86, 0xDE);
const QColor PoeCable(0x3A, 0x44, 0x50);
const QColor DcCable(0x1A, 0x1D, 0x21);

// The common ground of both cabling pictures: a soft background and a title.
void TutorialFrame(QPainter &p, QSize size, const QString &title)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(QPoint(0, 0), size), Vertical(0, size.height(), Qt::white, Mist));
    Text(p, QRectF(14, 6, size.width() - 28, 22), 13, true, Navy, title);
    p.fillRect(QRectF(14, 29, 120, 2), MidBlue);
}

QImage TutorialCabling()
{
    QImage img = Canvas(516, 270, Qt::white);
    QPainter p(&img);
    TutorialFrame(p, LayoutSize(img), QStringLiteral("Connecting the unit"));
    const QColor &poeCable = PoeCable, &lanCable = LanCable, &dcCable = DcCable;
    const QPointF pcPort = Pc(p, QRectF(14, 52, 130, 100));
    const InjectorPorts inj = Injector(p, QRectF(200, 112, 96, 52));
    const QPointF adapterOut = Adapter(p, QRectF(330, 172, 40, 24));
    const QPointF unitPort = Unit(p, QRectF(378, 82, 116, 62));

    const QPointF m1 = Cable(p, unitPort, QPointF(0, 45), inj.PoE, QPointF(0, -55), poeCable);
    const QPointF m2 = Cable(p, pcPort, QPointF(0, 45), inj.Lan, QPointF(0, -55), lanCable);
    const QPointF m3 = Cable(p, adapterOut, QPointF(-30, 0), inj.Dc, QPointF(0, 30), dcCable, 3);
    Badge(p, m1, 1, poeCable);
    Badge(p, m2, 2, lanCable);
    Badge(p, m3, 3, dcCable);
    Caption(p, QRectF(10, 154, 140, 14), QStringLiteral("Your PC"));
    Caption(p, QRectF(190, 94, 116, 14), QStringLiteral("PoE injector"));
    Caption(p, QRectF(370, 150, 130, 14), QStringLiteral("Wireless unit"));
    Legend(p, QRectF(10, 208, 496, 56),
           {QStringLiteral("Ethernet port of the unit to the PoE port of the injector"),
            QStringLiteral("LAN port of the injector to your PC or your LAN switch"),
            QStringLiteral("Power adapter to the DC input of the injector, then to a wall socket")},
           {poeCable, lanCable, dcCable});
    return img;
}

QImage TutorialNetwork()
{
    QImage img = Canvas(552, 240, Qt::white);
    QPainter p(&img);
    TutorialFrame(p, LayoutSize(img), QStringLiteral("The unit and your PC on one LAN"));
    const QColor &lanCable = LanCable, &poeCable = PoeCable;
    const QPointF pcPort = Pc(p, QRectF(16, 44, 110, 85));
    const QList<QPointF> sw = Switch(p, QRectF(150, 104, 150, 40));
    const InjectorPorts inj = Injector(p, QRectF(320, 124, 84, 46));
    const QPointF unitPort = Unit(p, QRectF(336, 58, 84, 45));
    Waves(p, QPointF(446, 70), 12, 10, 3, 0, QColor(0x2E, 0x86, 0xDE, 220), 2.5);
    Laptop(p, QRectF(474, 54, 68, 46));

    const QPointF m1 = Cable(p, pcPort, QPointF(0, 30), sw[0], QPointF(0, 30), lanCable);
    const QPointF m2 = Cable(p, sw[7], QPointF(0, 34), inj.Lan, QPointF(0, -34), lanCable);
    Cable(p, unitPort, QPointF(0, 20), inj.PoE, QPointF(0, -25), poeCable);
    Badge(p, m1, 1, lanCable);
    Badge(p, m2, 2, lanCable);
    Badge(p, QPointF(460, 106), 3, Blue);
    Caption(p, QRectF(10, 134, 120, 14), QStringLiteral("Your PC"));
    Caption(p, QRectF(466, 110, 86, 14), QStringLiteral("Wireless clients"));
    Legend(p, QRectF(10, 186 - 2, 532, 52),
           {QStringLiteral("PC and injector on the same LAN switch (any IP address)"),
            QStringLiteral("The wizard finds the unit on the LAN and sets it up"),
            QStringLiteral("Wireless clients then join the unit's network")},
           {lanCable, lanCable, Blue});
    return img;
}

// --------------------------------------------------------------- icons

// The access point symbol: a mast with waves. variant 1 is the second symbol.
QImage ListIcon(bool second, bool locked)
{
    QImage img = Canvas(16, 16);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = second ? QColor(0x16, 0x9C, 0x8A) : Blue;
    p.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(7, 7), QPointF(7, 14.5));
    p.drawLine(QPointF(4.5, 14.5), QPointF(9.5, 14.5));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(7, 6), 1.9, 1.9);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c, 1.3, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 2; ++i) {
        const qreal r = 3.6 + 2.6 * i;
        p.drawArc(QRectF(7 - r, 6 - r, 2 * r, 2 * r), -40 * 16, 80 * 16);
        p.drawArc(QRectF(7 - r, 6 - r, 2 * r, 2 * r), 140 * 16, 80 * 16);
    }
    if (second) { // a small star badge at the top right
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xF2, 0xA9, 0x1E));
        QPolygonF star;
        for (int i = 0; i < 10; ++i) {
            const qreal a = -M_PI / 2 + i * M_PI / 5, r = i % 2 ? 1.4 : 3.2;
            star << QPointF(12.5 + r * std::cos(a), 3.5 + r * std::sin(a));
        }
        p.drawPolygon(star);
    }
    if (locked) { // a padlock at the bottom right
        p.setPen(QPen(QColor(0x7A, 0x5A, 0x10), 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(10.2, 7.2, 4.6, 5.6), 0, 180 * 16);
        p.setPen(QPen(QColor(0x7A, 0x5A, 0x10), 0.8));
        p.setBrush(Vertical(10, 15.5, QColor(0xFF, 0xD8, 0x5A), QColor(0xE0, 0xA0, 0x10)));
        p.drawRoundedRect(QRectF(9.4, 10, 6.2, 5.4), 1, 1);
    }
    return img;
}

// Signal strength: five bars, the first `lit` lit.
QImage SignalIcon(int lit)
{
    QImage img = Canvas(16, 16);
    QPainter p(&img);
    const QColor colors[] = {QColor(0xD9, 0x30, 0x25), QColor(0xF0, 0x8A, 0x1C), QColor(0x3D, 0x8E, 0xDB),
                             QColor(0x25, 0x78, 0xCC), QColor(0x1C, 0x6F, 0xC4)};
    for (int i = 0; i < 5; ++i) {
        const int h = 3 + 3 * i;
        const QRect bar(i * 3 + 1, 15 - h, 2, h);
        if (i < lit)
            p.fillRect(bar, colors[lit - 1]);
        else
            p.fillRect(bar, QColor(0xC9, 0xD2, 0xDC));
    }
    return img;
}

QImage SortArrow(bool up)
{
    QImage img = Canvas(10, 10);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3E, 0x5C, 0x80));
    QPolygonF t;
    if (up)
        t << QPointF(5, 2) << QPointF(9, 8) << QPointF(1, 8);
    else
        t << QPointF(1, 2) << QPointF(9, 2) << QPointF(5, 8);
    p.drawPolygon(t);
    return img;
}

// The program's icon for the desktop's menus: the unit sending its waves on
// a brand-coloured tile. Each size is drawn on its own, with less detail
// the smaller it gets, rather than scaled down from the largest.
QImage AppIcon(int size)
{
    QImage img = Canvas(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size / 64.0; // drawn for 64 pixels
    const QRectF tile(2 * s, 2 * s, 60 * s, 60 * s);
    p.setPen(Qt::NoPen);
    p.setBrush(BrandGradient(tile.topLeft(), tile.bottomRight(), 0.55));
    p.drawRoundedRect(tile, 12 * s, 12 * s);

    const int arcs = size < 24 ? 2 : 3;
    Waves(p, QPointF(32 * s, 36 * s), 9 * s, 8 * s, arcs, 90, QColor(255, 255, 255, 235), qMax(1.5, 3.2 * s));

    const QRectF body(12 * s, 40 * s, 40 * s, 14 * s);
    if (size >= 22) {
        p.setPen(QPen(Mist, qMax(1.2, 2.6 * s), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(18 * s, body.top()), QPointF(15 * s, 28 * s));
        p.drawLine(QPointF(46 * s, body.top()), QPointF(49 * s, 28 * s));
    }
    p.setPen(QPen(SkyBlue, qMax(0.8, 1 * s)));
    p.setBrush(Vertical(body.top(), body.bottom(), Qt::white, PaleBlue));
    p.drawRoundedRect(body, 3 * s, 3 * s);
    if (size >= 32) {
        p.setPen(Qt::NoPen);
        const QColor leds[] = {QColor(0x3C, 0xC8, 0x5A), QColor(0x3C, 0xC8, 0x5A), QColor(0x2F, 0x8C, 0xFF)};
        for (int i = 0; i < 3; ++i) {
            p.setBrush(leds[i]);
            p.drawEllipse(QPointF(body.right() - 7 * s - i * 6 * s, body.center().y()), 2 * s, 2 * s);
        }
        p.setBrush(Blue);
        p.drawRoundedRect(QRectF(body.left() + 5 * s, body.center().y() - 1.5 * s, 12 * s, 3 * s), 1.5 * s, 1.5 * s);
    }
    return img;
}

// The sizes of the hicolor icon theme's folders that desktops look in.
const int IconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// --------------------------------------------------------------- output

bool Save(const QString &dir, const QString &name, const QImage &img)
{
    const QString path = QDir(dir).filePath(name);
    QImageWriter writer(path);
    QImage out = img;
    if (name.endsWith(QLatin1String(".jpg"))) {
        writer.setQuality(92);
        out = img.convertToFormat(QImage::Format_RGB32);
    } else if (name.endsWith(QLatin1String(".bmp"))) {
        out = img.convertToFormat(QImage::Format_RGB888);
    }
    if (!writer.write(out)) {
        QTextStream(stderr) << "swp_artgen: cannot write " << path << ": " << writer.errorString() << "\n";
        return false;
    }
    return true;
}

struct Picture
{
    const char *file;
    std::function<QImage()> draw;
};

QList<Picture> Pictures()
{
    QList<Picture> list = {
        {"ImgBGMain.jpg", WizardBackground},
        {"ImgFrameBG.jpg", PageBackground},
        {"ImgBtnN.bmp", [] { return PageButton(0); }},
        {"ImgBtnH.bmp", [] { return PageButton(1); }},
        {"ImgBtnD.bmp", [] { return PageButton(2); }},
        {"ImgBGProgress.jpg", ProgressBackground},
        {"ImgTutorial.jpg", TutorialCabling},
        {"ImgBGAutorun.jpg", LauncherBackground},
        {"ImgBtnSetupWizardN.bmp", [] { return LauncherButton(32, 0, QStringLiteral("Setup Wizard"), false); }},
        {"ImgBtnSetupWizardD.bmp", [] { return LauncherButton(32, 0, QStringLiteral("Setup Wizard"), true); }},
        {"ImgBtnUGN.bmp", [] { return LauncherButton(31, 1, QStringLiteral("User Guide"), false); }},
        {"ImgBtnUGD.bmp", [] { return LauncherButton(31, 1, QStringLiteral("User Guide"), true); }},
        {"ImgBtnProductRegN.bmp", [] { return LauncherButton(30, 2, QStringLiteral("Product Registration"), false); }},
        {"ImgBtnProductRegD.bmp", [] { return LauncherButton(30, 2, QStringLiteral("Product Registration"), true); }},
        {"ImgBtnExitN.bmp", [] { return LauncherButton(31, 3, QStringLiteral("Exit"), false); }},
        {"ImgBtnExitD.bmp", [] { return LauncherButton(31, 3, QStringLiteral("Exit"), true); }},
        {"ImgTutorial2.jpg", TutorialNetwork},
        {"ImgBtnUG_UGN.jpg", [] { return GuideLink(QStringLiteral("User Guide (PDF)"), false); }},
        {"ImgBtnUG_UGD.jpg", [] { return GuideLink(QStringLiteral("User Guide (PDF)"), true); }},
        {"ImgBtnUG_QIGN.jpg", [] { return GuideLink(QStringLiteral("Quick Installation Guide"), false); }},
        {"ImgBtnUG_QIGD.jpg", [] { return GuideLink(QStringLiteral("Quick Installation Guide"), true); }},
        {"ImgsType_0.png", [] { return ListIcon(false, false); }},
        {"ImgsType_1.png", [] { return ListIcon(true, false); }},
        {"ImgsType_2.png", [] { return ListIcon(false, true); }},
        {"ImgsType_3.png", [] { return ListIcon(true, true); }},
        {"SortInc.png", [] { return SortArrow(true); }},
        {"SortDec.png", [] { return SortArrow(false); }},
    };
    for (int i = 0; i < 5; ++i)
        list.insert(25 + i, {nullptr, [i] { return SignalIcon(i + 1); }});
    return list;
}

QString FileName(const Picture &pic, int index)
{
    return pic.file ? QString::fromLatin1(pic.file) : QStringLiteral("ImgsType_%1.png").arg(index - 21);
}

// Qt's name for a picture drawn at a higher resolution: "name@2x.ext".
QString TwinName(const QString &file, qreal scale)
{
    if (scale == 1)
        return file;
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    return file.left(dot) + QStringLiteral("@%1x").arg(scale) + file.mid(dot);
}

// A face with its fuchsia made transparent, as the shaped button shows it.
QImage Keyed(const QImage &face)
{
    QImage out = face.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((line[x] & 0xFFFFFF) == (Fuchsia.rgb() & 0xFFFFFF))
                line[x] = 0;
    }
    return out;
}

// The launcher and a wizard page put together from the pictures at the
// places the windows use them, to judge the whole.
QList<QPair<QString, QImage>> Mockups(const QHash<QString, QImage> &pic)
{
    QImage launcher = pic[QStringLiteral("ImgBGAutorun.jpg")].convertToFormat(QImage::Format_RGB32);
    {
        QPainter p(&launcher);
        p.drawImage(356, 94, Keyed(pic[QStringLiteral("ImgBtnSetupWizardN.bmp")]));
        p.drawImage(356, 143, Keyed(pic[QStringLiteral("ImgBtnUGD.bmp")]));
        p.drawImage(356, 176, pic[QStringLiteral("ImgBtnUG_UGD.jpg")]);
        p.drawImage(356, 195, pic[QStringLiteral("ImgBtnUG_QIGN.jpg")]);
        p.drawImage(356, 237 + 48, Keyed(pic[QStringLiteral("ImgBtnProductRegN.bmp")]));
        p.drawImage(356, 284 + 48, Keyed(pic[QStringLiteral("ImgBtnExitN.bmp")]));
    }
    QImage wizard = pic[QStringLiteral("ImgBGMain.jpg")].convertToFormat(QImage::Format_RGB32);
    {
        QPainter p(&wizard);
        p.drawImage(0, 105, pic[QStringLiteral("ImgFrameBG.jpg")]);
        p.drawImage(42, 115, pic[QStringLiteral("ImgTutorial.jpg")]);
        const struct
        {
            int left;
            const char *face, *caption;
        } buttons[] = {{24, "ImgBtnN.bmp", "Exit"}, {389, "ImgBtnH.bmp", "Back"}, {492, "ImgBtnN.bmp", "Next"}};
        for (const auto &b : buttons) {
            p.drawImage(b.left, 105 + 288, Keyed(pic[QString::fromLatin1(b.face)]));
            Text(p, QRectF(b.left, 105 + 288, 85, 21), 11, false, Qt::black, QString::fromLatin1(b.caption),
                 Qt::AlignCenter);
        }
    }
    return {{QStringLiteral("Launcher (guide links unfolded)"), launcher},
            {QStringLiteral("Wizard window with the first tutorial page"), wizard}};
}

// Every picture of the folder in the order above, each scaled up when small,
// with its name and size below.
int ContactSheet(const QString &dir, const QString &out)
{
    const QList<Picture> pics = Pictures();
    const int width = 1260, margin = 20, gapX = 20, gapY = 16, label = 28;
    struct Item
    {
        QString name;
        QImage img;
        int scale;
    };
    QList<Item> items;
    QHash<QString, QImage> byName;
    for (int i = 0; i < pics.size(); ++i) {
        const QString name = FileName(pics[i], i);
        QImageReader reader(QDir(dir).filePath(name));
        QImage img = reader.read();
        if (img.isNull()) {
            QTextStream(stderr) << "swp_artgen: cannot read " << name << ": " << reader.errorString() << "\n";
            return 1;
        }
        const int scale = img.width() <= 16 ? 4 : img.width() < 200 && img.height() < 60 ? 2 : 1;
        items.append({name, img, scale});
        byName.insert(name, img);
    }
    // The put-together windows come first.
    const auto mockups = Mockups(byName);
    for (int i = mockups.size() - 1; i >= 0; --i)
        items.prepend({mockups[i].first, mockups[i].second, 1});
    // Lay out in rows.
    QList<QPoint> pos;
    int x = margin, y = margin + 50, rowH = 0;
    for (const Item &it : items) {
        const QSize s = it.img.size() * it.scale;
        const int w = qMax(s.width(), 150);
        if (x + w > width - margin) {
            x = margin;
            y += rowH + label + gapY;
            rowH = 0;
        }
        pos.append(QPoint(x, y));
        x += w + gapX;
        rowH = qMax(rowH, s.height());
    }
    QImage sheet = Canvas(width, y + rowH + label + margin, QColor(0xEC, 0xEF, 0xF3));
    QPainter p(&sheet);
    Text(p, QRectF(margin, 14, 900, 30), 20, true, Navy,
         QStringLiteral("%1 built-in pictures (fuchsia = transparent colour of the button faces)").arg(ProductName));
    for (int i = 0; i < items.size(); ++i) {
        const Item &it = items[i];
        const QRect r(pos[i], it.img.size() * it.scale);
        p.fillRect(r.adjusted(-1, -1, 1, 1), QColor(0x9A, 0xA6, 0xB4));
        p.fillRect(r, QBrush(Qt::white, Qt::Dense4Pattern));
        p.drawImage(r, it.img);
        Text(p, QRectF(r.left(), r.bottom() + 3, qMax(r.width(), 150), 13), 11, true, Ink, it.name,
             Qt::AlignLeft | Qt::AlignTop);
        Text(p, QRectF(r.left(), r.bottom() + 16, qMax(r.width(), 150), 13), 10, false, Slate,
             QStringLiteral("%1 x %2%3").arg(it.img.width()).arg(it.img.height())
                 .arg(it.scale > 1 ? QStringLiteral(", shown x%1").arg(it.scale) : QString()),
             Qt::AlignLeft | Qt::AlignTop);
    }
    p.end();
    return Save(QFileInfo(out).absolutePath(), QFileInfo(out).fileName(), sheet.convertToFormat(QImage::Format_RGB888))
               ? 0
               : 1;
}

} // namespace

int main(int argc, char **argv)
{
    // Drawing needs fonts but no screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString family = SetupApplicationFonts();
    if (qEnvironmentVariableIsSet("SWP_ARTGEN_VERBOSE"))
        QTextStream(stderr) << "swp_artgen: font " << family << "\n";
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--sheet"))
        return ContactSheet(args[2], args[3]);
    if (args.size() == 3 && args[1] == QLatin1String("--icons")) {
        if (!QDir().mkpath(args[2]))
            return 1;
        for (const int size : IconSizes)
            if (!Save(args[2], QStringLiteral("swp-wizard-%1.png").arg(size), AppIcon(size)))
                return 1;
        return 0;
    }
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: swp_artgen <output folder> | --sheet <folder> <out.png>"
                               " | --icons <folder>\n";
        return 2;
    }
    if (!QDir().mkpath(args[1]))
        return 1;
    const QList<Picture> pics = Pictures();
    for (const qreal scale : {1.0, 2.0}) {
        Scale = scale;
        for (int i = 0; i < pics.size(); ++i)
            if (!Save(args[1], TwinName(FileName(pics[i], i), scale), pics[i].draw()))
                return 1;
    }
    return 0;
}
