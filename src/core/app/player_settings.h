#pragma once

#include "core/app/platform.h"
#include "core/common/piece_address.h"
#include "core/common/player.h"

#include <QString>
#include <QStringView>

namespace yd {

// The program's name in the settings store: the window's placement, the practice options and
// the remembered child are kept under it.
inline const QString kSettingsApp = QStringLiteral("韵对晨读");
// The options a child sets in the reader (慢速, 拼音, the hiding level), each kept by name.
inline const QString kPracticeSection = QStringLiteral("Practice");

// The key of one child's practice option ("Slow", "Pinyin", "Hiding").
QString practiceOptionKey(const Player& player, QStringView option);

// The chosen child that the state file's number cannot say; empty for 1号选手 and 2号选手.
QString rememberedPlayerName(const SettingsStore& settings);
void rememberPlayerName(SettingsStore& settings, const QString& name);

// The volume of a book other than the primer chosen on the shelf; nothing while the primer is
// (the state file says which of its volumes).
std::optional<Volume> rememberedVolume(const SettingsStore& settings);
void rememberVolume(SettingsStore& settings, std::optional<Volume> volume);

// A renamed child keeps their practice options, and stays the remembered child if they were;
// nothing is left under the old name.
void carryPlayerSettings(SettingsStore& settings, const Player& from, const Player& to);

// A removed child's options wait beside the archive folder that keeps their files (`archive`
// as the roster names it, relative), so that a new child given the same name starts afresh and
// the child brought back finds them again.
void stowPlayerSettings(SettingsStore& settings, const Player& player, const QString& archive);
void unstowPlayerSettings(SettingsStore& settings, const Player& player, const QString& archive);

} // namespace yd
