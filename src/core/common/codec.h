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
