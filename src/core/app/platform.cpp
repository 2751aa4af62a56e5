#include "app/platform.h"

#include <QDesktopServices>
#include <QSettings>

namespace yd {

namespace {

const QString kOrganization = QStringLiteral("yunduichendu");

} // namespace

void DesktopPageLauncher::openPage(const QUrl& url)
{
    // The page is a convenience; a machine without a browser just does not show it.
    QDesktopServices::openUrl(url);
}

QString UserSettingsStore::value(const QString& application, const QString& section,
                                 const QString& key, const QString& defaultValue) const
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, kOrganization, application);
    settings.beginGroup(section);
    const QVariant v = settings.value(key);
    return v.isValid() ? v.toString() : defaultValue;
}

void UserSettingsStore::setValue(const QString& application, const QString& section,
                                 const QString& key, const QString& value)
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, kOrganization, application);
    settings.beginGroup(section);
    settings.setValue(key, value);
}

} // namespace yd
