#pragma once

#include "common/app_folder.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace yd {

class MediaPlayer;

// The reader's voice: the installed narration or the player's own recordings.
inline constexpr int kVoiceNarration = 0;
inline constexpr int kVoiceOwn = 1;

// What playback of the shown piece reads, as the session and the reader hold it; every value
// is trimmed before use.
struct PlaybackInputs
{
    AppFolder folder;
    QString bookName; // volume
    Player player;    // own recordings are filed under the player's key
    QString flag;     // line group chosen at home
    QString textFlag; // line group of the open reader
    QString wavNo;    // number text of the shown piece
    int voiceFlag = kVoiceNarration;
};

struct PlayPlan
{
    enum class Kind
    {
        Nothing, // no group, no piece, or a value that cannot be part of a file name
        Single,  // one file, handed over as the player's URL
        Queue,   // a playlist "wav" played back to back from its first item
    };
    Kind kind = Kind::Nothing;
    QStringList paths;
};

// The model reading of pair 1..6 of a piece, as everything that plays narration finds it (the
// reader, practice, the slower voice): a teacher's voice in the data folder plays in place of the
// library's file. Nothing for a value that cannot be part of a file name.
std::optional<QString> modelReadingFile(const AppFolder& folder, const QString& bookName, int pair,
                                        const QString& wavNo);

// The files that play for the shown piece: one for a single pair, its pairs in order for a
// composite group. Nothing exists-tested: a missing file simply stays silent in the player.
PlayPlan planPlayback(const PlaybackInputs& inputs);

// Hands the plan to the player: a path replaces what plays, a queue becomes a new playlist
// "wav" with each file appended last, then plays. Never reports anything to the user.
void startPlayback(MediaPlayer& player, const PlayPlan& plan);

} // namespace yd
