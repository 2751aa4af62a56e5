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
};

// QSettings in the user's configuration folder: one file per application name.
class UserSettingsStore final : public SettingsStore
{
public:
    QString value(const QString& application, const QString& section, const QString& key,
                  const QString& defaultValue) const override;
    void setValue(const QString& application, const QString& section, const QString& key,
                  const QString& value) override;
};

} // namespace yd
