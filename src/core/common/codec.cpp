#include "core/common/codec.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextCodec>

#include <atomic>

namespace yd {

namespace {

// 上卷 in code page 936: the probe a converter must pass both ways.
constexpr char kProbeBytes[] = "\xC9\xCF\xBE\xED";
const char16_t kProbeText[] = u"上卷";

std::atomic<bool> qtConverterHidden{false};

bool qtConverterWorks()
{
    if (qtConverterHidden.load())
        return false;
    QStringDecoder decoder("GB18030", QStringDecoder::Flag::Stateless);
    QStringEncoder encoder("GBK", QStringEncoder::Flag::Stateless);
    if (!decoder.isValid() || !encoder.isValid())
        return false;
    const QString text = decoder.decode(QByteArrayView(kProbeBytes));
    const QByteArray bytes = encoder.encode(QStringView(kProbeText));
    return text == QStringView(kProbeText) && bytes == kProbeBytes;
}

QTextCodec* compatCodec(const char* name)
{
    return QTextCodec::codecForName(name);
}

bool compatConverterWorks()
{
    QTextCodec* decoder = compatCodec("GB18030");
    QTextCodec* encoder = compatCodec("GBK");
    if (!decoder || !encoder)
        return false;
    return decoder->toUnicode(kProbeBytes) == QStringView(kProbeText) &&
           encoder->fromUnicode(QStringView(kProbeText)) == kProbeBytes;
}

GbkConverter choose()
{
    if (qtConverterWorks())
        return GbkConverter::Qt;
    if (compatConverterWorks())
        return GbkConverter::Compat;
    return GbkConverter::Missing;
}

// -1 until first asked.
std::atomic<int> chosen{-1};

} // namespace

GbkConverter gbkConverter()
{
    int current = chosen.load();
    if (current < 0) {
        // Two threads asking at once both probe and agree; the probe has no side effects.
        current = int(choose());
        chosen.store(current);
    }
    return GbkConverter(current);
}

QString gbkMissingNotice()
{
    if (gbkConverter() != GbkConverter::Missing)
        return {};
    return QStringLiteral("无法读写中文文本（缺少 GBK 编码）。");
}

QString decodeGbk(QByteArrayView bytes)
{
    switch (gbkConverter()) {
    case GbkConverter::Qt: {
        QStringDecoder decoder("GB18030", QStringDecoder::Flag::Stateless);
        return decoder.decode(bytes);
    }
    case GbkConverter::Compat: {
        // A fresh state for every call: nothing carries over from one file to the next.
        QTextCodec::ConverterState state;
        return compatCodec("GB18030")->toUnicode(bytes.constData(), int(bytes.size()), &state);
    }
    case GbkConverter::Missing:
        break;
    }
    return {};
}

QString decodeText(QByteArrayView bytes)
{
    constexpr char16_t kByteOrderMark = u'\uFEFF';
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(bytes.sliced(3));
    } else {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = utf8.decode(bytes);
        // U+0800 is the first character that takes three bytes in UTF-8; GBK's two-byte
        // characters that pass for UTF-8 decode below it. Longer runs of GBK that pass mostly
        // decode to code points no text holds.
        bool beyondTwoBytes = false;
        bool assigned = true;
        for (const char32_t c : text.toUcs4()) {
            beyondTwoBytes = beyondTwoBytes || c >= 0x800;
            const QChar::Category category = QChar::category(c);
            assigned = assigned && category != QChar::Other_NotAssigned &&
                       category != QChar::Other_PrivateUse;
        }
        if (utf8.hasError() || !beyondTwoBytes || !assigned)
            text = decodeGbk(bytes);
    }
    text.remove(QChar(kByteOrderMark));
    return text;
}

std::optional<QByteArray> encodeGbk(QStringView text)
{
    QByteArray bytes;
    switch (gbkConverter()) {
    case GbkConverter::Qt: {
        QStringEncoder encoder("GBK", QStringEncoder::Flag::Stateless);
        bytes = encoder.encode(text);
        if (encoder.hasError())
            return std::nullopt;
        break;
    }
    case GbkConverter::Compat: {
        QTextCodec::ConverterState state;
        bytes = compatCodec("GBK")->fromUnicode(text.constData(), int(text.size()), &state);
        if (state.invalidChars > 0)
            return std::nullopt;
        break;
    }
    case GbkConverter::Missing:
        return std::nullopt;
    }
    // The converter may substitute a character it cannot map without flagging it; a round trip
    // shows every such loss.
    if (decodeGbk(bytes) != text)
        return std::nullopt;
    return bytes;
}

namespace testing {

void pretendQtConverterMissing(bool missing)
{
    qtConverterHidden.store(missing);
    chosen.store(int(choose()));
}

} // namespace testing

} // namespace yd
