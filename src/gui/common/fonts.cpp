#include "common/fonts.h"

#include <QFont>
#include <QStringList>

namespace yd {

void installFontSubstitutions()
{
    const QString ming = QStringLiteral("AR PL UMing CN");
    const QString kai = QStringLiteral("AR PL UKai CN");
    const QString hei = QStringLiteral("WenQuanYi Zen Hei");
    const struct
    {
        const char16_t* face;
        QStringList substitutes;
    } table[] = {
        {u"宋体", {ming, hei}},
        {u"SimSun", {ming, hei}},
        {u"黑体", {hei, ming}},
        {u"SimHei", {hei, ming}},
        {u"楷体", {kai, ming}},
        {u"KaiTi", {kai, ming}},
        // No free clerical-script face ships with Debian; the Kai face reads closest.
        {u"隶书", {kai, ming}},
        {u"LiSu", {kai, ming}},
    };
    for (const auto& entry : table)
        QFont::insertSubstitutions(QString::fromUtf16(entry.face), entry.substitutes);
}

} // namespace yd
