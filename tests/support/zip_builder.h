#pragma once

#include <QByteArray>
#include <QList>

namespace yd::test {

// A zip archive written field by field, so that a test can say anything in it: names, file
// types, sizes, flags, duplicates.
struct ZipEntry
{
    QByteArray name;
    QByteArray data;
    quint8 system = 3; // Unix
    quint32 attributes = 0100644u << 16;
    quint16 flags = 0x0800; // names in UTF-8
    bool deflate = false;
    qint64 declaredSize = -1; // the data's size unless given
};

QByteArray buildZip(const QList<ZipEntry>& entries);

} // namespace yd::test
