#pragma once

#include <QLabel>
#include <QList>
#include <QRect>
#include <QStringList>

namespace yd {

// The design box, in twips, of tile `index` (0..44) of the reader's status board. The tiles
// stand in one row; they overlap by a hair, as drawn, and the eighteenth is narrower.
QRect statusTileTwips(int index);
// The tile of a board of `count` pieces: the design's 45 as above; fewer share the same row,
// each as wide as the row allows (at most four times the design's tile).
QRect statusTileTwips(int index, int count);

// Verse lines stand at fixed sizes in fixed boxes; a line a little too long for its box (the
// long pair of the full text) is drawn narrower so it keeps its closing mark. With pinyin the
// syllables stand over the characters, and both shrink to the box. The reader and the studio
// show verse alike.
class VerseLabel final : public QLabel
{
    Q_OBJECT

public:
    using QLabel::QLabel;

    void setPinyin(const QStringList& above);
    const QStringList& pinyin() const { return m_above; }

    // Which characters of the text show (one entry per code point); the others give way to a
    // faint place-holder of their size, and so does their pinyin. Empty: all show.
    void setShown(const QList<bool>& shown);
    bool hidesSome() const;
    // While peeking, the line shows whole. A press on a line that hides something peeks for as
    // long as the mouse button or the whiteboard pen stays down.
    void setPeeking(bool peeking);
    bool isPeeking() const { return m_peeking || m_pressed; }

    // The place-holders' colour: faint, and far from every verse colour.
    static QColor placeHolderColour();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void paintWithPinyin(const QString& line, const QRectF& box);
    void paintHiding(const QString& line, const QRectF& box);

    QStringList m_above;
    QList<bool> m_shown;
    bool m_peeking = false;
    bool m_pressed = false;
};

// The player's name is kept padded with blanks; centring the blanks too would push a long
// name out of its box, so the name alone is centred.
class NameLabel final : public QLabel
{
    Q_OBJECT

public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace yd
