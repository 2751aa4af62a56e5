#include "core/app/player_settings.h"

#include <array>

using namespace Qt::StringLiterals;

namespace yd {

namespace {

const QString kSessionSection = u"Session"_s;
const QString kPlayerKey = u"Player"_s;
const QString kBookKey = u"Book"_s;
// Removed children's options, by archive folder: kept apart from the names on the roster.
const QString kArchivedSection = u"Archived"_s;

constexpr std::array<QStringView, 3> kPlayerOptions{u"Slow", u"Pinyin", u"Hiding"};

// The store's groups are split at '/', so the folder's path is kept as its last part alone.
QString archivedKey(const QString& archive, QStringView option)
{
    return archive.section(u'/', -1) + u'.' + option;
}

void moveValue(SettingsStore& settings, const QString& fromSection, const QString& fromKey,
               const QString& toSection, const QString& toKey)
{
    const QString value = settings.value(kSettingsApp, fromSection, fromKey, QString());
    if (value.isEmpty())
        return;
    settings.setValue(kSettingsApp, toSection, toKey, value);
    settings.remove(kSettingsApp, fromSection, fromKey);
}

} // namespace

QString practiceOptionKey(const Player& player, QStringView option)
{
    return player.name() + u'.' + option;
}

QString rememberedPlayerName(const SettingsStore& settings)
{
    return settings.value(kSettingsApp, kSessionSection, kPlayerKey, QString());
}

void rememberPlayerName(SettingsStore& settings, const QString& name)
{
    settings.setValue(kSettingsApp, kSessionSection, kPlayerKey, name);
}

std::optional<Volume> rememberedVolume(const SettingsStore& settings)
{
    const std::optional<Volume> volume =
        volumeFromTag(settings.value(kSettingsApp, kSessionSection, kBookKey, QString()));
    if (!volume || volume->isPrimer())
        return std::nullopt;
    return volume;
}

void rememberVolume(SettingsStore& settings, std::optional<Volume> volume)
{
    if (volume && !volume->isPrimer())
        settings.setValue(kSettingsApp, kSessionSection, kBookKey, volumeTag(*volume));
    else
        settings.remove(kSettingsApp, kSessionSection, kBookKey);
}

void carryPlayerSettings(SettingsStore& settings, const Player& from, const Player& to)
{
    if (from == to)
        return;
    for (QStringView option : kPlayerOptions)
        moveValue(settings, kPracticeSection, practiceOptionKey(from, option), kPracticeSection,
                  practiceOptionKey(to, option));
    if (Player::fromText(rememberedPlayerName(settings)) == from)
        rememberPlayerName(settings, to.name());
}

void stowPlayerSettings(SettingsStore& settings, const Player& player, const QString& archive)
{
    for (QStringView option : kPlayerOptions)
        moveValue(settings, kPracticeSection, practiceOptionKey(player, option), kArchivedSection,
                  archivedKey(archive, option));
}

void unstowPlayerSettings(SettingsStore& settings, const Player& player, const QString& archive)
{
    for (QStringView option : kPlayerOptions)
        moveValue(settings, kArchivedSection, archivedKey(archive, option), kPracticeSection,
                  practiceOptionKey(player, option));
}

} // namespace yd
