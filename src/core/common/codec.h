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

} // namespace yd
