#include "avatar_art.h"

#include <QBuffer>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace yd::data {

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 240;

const QColor kSkin(255, 226, 196);
const QColor kCheek(255, 150, 160, 150);
const QColor kEye(60, 40, 30);
const QColor kMouth(200, 60, 60);

// A digit drawn as one thick stroke, centred on `centre`, `height` tall.
QPainterPath digitPath(int digit, QPointF c, qreal h)
{
    QPainterPath path;
    if (digit == 1) {
        path.moveTo(c.x() - 0.18 * h, c.y() - 0.28 * h);
        path.lineTo(c.x() + 0.04 * h, c.y() - 0.48 * h);
        path.lineTo(c.x() + 0.04 * h, c.y() + 0.48 * h);
    } else {
        path.moveTo(c.x() - 0.26 * h, c.y() - 0.24 * h);
        path.cubicTo(c.x() - 0.24 * h, c.y() - 0.56 * h, c.x() + 0.3 * h, c.y() - 0.56 * h,
                     c.x() + 0.27 * h, c.y() - 0.2 * h);
        path.cubicTo(c.x() + 0.24 * h, c.y() + 0.02 * h, c.x() - 0.12 * h, c.y() + 0.22 * h,
                     c.x() - 0.28 * h, c.y() + 0.48 * h);
        path.lineTo(c.x() + 0.3 * h, c.y() + 0.48 * h);
    }
    return path;
}

void drawBadge(QPainter& p, int digit, const QColor& colour)
{
    const QPointF centre(kWidth - 52, 50);
    p.setPen(QPen(colour, 5));
    p.setBrush(Qt::white);
    p.drawEllipse(centre, 34, 34);
    QPen stroke(colour, 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(stroke);
    p.setBrush(Qt::NoBrush);
    p.drawPath(digitPath(digit, centre, 40));
}

void drawFace(QPainter& p, QPointF centre, bool openMouth)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kSkin);
    p.drawEllipse(centre, 74, 70);

    p.setBrush(kCheek);
    p.drawEllipse(centre + QPointF(-44, 24), 15, 10);
    p.drawEllipse(centre + QPointF(44, 24), 15, 10);

    p.setBrush(kEye);
    for (const qreal dx : {-27.0, 27.0}) {
        p.setBrush(kEye);
        p.drawEllipse(centre + QPointF(dx, 2), 8, 11);
        p.setBrush(Qt::white);
        p.drawEllipse(centre + QPointF(dx + 3, -2), 3, 3);
    }

    if (openMouth) {
        QPainterPath mouth;
        mouth.moveTo(centre + QPointF(-22, 28));
        mouth.quadTo(centre + QPointF(0, 62), centre + QPointF(22, 28));
        mouth.closeSubpath();
        p.setBrush(kMouth);
        p.drawPath(mouth);
    } else {
        QPainterPath smile;
        smile.moveTo(centre + QPointF(-24, 30));
        smile.quadTo(centre + QPointF(0, 54), centre + QPointF(24, 30));
        p.setPen(QPen(kMouth, 6, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(smile);
        p.setPen(Qt::NoPen);
    }
}

void drawPlayerOne(QPainter& p)
{
    QLinearGradient ground(0, 0, 0, kHeight);
    ground.setColorAt(0, QColor(255, 236, 160));
    ground.setColorAt(1, QColor(255, 196, 120));
    p.fillRect(QRect(0, 0, kWidth, kHeight), ground);

    // Little flowers along the bottom.
    for (int i = 0; i < 5; ++i) {
        const QPointF c(30 + i * 85, 218);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 120, 150));
        for (int petal = 0; petal < 5; ++petal) {
            const qreal a = petal * 2.0 * std::numbers::pi / 5.0;
            p.drawEllipse(c + QPointF(9 * std::cos(a), 9 * std::sin(a)), 7, 7);
        }
        p.setBrush(QColor(255, 220, 60));
        p.drawEllipse(c, 6, 6);
    }

    const QPointF head(180, 122);
    const QColor hair(90, 55, 35);
    p.setPen(Qt::NoPen);
    p.setBrush(hair);
    p.drawEllipse(head + QPointF(-92, -22), 30, 34); // pigtails
    p.drawEllipse(head + QPointF(92, -22), 30, 34);
    p.drawEllipse(head + QPointF(0, -10), 82, 80);
    p.setBrush(QColor(230, 40, 80)); // bows
    for (const qreal dx : {-78.0, 78.0}) {
        QPolygonF bow;
        bow << head + QPointF(dx - 16, -62) << head + QPointF(dx, -52)
            << head + QPointF(dx - 16, -42);
        p.drawPolygon(bow);
        QPolygonF other;
        other << head + QPointF(dx + 16, -62) << head + QPointF(dx, -52)
              << head + QPointF(dx + 16, -42);
        p.drawPolygon(other);
    }
    drawFace(p, head + QPointF(0, 6), false);
    // Fringe.
    p.setBrush(hair);
    QPainterPath fringe;
    fringe.moveTo(head + QPointF(-70, -12));
    fringe.quadTo(head + QPointF(0, -110), head + QPointF(70, -12));
    fringe.quadTo(head + QPointF(20, -40), head + QPointF(-70, -12));
    p.drawPath(fringe);

    drawBadge(p, 1, QColor(230, 90, 40));
}

void drawPlayerTwo(QPainter& p)
{
    QLinearGradient sky(0, 0, 0, kHeight);
    sky.setColorAt(0, QColor(150, 210, 255));
    sky.setColorAt(1, QColor(210, 240, 255));
    p.fillRect(QRect(0, 0, kWidth, kHeight), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 200, 110)); // grass
    p.drawEllipse(QPointF(kWidth / 2.0, kHeight + 150), 330, 190);

    p.setBrush(Qt::white); // clouds
    for (const QPointF c : {QPointF(48, 46), QPointF(330, 150)}) {
        p.drawEllipse(c, 26, 16);
        p.drawEllipse(c + QPointF(22, -8), 20, 16);
        p.drawEllipse(c + QPointF(40, 2), 20, 13);
    }

    const QPointF head(190, 130);
    p.setBrush(kSkin); // ears
    p.drawEllipse(head + QPointF(-74, 8), 14, 18);
    p.drawEllipse(head + QPointF(74, 8), 14, 18);
    drawFace(p, head, true);

    // Cap: crown, brim and button.
    const QColor cap(40, 110, 220);
    p.setBrush(cap);
    p.drawPie(QRectF(head.x() - 78, head.y() - 106, 156, 140), 0, 180 * 16);
    p.drawRoundedRect(QRectF(head.x() - 10, head.y() - 44, 112, 16), 8, 8);
    p.setBrush(QColor(255, 210, 60));
    p.drawEllipse(head + QPointF(0, -104), 9, 9);
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawRoundedRect(QRectF(head.x() - 50, head.y() - 74, 100, 12), 6, 6);

    drawBadge(p, 2, cap);
}

} // namespace

QImage drawAvatar(int player)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (player == 1)
        drawPlayerOne(painter);
    else
        drawPlayerTwo(painter);
    painter.end();
    return image;
}

QByteArray avatarJpeg(int player)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!drawAvatar(player).save(&buffer, "JPG", 92))
        return {};
    return bytes;
}

} // namespace yd::data
