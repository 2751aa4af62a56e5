#include "core/reader/recitation.h"

#include <QFile>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace yd {

HidingLevel nextHidingLevel(HidingLevel level)
{
    switch (level) {
    case HidingLevel::Full:
        return HidingLevel::FirstCharacters;
    case HidingLevel::FirstCharacters:
        return HidingLevel::Hidden;
    case HidingLevel::Hidden:
        break;
    }
    return HidingLevel::Full;
}

QString hidingCaption(HidingLevel level)
{
    switch (level) {
    case HidingLevel::Full:
        return u"看全文"_s;
    case HidingLevel::FirstCharacters:
        return u"首字提示"_s;
    case HidingLevel::Hidden:
        return u"全隐藏"_s;
    }
    return {};
}

QString hidingLevelText(HidingLevel level)
{
    return QString::number(int(level));
}

HidingLevel hidingLevelFromText(const QString& text)
{
    if (text == u"1")
        return HidingLevel::FirstCharacters;
    if (text == u"2")
        return HidingLevel::Hidden;
    return HidingLevel::Full;
}

bool isVerseMark(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category >= QChar::Punctuation_Connector && category <= QChar::Punctuation_Other;
}

QList<bool> shownCharacters(const QString& line, HidingLevel level)
{
    QList<bool> shown;
    bool phraseStarted = false;
    for (const char32_t c : line.toUcs4()) {
        if (isVerseMark(c)) {
            shown.append(true);
            phraseStarted = false;
        } else if (QChar::isSpace(c)) {
            shown.append(true);
        } else {
            shown.append(level == HidingLevel::Full ||
                         (level == HidingLevel::FirstCharacters && !phraseStarted));
            phraseStarted = true;
        }
    }
    return shown;
}

PracticeTake takeFromWave(const QByteArray& bytes)
{
    // RIFF, then chunks; only "fmt " (PCM, 16-bit) and "data" matter.
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return {};
    PracticeTake take;
    bool format = false;
    qsizetype at = 12;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        const qsizetype body = at + 8;
        if (size > quint32(bytes.size() - body))
            return {};
        if (id == "fmt " && size >= 16) {
            const char* f = bytes.constData() + body;
            if (qFromLittleEndian<quint16>(f) != 1 || qFromLittleEndian<quint16>(f + 14) != 16)
                return {};
            take.format.channels = qFromLittleEndian<quint16>(f + 2);
            take.format.samplesPerSec = qint32(qFromLittleEndian<quint32>(f + 4));
            take.format.bitsPerSample = 16;
            take.format.alignment = take.format.channels * 2;
            take.format.bytesPerSec = take.format.samplesPerSec * take.format.alignment;
            format = take.format.channels > 0 && take.format.samplesPerSec > 0;
        } else if (id == "data" && format) {
            take.pcm = bytes.mid(body, qsizetype(size));
            return take.isEmpty() ? PracticeTake{} : take;
        }
        at = body + qsizetype(size) + (size & 1);
    }
    return {};
}

CueSounds CueSounds::load(const QString& folder)
{
    auto read = [&folder](const QString& name) {
        QFile file(folder + u'/' + name);
        return file.open(QIODevice::ReadOnly) ? takeFromWave(file.readAll()) : PracticeTake{};
    };
    return {read(u"turn.wav"_s), read(u"end.wav"_s), read(u"celebrate.wav"_s)};
}

} // namespace yd
