#pragma once

#include "verse_check.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace yd::data {

// The pinyin companion of a volume: a file beside the verse with the same records, line for
// line. The number line is copied; every heading and verse line holds one syllable per Chinese
// character, lower case with its tone as a digit 1 to 5 (5 = neutral, ü may be written v),
// syllables parted by blanks, and each punctuation mark of the verse in its place. A syllable
// with "=" after its tone digit is pinned: read as written, the tone rule of 一 and 不 does not
// touch it (reader/tone_sandhi.h).
//
//   shan1 dui4 shui3，yu3 dui4 feng1，
//
// The narration says these syllables, 一 and 不 with their tone changes. Beside it lies the
// converter's own output (its first choice for every character), so that the readings a reviewer
// changed can be listed.
QString companionPath(const QString& versePath);
QString converterOutputPath(const QString& versePath);

// Whether `syllable` (letters only, without the tone) is one of the syllables of standard
// Mandarin.
bool isMandarinSyllable(QStringView syllable);

// A companion in the shape of VolumeText: per piece the number and 13 pinyin lines.
using PinyinText = QList<QStringList>;

struct CompanionCheck
{
    PinyinText pieces; // set only when there is no problem
    QStringList problems;
    bool ok() const { return problems.isEmpty(); }
};

// Checks a companion against its (sound) verse. Each problem names the file, the piece, the
// line and the character: a missing or extra syllable, a mark that is not the verse's, a
// syllable that is not Mandarin, a tone outside 1 to 5.
CompanionCheck checkCompanion(const VolumeText& verse, const QString& text, const QString& name);

// Every character whose reading in the companion differs from the converter's first choice or
// is pinned, one line each ("上卷, piece 1, line 5: 朝 zhao1, converter chao2"; "...: 一 yi1=
// (pinned, read as written), converter yi1"). Lines where the converter's output no longer fits
// the verse are named in `unmatched`.
QStringList listOverrides(const VolumeText& verse, const PinyinText& companion,
                          const QString& converterText, const QString& volume,
                          QStringList* unmatched);

// The recitation's rhythm, as the speech engine's SSML gives it: a pause at each mark inside a
// line, a longer one at each line's end, and the line's last syllable, its rhyme, drawn out. A
// pause sounds some 50 ms longer than the break asked for (the syllable before it fades out),
// and the break before a syllable that opens with a closure is kClosureMs shorter: about 300
// and 600 ms. The pair's last line ends with the engine's own closing pause, which is as long;
// pairs played one after another keep the beat. The rhyme is read at 60 % of the pace, just
// above the slowest the engine speaks.
inline constexpr int kCommaPauseMs = 220;
inline constexpr int kLineEndPauseMs = 450;
inline constexpr int kClosureMs = 40;
inline constexpr int kRhymeRatePercent = 60;

// What the speech engine reads for sub-group k, as SSML: the syllables of verse lines 2k-1 and
// 2k as they are read (一 and 不 with their tone changes), ü as v, in the recitation's rhythm.
// `versePiece` and `companionPiece` are a piece's fields (number, heading, twelve lines).
QString narrationSpeech(const QStringList& versePiece, const QStringList& companionPiece,
                        int subGroup);

// The dictionary-based converter that makes a first companion: tools/pinyin/generate.mjs, run
// by Node.js. Nothing when it cannot run; `error` then says why.
class PinyinConverter
{
public:
    virtual ~PinyinConverter() = default;
    virtual std::optional<QString> convert(const QString& verseText, QString* error) = 0;
};

class NodePinyinConverter final : public PinyinConverter
{
public:
    explicit NodePinyinConverter(QString script, QString node = QStringLiteral("node"));
    std::optional<QString> convert(const QString& verseText, QString* error) override;

private:
    QString m_script;
    QString m_node;
};

} // namespace yd::data
