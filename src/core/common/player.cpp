#include "core/common/player.h"

#include "core/common/records.h"

#include <QCryptographicHash>
#include <QList>

#include <utility>

using namespace Qt::StringLiterals;

namespace yd {

namespace {

constexpr int kReadableLength = 16;
constexpr int kHashDigits = 12;

} // namespace

QString numberedPlayerName(int number)
{
    return number == 2 ? u"2号选手"_s : u"1号选手"_s;
}

QString playerStorageKey(const QString& name)
{
    if (name == numberedPlayerName(1))
        return u"1"_s;
    if (name == numberedPlayerName(2))
        return u"2"_s;
    QString readable;
    bool lastWasFiller = false;
    for (const char32_t c : name.toUcs4()) {
        if (readable.size() >= kReadableLength)
            break;
        // Letters and digits of any script are safe in a file name everywhere; anything else
        // (separators, dots, blanks, emoji, controls) becomes one filler.
        if (QChar::isLetterOrNumber(c) && !QChar::requiresSurrogates(c)) {
            readable += QChar(char16_t(c));
            lastWasFiller = false;
        } else if (!lastWasFiller) {
            readable += u'_';
            lastWasFiller = true;
        }
    }
    const QByteArray hash = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256);
    return readable + u'-' + QString::fromLatin1(hash.toHex().left(kHashDigits));
}

bool isPlayerStorageKey(QStringView part)
{
    const qsizetype dash = part.lastIndexOf(u'-');
    if (dash < 1 || dash > kReadableLength || part.size() - dash - 1 != kHashDigits)
        return false;
    for (const QChar c : part.sliced(dash + 1)) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    for (const QChar c : part.first(dash)) {
        if (c != u'_' && !c.isLetterOrNumber())
            return false;
    }
    return true;
}

Player::Player(QString name) : m_name(std::move(name)), m_key(playerStorageKey(m_name)) {}

std::optional<Player> Player::fromText(QStringView text)
{
    QString name = trimBlanks(text);
    if (name.isEmpty())
        return std::nullopt;
    return Player(std::move(name));
}

Player Player::numbered(int number)
{
    return Player(numberedPlayerName(number));
}

std::optional<int> Player::number() const
{
    if (m_key == u"1")
        return 1;
    if (m_key == u"2")
        return 2;
    return std::nullopt;
}

} // namespace yd
