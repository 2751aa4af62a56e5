#include "gui/reader/reader_labels.h"

#include "core/common/records.h"
#include "gui/reader/pinyin_layout.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace yd {

namespace {

constexpr int kTileTop = 14160;
constexpr int kTileHeight = 300;
constexpr int kNarrowTile = 17;
constexpr int kPiecesOnBoard = 45;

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

QRect statusTileTwips(int index, int count)
{
    if (count >= kPiecesOnBoard || count <= 0)
        return statusTileTwips(index);
    const QRect first = statusTileTwips(0);
    const QRect last = statusTileTwips(kPiecesOnBoard - 1);
    const int row = last.right() + 1 - first.left();
    // The gap between tiles stays the design's, so the row reads as the same board.
    constexpr int kGap = 15;
    const int step = std::min(row / count, 4 * first.width() + kGap);
    return QRect(first.left() + index * step, kTileTop, step - kGap, kTileHeight);
}

void VerseLabel::setPinyin(const QStringList& above)
{
    if (above == m_above)
        return;
    m_above = above;
    update();
}

void VerseLabel::setShown(const QList<bool>& shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    update();
}

bool VerseLabel::hidesSome() const
{
    return m_shown.contains(false);
}

void VerseLabel::setPeeking(bool peeking)
{
    if (peeking == m_peeking)
        return;
    const bool was = isPeeking();
    m_peeking = peeking;
    if (was != isPeeking() && hidesSome())
        update();
}

QColor VerseLabel::placeHolderColour()
{
    return QColor(222, 226, 232);
}

void VerseLabel::mousePressEvent(QMouseEvent* event)
{
    if (!hidesSome()) {
        QLabel::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    update();
}

void VerseLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressed) {
        QLabel::mouseReleaseEvent(event);
        return;
    }
    m_pressed = false;
    update();
}

void VerseLabel::paintEvent(QPaintEvent* event)
{
    const QString line = text();
    const QRectF box = contentsRect();
    if (hidesSome() && !isPeeking() && !line.isEmpty()) {
        paintHiding(line, box);
        return;
    }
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

void VerseLabel::paintHiding(const QString& line, const QRectF& box)
{
    // The characters' cells as the line is drawn whole: with pinyin, the pinyin layout's; without,
    // each character's advance, narrowed as a line too long for its box is.
    QList<QRectF> cells;
    QList<QRectF> syllableCells;
    QStringList characters;
    QStringList syllables;
    QFont hanFont = font();
    QFont pinyinFont;
    qreal xScale = 1.0;
    if (!m_above.isEmpty()) {
        const PinyinLine laid = layOutPinyinLine(line, m_above, font(), box);
        cells = laid.characterRects;
        syllableCells = laid.syllableRects;
        characters = laid.characters;
        syllables = laid.syllables;
        hanFont = laid.characterFont;
        pinyinFont = laid.pinyinFont;
    } else {
        const QFontMetricsF metrics(hanFont);
        const qreal needed = metrics.horizontalAdvance(line);
        xScale = needed > box.width() && needed > 0 ? box.width() / needed : 1.0;
        qreal x = box.left();
        for (const char32_t c : line.toUcs4()) {
            const QString character = QString::fromUcs4(&c, 1);
            const qreal w = metrics.horizontalAdvance(character) * xScale;
            characters.append(character);
            cells.append(QRectF(x, box.top(), w, metrics.height()));
            x += w;
        }
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = palette().color(foregroundRole());
    const QFontMetricsF han(hanFont);
    for (qsizetype i = 0; i < characters.size(); ++i) {
        const QRectF cell = cells.at(i);
        if (m_shown.value(i, true)) {
            painter.setPen(ink);
            painter.setFont(hanFont);
            // Drawn at full width and squeezed into the cell, as the whole line would be.
            painter.save();
            painter.translate(cell.left(), cell.top());
            painter.scale(xScale, 1.0);
            painter.drawText(QRectF(0, 0, cell.width() / xScale, cell.height()),
                             Qt::AlignHCenter | Qt::AlignTop, characters.at(i));
            painter.restore();
            if (i < syllables.size() && !syllables.at(i).isEmpty()) {
                QColor lighter = ink;
                lighter.setAlphaF(0.8);
                painter.setPen(lighter);
                painter.setFont(pinyinFont);
                painter.drawText(syllableCells.at(i), Qt::AlignHCenter | Qt::AlignBottom,
                                 syllables.at(i));
            }
            continue;
        }
        // A card of the character's size where the glyph stands: its em box, a little inset. A
        // cell widened for its syllable does not widen the card.
        const qreal glyph =
            std::min(cell.width(), han.horizontalAdvance(characters.at(i)) * xScale);
        const qreal side = std::min(glyph, han.ascent() + han.descent()) * 0.86;
        const QRectF card(cell.center().x() - side / 2,
                          cell.top() + (han.ascent() + han.descent() - side) / 2, side, side);
        painter.setPen(Qt::NoPen);
        painter.setBrush(placeHolderColour());
        painter.drawRoundedRect(card, side * 0.12, side * 0.12);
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
