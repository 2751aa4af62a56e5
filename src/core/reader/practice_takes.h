#pragma once

#include "core/common/app_folder.h"
#include "core/common/history.h"
#include "core/common/write_result.h"
#include "core/reader/practice_devices.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace yd {

// Practice keeps the last dozen attempts of a piece: two whole rounds of 全文 (six pairs each),
// or a dozen tries at one pair, which is as far back as a child compares. At 48 kHz mono an
// attempt of a few seconds takes about half a megabyte, so a piece holds some 6 MB at most.
inline constexpr int kPracticeTakesPerPiece = 12;

// Whose piece practice is on, as the session and the reader hold it.
struct PracticeInputs
{
    AppFolder folder;
    Player player;                  // the takes are filed under its key, the history under its name
    PieceAddress address;           // the shown piece in the line group of the open reader
    History* history = nullptr;     // where kept takes are noted
    int lineCount = kMaxVerseLines; // the piece's verse lines: practice takes the pairs it has
};

// The piece and the pair an attempt belongs to.
struct PracticeTarget
{
    PracticeInputs piece;
    int pair = 0; // sub-group 1..6; 0: a recitation of the whole group
};

// "wav/<volume>/<player key>/practice/<piece>/<pair>-<yyyyMMdd-HHmmss>.wav", relative to the
// application folder; a recitation (pair 0) is "r-<yyyyMMdd-HHmmss>.wav". Empty without a
// player or a valid time.
QString practiceTakeRelativePath(Volume volume, const Player& player, int piece, int pair,
                                 const QDateTime& when);

// The practice takes of a piece on disk, oldest first (by the time in their names). Files
// that practice did not name are not listed, and never removed.
QStringList practiceTakes(const AppFolder& folder, Volume volume, const Player& player, int piece);

// Where a kept take went: the full path and the path relative to the application folder.
struct KeptTake
{
    QString path;
    QString relativePath;
};

// Stores the attempt as a dated wave file, drops the oldest takes of the piece beyond the cap
// and notes it in the player's history. On failure nothing was stored and the
// result says why; only a stored take is noted in the history.
WriteResult keepPracticeTake(const PracticeTarget& target, const PracticeTake& take,
                             const QDateTime& when, KeptTake* kept = nullptr);

} // namespace yd
