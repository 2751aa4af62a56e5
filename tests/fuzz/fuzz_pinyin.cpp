// The pinyin companion reader on an arbitrary file, and the pinyin fitted to a verse line taken
// from the same bytes: whatever stands above a line has one entry per character.
#include "core/reader/pinyin_companion.h"
#include "fuzz_support.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = yd::fuzz::appFolder() + QStringLiteral("/txt/pinyin.txt");
    yd::fuzz::writeFile(path, data, size);
    const yd::PinyinCompanion companion = yd::PinyinCompanion::load(path);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList lines = text.split(u'\n');
    for (int piece = 0; piece <= 3; ++piece) {
        const std::optional<QStringList> fields = companion.piece(piece);
        if (!fields)
            continue;
        for (qsizetype i = 0; i < fields->size(); ++i) {
            const QString verse = lines.value(i);
            if (const std::optional<QStringList> above = yd::pinyinAbove(verse, fields->at(i))) {
                if (above->size() != yd::verseCharacters(verse).size())
                    std::abort();
            }
        }
    }
    for (const QString& line : lines)
        for (const yd::PinyinToken& token : yd::tokenizePinyin(line))
            if (token.syllable)
                (void)yd::toneMarked(token.text);
    return 0;
}
