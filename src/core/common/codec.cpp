#include "common/codec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace yd {

QString decodeGbk(QByteArrayView bytes)
{
    QStringDecoder decoder("GB18030", QStringDecoder::Flag::Stateless);
    return decoder.decode(bytes);
}

std::optional<QByteArray> encodeGbk(QStringView text)
{
    QStringEncoder encoder("GBK", QStringEncoder::Flag::Stateless);
    if (!encoder.isValid())
        return std::nullopt;
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return std::nullopt;
    // The converter may substitute a character it cannot map without flagging it; a round trip
    // shows every such loss.
    if (decodeGbk(bytes) != text)
        return std::nullopt;
    return bytes;
}

} // namespace yd
