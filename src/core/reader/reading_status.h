#pragma once

#include "core/common/write_result.h"
#include "core/reader/volume_text.h"

#include <QColor>
#include <QString>

#include <array>
#include <optional>

namespace yd {

// Reading status of a piece, as stored in the status files and shown on the board.
inline constexpr int kStatusKnown = 0;    // 已会朗读, green
inline constexpr int kStatusLearning = 1; // 正在朗读, blue
inline constexpr int kStatusWaiting = 2;  // 等待朗读, red
// A status filter of this or more lists every piece (全部朗读).
inline constexpr int kFilterAll = 3;

// Codes of pieces 1..45 at entries 1..45; entry 0 is never filled and stays 0.
using StatusValues = std::array<int, kPiecesPerVolume + 1>;

// The 45 codes of a status file. A missing file, a missing value and a value that is not a
// number all read as 等待朗读, so a player starts with every piece waiting.
StatusValues readStatusFile(const QString& path);

// Rewrites the whole file, one " d " line per piece, atomically: on failure the old file stays
// as it was, byte for byte.
WriteResult writeStatusFile(const QString& path, const StatusValues& values);

// Reads the file afresh, sets the piece's line to the code and rewrites the file. A piece
// outside 1..45 (no piece shown) changes nothing, writes nothing and fails.
WriteResult markPiece(const QString& path, int piece, int code);

// The pieces the reader steps through and where it stands among them.
struct PieceNavigation
{
    StatusValues PieceStatus{};
    std::array<int, kPiecesPerVolume + 1> PieceList{};
    int PieceCount = 0;
    int PiecePos = 0;
    int CurrentPiece = 0; // 0: no piece to show

    bool canStepBack() const { return PiecePos > 0; }
    bool canStepForward() const { return PiecePos < PieceCount - 1; }
    // Move one entry and make it the current piece; false (nothing moved) at either end.
    bool stepBack();
    bool stepForward();
};

// Which pieces of a volume take part in a list and on a board (entries 1..45): those the
// volume has that show the line group's lines. Every one of 1..45 for the primer; a 绝句 has
// no fifth pair, a volume of 26 pieces no 27th.
using PieceSet = std::array<bool, kPiecesPerVolume + 1>;
PieceSet allPieces();
PieceSet piecesWithGroup(const QList<int>& shape, GroupCode group);

// Fills the statuses and lists, in ascending order, the pieces of the set whose code equals the
// filter (every piece for a filter of 3 or more), standing on the first. An empty list shows no
// piece: an earlier list's first piece would not match the filter.
void BuildPieceList(PieceNavigation& navigation, const StatusValues& values, int filter,
                    const PieceSet& pieces = allPieces());

// What the board shows: per tile the status to colour it with (nothing for a code other than
// 0, 1, 2, which leaves the tile as it was) and the number of pieces of each status.
struct StatusBoard
{
    std::array<std::optional<int>, kPiecesPerVolume> tiles{};
    // The volume's pieces, each a tile; those outside the set (no such lines) show no status.
    int pieceCount = kPiecesPerVolume;
    std::array<bool, kPiecesPerVolume> inGroup = [] {
        std::array<bool, kPiecesPerVolume> all{};
        all.fill(true);
        return all;
    }();
    int known = 0;
    int learning = 0;
    int waiting = 0;
};

StatusBoard statusBoard(const StatusValues& values, const PieceSet& pieces = allPieces(),
                        int pieceCount = kPiecesPerVolume);

// Green, blue or red for the three codes; nothing for any other.
std::optional<QColor> statusColour(int code);

} // namespace yd
