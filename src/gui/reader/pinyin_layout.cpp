#include "gui/reader/pinyin_layout.h"

#include <QFontMetricsF>

#include <algorithm>

namespace yd {

namespace {

bool isBlank(const QString& c)
{
    return c == u" " || c == u"\t" || c == u"\u3000";
}

QStringList charactersOf(const QString& line)
{
    QStringList cells;
    for (const uint c : line.toUcs4()) {
        const auto code = char32_t(c);
        cells.append(QString::fromUcs4(&code, 1));
    }
    return cells;
}

struct Measured
{
    qreal width = 0;
    qreal height = 0;
    QList<qreal> cellWidths;
};

Measured measure(const QStringList& characters, const QStringList& syllables, const QFont& hanFont,
                 const QFont& pinyinFont)
{
    const QFontMetricsF han(hanFont);
    const QFontMetricsF pinyin(pinyinFont);
    // A little air between neighbouring syllables: "zhuāng" beside "chuáng" must stay two words.
    const qreal gap = pinyin.horizontalAdvance(QStringLiteral(" ")) * 1.2;
    Measured m;
    for (qsizetype i = 0; i < characters.size(); ++i) {
        qreal w = han.horizontalAdvance(characters.at(i));
        if (!syllables.at(i).isEmpty())
            w = std::max(w, pinyin.horizontalAdvance(syllables.at(i)) + gap);
        m.cellWidths.append(w);
        m.width += w;
    }
    m.height = pinyin.height() + han.height();
    return m;
}

QFont sized(const QFont& font, qreal points)
{
    QFont f(font);
    if (font.pixelSize() > 0)
        f.setPixelSize(std::max(1, qRound(points)));
    else
        f.setPointSizeF(std::max<qreal>(1, points));
    return f;
}

qreal sizeOf(const QFont& font)
{
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
}

} // namespace

PinyinLine layOutPinyinLine(const QString& line, const QStringList& above, const QFont& font,
                            const QRectF& box)
{
    PinyinLine laid;
    laid.characters = charactersOf(line);
    qsizetype next = 0;
    for (const QString& c : laid.characters)
        laid.syllables.append(isBlank(c) ? QString() : above.value(next++));

    const qreal designSize = sizeOf(font);
    auto fontsAt = [&](qreal size) {
        QFont pinyinFont = sized(font, size * kPinyinSizeRatio);
        pinyinFont.setBold(false);
        // A sans type that carries every tone mark (ǚ included), on either system.
        pinyinFont.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Segoe UI"),
                                QStringLiteral("Arial"), font.family()});
        return std::pair{sized(font, size), pinyinFont};
    };
    // Width and height grow with the size nearly in proportion: one estimate, then a few small
    // steps down for what rounding of the type adds.
    auto [hanFont, pinyinFont] = fontsAt(designSize);
    Measured m = measure(laid.characters, laid.syllables, hanFont, pinyinFont);
    qreal size = designSize;
    if (m.width > box.width() || m.height > box.height()) {
        const qreal factor = std::min(box.width() / std::max<qreal>(m.width, 1),
                                      box.height() / std::max<qreal>(m.height, 1));
        size = designSize * factor;
        for (int step = 0; step < 40; ++step) {
            std::tie(hanFont, pinyinFont) = fontsAt(size);
            m = measure(laid.characters, laid.syllables, hanFont, pinyinFont);
            if ((m.width <= box.width() && m.height <= box.height()) || size <= 1)
                break;
            size *= 0.98;
        }
    }
    laid.characterFont = hanFont;
    laid.pinyinFont = pinyinFont;

    const qreal pinyinHeight = QFontMetricsF(pinyinFont).height();
    const qreal hanHeight = QFontMetricsF(hanFont).height();
    qreal x = box.left();
    for (qsizetype i = 0; i < laid.characters.size(); ++i) {
        const qreal w = m.cellWidths.at(i);
        laid.characterRects.append(QRectF(x, box.top() + pinyinHeight, w, hanHeight));
        laid.syllableRects.append(
            laid.syllables.at(i).isEmpty() ? QRectF() : QRectF(x, box.top(), w, pinyinHeight));
        x += w;
    }
    return laid;
}

} // namespace yd
