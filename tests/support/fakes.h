#pragma once

#include "core/app/platform.h"

#include <QList>
#include <QMap>
#include <QUrl>

namespace yd::test {

class FakeClock final : public Clock
{
public:
    QDate today() const override { return date; }
    QDateTime now() const override { return QDateTime(date, time); }
    qint64 monotonicMs() const override { return ms; }

    QDate date{2024, 12, 23};
    QTime time{17, 30};
    qint64 ms = 0;
};

class RecordingPageLauncher final : public PageLauncher
{
public:
    void openPage(const QUrl& url) override { opened.append(url); }

    QList<QUrl> opened;
};

class MemorySettingsStore final : public SettingsStore
{
public:
    QString value(const QString& application, const QString& section, const QString& key,
                  const QString& defaultValue) const override;
    void setValue(const QString& application, const QString& section, const QString& key,
                  const QString& value) override;
    void remove(const QString& application, const QString& section, const QString& key) override;

    static QString fullKey(const QString& application, const QString& section, const QString& key);
    QMap<QString, QString> values; // "application/section/key" -> value
};

} // namespace yd::test
