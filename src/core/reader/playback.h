#pragma once

#include "core/common/app_folder.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace yd {

class MediaPlayer;

// The reader's voice: the installed narration or the player's own recordings.
inline constexpr int kVoiceNarration = 0;
inline constexpr int kVoiceOwn = 1;

// What playback of the shown piece reads, as the session and the reader hold it.
struct PlaybackInputs
{
    AppFolder folder;
    Player player;                 // own recordings are filed under the player's key
    PieceAddress address;          // the shown piece in the line group of the open reader
    std::optional<GroupCode> flag; // line group chosen at home
    int voiceFlag = kVoiceNarration;
    // The shown piece's verse lines: a shorter piece plays only the pairs it has.
    int lineCount = kMaxVerseLines;
};

struct PlayPlan
{
    enum class Kind
    {
        Nothing, // no piece, or own recordings without a single pair or a player
        Single,  // one file, handed over as the player's URL
        Queue,   // a playlist "wav" played back to back from its first item
    };
    Kind kind = Kind::Nothing;
    QStringList paths;
};

// The model reading of pair 1..6 of a piece, as everything that plays narration finds it (the
// reader, practice, the slower voice): a teacher's voice in the data folder plays in place of the
// library's file.
QString modelReadingFile(const AppFolder& folder, Volume volume, int pair, int piece);

// The files that play for the shown piece: one for a single pair, its pairs in order for a
// composite group. Nothing exists-tested: a missing file simply stays silent in the player.
PlayPlan planPlayback(const PlaybackInputs& inputs);

// Hands the plan to the player: a path replaces what plays, a queue becomes a new playlist
// "wav" with each file appended last, then plays. Never reports anything to the user.
void startPlayback(MediaPlayer& player, const PlayPlan& plan);

} // namespace yd
