#include "core/voice/voice_manifest.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace yd::voice {

namespace {

const QString kFormat = u"yunduichendu-voice"_s;
constexpr int kVersion = 1;
// Reader names are for people to read; a longer one is not a name.
constexpr qsizetype kMaxReaderChars = 64;

QString originName(Origin origin)
{
    return origin == Origin::Pack ? u"pack"_s : u"studio"_s;
}

bool isHash(const QString& text, bool mayBeEmpty)
{
    static const QRegularExpression hex(u"^[0-9a-f]{64}$"_s);
    return (mayBeEmpty && text.isEmpty()) || hex.match(text).hasMatch();
}

QString clippedName(const QString& name)
{
    QString clean;
    for (const QChar c : name) {
        if (c.isPrint())
            clean.append(c);
    }
    return clean.trimmed().left(kMaxReaderChars);
}

std::optional<VoiceManifest> refused(QString* why, const QString& reason)
{
    if (why)
        *why = reason;
    return std::nullopt;
}

} // namespace

QByteArray VoiceManifest::toJson() const
{
    QJsonArray list;
    for (auto it = pairs.cbegin(); it != pairs.cend(); ++it) {
        QJsonObject entry{{u"pair"_s, it.key().pair},
                          {u"piece"_s, it.key().piece},
                          {u"origin"_s, originName(it->origin)},
                          {u"text"_s, QString::fromLatin1(it->textHash)},
                          {u"mp3"_s, QString::fromLatin1(it->mp3Sha256)}};
        if (!it->reader.isEmpty())
            entry.insert(u"reader"_s, it->reader);
        if (it->recorded.isValid())
            entry.insert(u"recorded"_s, it->recorded.toString(Qt::ISODateWithMs));
        if (!it->flacSha256.isEmpty())
            entry.insert(u"flac"_s, QString::fromLatin1(it->flacSha256));
        list.append(entry);
    }
    QJsonObject root{{u"format"_s, kFormat},
                     {u"version"_s, kVersion},
                     {u"volume"_s, volume.number()},
                     {u"pairs"_s, list}};
    if (!volume.isPrimer())
        root.insert(u"book"_s, bookKey(volume.book()));
    if (!reader.isEmpty())
        root.insert(u"reader"_s, reader);
    if (made.isValid())
        root.insert(u"made"_s, made.toString(Qt::ISODateWithMs));
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<VoiceManifest> VoiceManifest::fromJson(const QByteArray& json, QString* why)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (!document.isObject())
        return refused(why, u"not a manifest: "_s + error.errorString());
    const QJsonObject root = document.object();
    if (root.value(u"format"_s).toString() != kFormat)
        return refused(why, u"not a manifest of teacher's voices"_s);
    if (root.value(u"version"_s).toInt() != kVersion)
        return refused(why, u"a manifest of another version"_s);
    VoiceManifest manifest;
    Book book = Book::Primer;
    if (root.contains(u"book"_s)) {
        const std::optional<Book> named = bookFromKey(root.value(u"book"_s).toString());
        if (!named || *named == Book::Primer)
            return refused(why, u"a book this program does not have"_s);
        book = *named;
    }
    const std::optional<Volume> volume = Volume::of(book, root.value(u"volume"_s).toInt());
    if (!volume)
        return refused(why,
                       book == Book::Primer ? u"no volume 1 or 2"_s : u"no volume of its book"_s);
    manifest.volume = *volume;
    manifest.reader = clippedName(root.value(u"reader"_s).toString());
    manifest.made = QDateTime::fromString(root.value(u"made"_s).toString(), Qt::ISODateWithMs);
    const QJsonArray list = root.value(u"pairs"_s).toArray();
    for (const QJsonValue& value : list) {
        const QJsonObject entry = value.toObject();
        const PairId id{entry.value(u"pair"_s).toInt(), entry.value(u"piece"_s).toInt()};
        if (!id.isValid())
            return refused(why, u"a pair outside pairs 1-6 of pieces 1-45"_s);
        if (manifest.pairs.contains(id))
            return refused(why, u"pair %1 of piece %2 twice"_s.arg(id.pair).arg(id.piece));
        const QString origin = entry.value(u"origin"_s).toString();
        const QString text = entry.value(u"text"_s).toString();
        const QString mp3 = entry.value(u"mp3"_s).toString();
        const QString flac = entry.value(u"flac"_s).toString();
        if ((origin != u"studio" && origin != u"pack") || !isHash(text, false) ||
            !isHash(mp3, false) || !isHash(flac, true))
            return refused(
                why, u"pair %1 of piece %2 is not described whole"_s.arg(id.pair).arg(id.piece));
        PairRecord record;
        record.origin = origin == u"pack" ? Origin::Pack : Origin::Studio;
        record.reader = clippedName(entry.value(u"reader"_s).toString());
        record.recorded =
            QDateTime::fromString(entry.value(u"recorded"_s).toString(), Qt::ISODateWithMs);
        record.textHash = text.toLatin1();
        record.mp3Sha256 = mp3.toLatin1();
        record.flacSha256 = flac.toLatin1();
        manifest.pairs.insert(id, record);
    }
    return manifest;
}

QByteArray pieceTextHash(const QStringList& pieceFields)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (qsizetype field = 2; field < pieceFields.size() && field < 14; ++field) {
        hash.addData(pieceFields.at(field).trimmed().toUtf8());
        hash.addData("\n");
    }
    return hash.result().toHex();
}

QByteArray sha256Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

} // namespace yd::voice
