#pragma once

#include "core/reader/pinyin_companion.h"

#include <QList>
#include <QString>

#include <optional>

namespace yd {

// The companion writes every syllable as the dictionary gives it; 一 and 不 are read otherwise
// when another syllable follows them in the same phrase, as a teacher reads them and as
// primary-school textbooks print them:
//
// - 一 (written yi1) is read yi2 before a fourth tone and yi4 before the other tones (一志 yi2
//   zhi4, 一声 yi4 sheng1, 一纸 yi4 zhi3). It stays yi1 when nothing follows it in its phrase:
//   at the end of a line, before a punctuation mark and before a blank, which parts the words
//   of a heading ("一 东 其一", "十一 真 其一": the rhyme group's number and the piece's). It
//   stays yi1 too as an ordinal or a number's last digit, after 第, 其, 初 or 十 (第一, 初一,
//   十一), whatever follows it. A numeral counting a thing is read with the change
//   (一饭 yi2 fan4, 存一寸 yi2 cun4).
// - 不 (written bu4) is read bu2 before a fourth tone (不惧 bu2 ju4) and bu4 otherwise.
// - The tone of the following syllable is its own: a neutral-tone syllable (5) counts with the
//   tone it has when stressed (一个 yi2 ge5, 不是 bu2 shi5), as far as the short list of such
//   characters in tone_sandhi.cpp knows it; any other neutral syllable counts as not fourth.
// - 一 and 不 written with any other reading (yi5 in 看一看, bu5 in 对不起) are left alone, and
//   so is a syllable the reviewer pinned ("yi1=", see PinyinToken).
//
// The narration speaks these readings and the reader's pinyin shows them.

// The tokens of `pinyinLine` with 一 and 不 in the tones they are read in.
// `verseLine` is the verse line as written, blanks included. Nothing when the pinyin line does
// not fit the verse line character for character.
std::optional<QList<PinyinToken>> tokensAsRead(const QString& verseLine, const QString& pinyinLine);

} // namespace yd
