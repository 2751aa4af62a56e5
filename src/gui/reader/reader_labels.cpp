#include "reader/reader_labels.h"

#include "common/records.h"
#include "reader/pinyin_layout.h"

#include <QPainter>

namespace yd {

namespace {

constexpr int kTileTop = 14160;
constexpr int kTileHeight = 300;
constexpr int kNarrowTile = 17;

} // namespace

QRect statusTileTwips(int index)
{
    // From 345 to 24480: 480 after the narrow tile, elsewhere 555 with fourteen 540 steps
    // spread evenly among the other 43.
    int left = 345;
    int other = 0;
    for (int j = 0; j < index; ++j) {
        if (j == kNarrowTile) {
            left += 480;
            continue;
        }
        const bool shortStep = (other + 1) * 14 / 43 > other * 14 / 43;
        left += shortStep ? 540 : 555;
        ++other;
    }
    return QRect(left, kTileTop, index == kNarrowTile ? 495 : 555, kTileHeight);
}

void VerseLabel::setPinyin(const QStringList& above)
{
    if (above == m_above)
        return;
    m_above = above;
    update();
}

void VerseLabel::paintEvent(QPaintEvent* event)
{
    const QString line = text();
    const QRectF box = contentsRect();
    if (!m_above.isEmpty() && !line.isEmpty()) {
        paintWithPinyin(line, box);
        return;
    }
    const qreal needed = QFontMetricsF(font()).horizontalAdvance(line);
    if (line.isEmpty() || needed <= box.width()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    const qreal factor = box.width() / needed;
    painter.scale(factor, 1.0);
    painter.drawText(QRectF(box.left() / factor, box.top(), needed, box.height()),
                     static_cast<int>(alignment()), line);
}

void VerseLabel::paintWithPinyin(const QString& line, const QRectF& box)
{
    const PinyinLine laid = layOutPinyinLine(line, m_above, font(), box);
    QPainter painter(this);
    const QColor ink = palette().color(foregroundRole());
    painter.setPen(ink);
    painter.setFont(laid.characterFont);
    for (qsizetype i = 0; i < laid.characters.size(); ++i)
        painter.drawText(laid.characterRects.at(i), Qt::AlignHCenter | Qt::AlignTop,
                         laid.characters.at(i));
    // The pinyin a shade lighter than the verse, so the characters lead.
    QColor lighter = ink;
    lighter.setAlphaF(0.8);
    painter.setPen(lighter);
    painter.setFont(laid.pinyinFont);
    for (qsizetype i = 0; i < laid.syllables.size(); ++i) {
        if (!laid.syllables.at(i).isEmpty())
            painter.drawText(laid.syllableRects.at(i), Qt::AlignHCenter | Qt::AlignBottom,
                             laid.syllables.at(i));
    }
}

void NameLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(contentsRect(), static_cast<int>(alignment()), trimBlanks(text()));
}

} // namespace yd
