#include "support/zip_builder.h"

#include <array>

namespace yd::test {

namespace {

quint32 crc32(const QByteArray& data)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data)
        crc = table[(crc ^ quint8(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

void put16(QByteArray& out, quint16 v)
{
    out.append(char(v & 0xFF)).append(char(v >> 8));
}

void put32(QByteArray& out, quint32 v)
{
    put16(out, quint16(v & 0xFFFF));
    put16(out, quint16(v >> 16));
}

} // namespace

QByteArray buildZip(const QList<ZipEntry>& entries)
{
    QByteArray out;
    QByteArray central;
    for (const ZipEntry& e : entries) {
        // qCompress gives a 4-byte length, a 2-byte zlib header, raw deflate and a 4-byte sum.
        const QByteArray stored = e.deflate ? qCompress(e.data).mid(6).chopped(4) : e.data;
        const quint32 size = quint32(e.declaredSize >= 0 ? e.declaredSize : e.data.size());
        const quint32 offset = quint32(out.size());
        QByteArray common;
        put16(common, 20);      // version needed
        put16(common, e.flags); // flags
        put16(common, e.deflate ? 8 : 0);
        put16(common, 0);    // time
        put16(common, 0x21); // date: 1980-01-01
        put32(common, crc32(e.data));
        put32(common, quint32(stored.size()));
        put32(common, size);
        put16(common, quint16(e.name.size()));
        put16(common, 0); // extra field
        put32(out, 0x04034b50);
        out += common + e.name + stored;
        put32(central, 0x02014b50);
        put16(central, quint16(e.system << 8 | 20)); // made by
        central += common;
        put16(central, 0); // comment
        put16(central, 0); // disk
        put16(central, 0); // internal attributes
        put32(central, e.attributes);
        put32(central, offset);
        central += e.name;
    }
    const quint32 centralOffset = quint32(out.size());
    out += central;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint16(entries.size()));
    put16(out, quint16(entries.size()));
    put32(out, quint32(central.size()));
    put32(out, centralOffset);
    put16(out, 0);
    return out;
}

} // namespace yd::test
