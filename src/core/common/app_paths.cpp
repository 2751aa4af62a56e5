#include "common/app_paths.h"

namespace yd {

QString appPath(const QString& appFolder, QStringView relative)
{
    QString rel = relative.toString();
    rel.replace(u'\\', u'/');
    if (!rel.startsWith(u'/'))
        rel.prepend(u'/');
    QString folder = appFolder;
    while (folder.endsWith(u'/') || folder.endsWith(u'\\'))
        folder.chop(1);
    return folder + rel;
}

} // namespace yd
