#pragma once

#include "common/piece_address.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace yd {

inline constexpr int kFieldsPerPiece = 14;
inline constexpr int kPiecesPerVolume = 45;

struct PieceText
{
    enum class Outcome
    {
        Loaded,      // fields holds record N
        NothingRead, // N <= 0: the caller keeps what it showed
        Unreadable,  // no volume for BookName, missing file, or the file ends before record N
    };
    Outcome outcome = Outcome::NothingRead;
    QStringList fields; // kFieldsPerPiece entries when Loaded
};

// Reads record n (1-based) of the volume file afresh from its start.
PieceText readPiece(const QString& volumeFile, int n);

// Every record of the volume file in order, up to kPiecesPerVolume; nothing when the file cannot
// be read. A file that ends early gives the records it holds whole.
std::optional<QList<QStringList>> readAllPieces(const QString& volumeFile);

// Lines 11 and 12 of the eleven-character groups shrink so they fit: 80 points when line 11
// is longer than 13 characters, 90 otherwise. Other groups keep their layout's size (nothing).
std::optional<int> longLineFontSize(GroupCode group, const QString& line11);

} // namespace yd
