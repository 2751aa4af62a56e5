#pragma once

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QString>
#include <QUrl>

namespace yd {

// Today's date for the daily page, the local time of day for a child's history, and a monotonic
// clock for the recorder's elapsed times, so a take that runs across midnight is timed like any
// other.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDate today() const = 0;
    // Local wall-clock time, with today() as its date.
    virtual QDateTime now() const = 0;
    virtual qint64 monotonicMs() const = 0;
};

class SystemClock final : public Clock
{
public:
    SystemClock() { m_timer.start(); }
    QDate today() const override { return QDate::currentDate(); }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    qint64 monotonicMs() const override { return m_timer.elapsed(); }

private:
    QElapsedTimer m_timer;
};

// Opens a web page or local page in the user's browser without waiting for it. Never a shell.
class PageLauncher
{
public:
    virtual ~PageLauncher() = default;
    virtual void openPage(const QUrl& url) = 0;
};

class DesktopPageLauncher final : public PageLauncher
{
public:
    void openPage(const QUrl& url) override;
};

// Per-user named text values under an application name and a section.
class SettingsStore
{
public:
    virtual ~SettingsStore() = default;
    virtual QString value(const QString& application, const QString& section, const QString& key,
                          const QString& defaultValue) const = 0;
    virtual void setValue(const QString& application, const QString& section, const QString& key,
                          const QString& value) = 0;
    virtual void remove(const QString& application, const QString& section, const QString& key) = 0;
};

// QSettings in the user's configuration folder: one file per application name.
class UserSettingsStore final : public SettingsStore
{
public:
    QString value(const QString& application, const QString& section, const QString& key,
                  const QString& defaultValue) const override;
    void setValue(const QString& application, const QString& section, const QString& key,
                  const QString& value) override;
    void remove(const QString& application, const QString& section, const QString& key) override;
};

// The few calls that differ between Windows and the rest, for the single running copy and the
// data tool's console. The only part of app/ that speaks to the operating system directly.

// Where the single running copy keeps its lock file: this user's local (not roaming) application
// data folder on Windows, so that a lock never travels with a roaming profile; the runtime
// folder elsewhere; the temporary folder when neither can be had. Made when missing.
QString singleInstanceLockFolder();

// Windows lets only the process the user last worked with bring a window to the front; any other
// only makes its taskbar button flash. The copy the user has just started hands that right to
// the running copy `pid` before asking it to come forward. Nothing to do elsewhere.
void allowToComeForward(qint64 pid);

// While it lives, the console shows what the data tool prints as UTF-8: a Chinese Windows
// console reads code page 936 and would show every Chinese name as garbage. The console's own
// code page comes back at the end, since the console outlives the tool. Nothing elsewhere.
class Utf8Console final
{
public:
    Utf8Console();
    ~Utf8Console();
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;

private:
    unsigned m_previousCodePage = 0;
};

} // namespace yd
