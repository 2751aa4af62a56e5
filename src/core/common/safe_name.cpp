#include "core/common/safe_name.h"

#include <QStringList>

namespace yd {

bool isSafeFileNamePart(QStringView name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    if (name.contains(u".."))
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
        switch (c.unicode()) {
        case '/':
        case '\\':
        case ':':
        case '*':
        case '?':
        case '"':
        case '<':
        case '>':
        case '|':
            return false;
        default:
            break;
        }
    }
    if (name.endsWith(u' ') || name.endsWith(u'.'))
        return false;
    // Windows reserves these device names, with or without an extension.
    const QString stem = name.toString().section(u'.', 0, 0).trimmed().toUpper();
    static const QStringList reserved = {QStringLiteral("CON"), QStringLiteral("PRN"),
                                         QStringLiteral("AUX"), QStringLiteral("NUL")};
    if (reserved.contains(stem))
        return false;
    if (stem.size() == 4 && (stem.startsWith(u"COM") || stem.startsWith(u"LPT")) &&
        stem.at(3) >= u'1' && stem.at(3) <= u'9')
        return false;
    return true;
}

} // namespace yd
