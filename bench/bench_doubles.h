#pragma once

#include "core/app/platform.h"
#include "core/reader/media_player.h"

#include <QString>
#include <QUrl>

namespace yd::bench {

// What a benchmark's program needs but does not measure: no web page, no stored setting, no
// narration.

class NoPages final : public PageLauncher
{
public:
    void openPage(const QUrl&) override {}
};

class MemorySettings final : public SettingsStore
{
public:
    QString value(const QString&, const QString&, const QString&,
                  const QString& defaultValue) const override
    {
        return defaultValue;
    }
    void setValue(const QString&, const QString&, const QString&, const QString&) override {}
    void remove(const QString&, const QString&, const QString&) override {}
};

class SilentPlayer final : public MediaPlayer
{
public:
    void setUrl(const QString&) override {}
    void newPlaylist(const QString&) override {}
    int currentPlaylistCount() const override { return 0; }
    void insertItem(int, const QString&) override {}
    void play() override {}
    void pause() override {}
    void resume() override {}
    void stop() override {}
    State state() const override { return State::Stopped; }
    qint64 positionMs() const override { return 0; }
    qint64 durationMs() const override { return 0; }
    int volume() const override { return 50; }
    void setVolume(int) override {}
};

} // namespace yd::bench
