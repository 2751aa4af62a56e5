#pragma once

#include "core/reader/practice_devices.h"

#include <QList>
#include <QString>

namespace yd {

// How much of the verse the reader shows while a child learns it by heart: the whole text, the
// first character of each phrase, or nothing but the punctuation. Hidden characters keep their
// place, so the lines keep their shape and the child can count what is missing.
enum class HidingLevel
{
    Full,            // 看全文
    FirstCharacters, // 首字提示
    Hidden,          // 全隐藏
};

// 看全文 → 首字提示 → 全隐藏 → 看全文.
HidingLevel nextHidingLevel(HidingLevel level);
// "看全文", "首字提示", "全隐藏".
QString hidingCaption(HidingLevel level);
// As the per-player store keeps it ("0", "1", "2"); anything else is the whole text.
QString hidingLevelText(HidingLevel level);
HidingLevel hidingLevelFromText(const QString& text);

// Whether a character of verse is punctuation, which every level shows: a phrase ends there.
bool isVerseMark(char32_t c);

// For each character (code point) of `line`, whether it shows at `level`. A phrase is a stretch
// between punctuation marks; blanks show (they take no ink) but start no phrase.
QList<bool> shownCharacters(const QString& line, HidingLevel level);

// The short sounds a child who cannot read yet hears instead of a written cue: its turn to
// speak, the end of a practice or recitation, and a small celebration on 背会. Made by the
// build, mono 16-bit, quieter than the narration.
struct CueSounds
{
    PracticeTake turn;
    PracticeTake end;
    PracticeTake celebrate;

    // Reads "turn.wav", "end.wav" and "celebrate.wav" from `folder` (a resource folder such as
    // ":/cues" works); a file that is missing or not a plain 16-bit wave leaves its cue empty.
    static CueSounds load(const QString& folder);
};

// A 16-bit PCM wave file in memory as a take; empty when it is anything else.
PracticeTake takeFromWave(const QByteArray& bytes);

} // namespace yd
