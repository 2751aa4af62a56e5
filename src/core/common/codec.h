#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace yd {

// The data files are GBK (code page 936). Reading goes through GB18030, GBK's superset, so a
// file saved by a newer editor still decodes; writing refuses what GBK cannot hold rather than
// silently putting '?' into a child's data.
QString decodeGbk(QByteArrayView bytes);
std::optional<QByteArray> encodeGbk(QStringView text);

// A text file as a teacher's editor may have saved it: UTF-8 when it begins with the byte-order
// mark, or when it is valid UTF-8 throughout, holds a character beyond the Latin, Greek and
// Cyrillic blocks and no code point that no text holds (Notepad saves UTF-8 without the mark);
// GBK otherwise. Chinese text in GBK is almost never valid UTF-8, and where a short name happens
// to be, it decodes to those blocks alone or to unassigned code points, so it stays GBK. Every U+FEFF is dropped wherever it stands: a byte-order mark is no
// part of the data, also where two files were pasted into one.
QString decodeText(QByteArrayView bytes);

// Which converter reads and writes the data files. Qt's own converters come from ICU; a Qt built
// without ICU has none for GBK, and every data file would then read as empty. The codecs that
// Qt5Compat carries stand in for them.
enum class GbkConverter
{
    Qt,
    Compat,
    Missing, // neither converts GBK: text files cannot be read or written
};

// Decided once, at first use, by converting a known text both ways.
GbkConverter gbkConverter();

// What the program tells the user when no converter works; empty when one does.
QString gbkMissingNotice();

namespace testing {

// Makes the codec behave as on a Qt without ICU (true) or as it finds Qt (false); for tests of
// the stand-in only.
void pretendQtConverterMissing(bool missing);

} // namespace testing

} // namespace yd
