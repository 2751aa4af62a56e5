#include "core/app/platform.h"

#include <QDesktopServices>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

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

void UserSettingsStore::remove(const QString& application, const QString& section,
                               const QString& key)
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, kOrganization, application);
    settings.beginGroup(section);
    settings.remove(key);
}

QString singleInstanceLockFolder()
{
#ifdef Q_OS_WIN
    const auto location = QStandardPaths::AppLocalDataLocation;
#else
    const auto location = QStandardPaths::RuntimeLocation;
#endif
    const QString folder = QStandardPaths::writableLocation(location);
    if (!folder.isEmpty() && QDir().mkpath(folder))
        return folder;
    return QDir::tempPath();
}

void allowToComeForward(qint64 pid)
{
#ifdef Q_OS_WIN
    if (pid > 0)
        AllowSetForegroundWindow(DWORD(pid));
#else
    Q_UNUSED(pid);
#endif
}

Utf8Console::Utf8Console()
{
#ifdef Q_OS_WIN
    m_previousCodePage = GetConsoleOutputCP();
    if (m_previousCodePage != 0)
        SetConsoleOutputCP(CP_UTF8);
#endif
}

Utf8Console::~Utf8Console()
{
#ifdef Q_OS_WIN
    if (m_previousCodePage != 0)
        SetConsoleOutputCP(m_previousCodePage);
#endif
}

} // namespace yd
