#pragma once

#include "core/common/app_folder.h"
#include "core/common/piece_address.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace yd {

inline constexpr int kFieldsPerPiece = 14;
inline constexpr int kPiecesPerVolume = 45;

// How a volume file's records are cut. The primer's hold exactly 14 fields a piece (number,
// heading, twelve lines), however the text reads. Every other book's piece runs from its number
// to the next field that is a bare number: its heading and two to twelve verse lines, in pairs.
enum class RecordForm
{
    Fixed,
    Numbered,
};
RecordForm recordFormOf(Volume volume);

struct PieceText
{
    enum class Outcome
    {
        Loaded,      // fields holds record N
        NothingRead, // N <= 0: the caller keeps what it showed
        Unreadable,  // no volume for BookName, missing file, the file ends before record N, or
                     // the record is not a piece's shape
    };
    Outcome outcome = Outcome::NothingRead;
    // kFieldsPerPiece entries when Loaded: the number, the heading and lines 1..12, the lines a
    // shorter piece lacks left empty.
    QStringList fields;
    // How many verse lines the piece has: 12 for the primer, 2..12 (even) for other books.
    int lineCount = 0;
};

// Reads record n (1-based) of the volume file afresh from its start.
PieceText readPiece(const QString& volumeFile, int n, RecordForm form = RecordForm::Fixed);
PieceText readPiece(const AppFolder& folder, Volume volume, int n);

// Every record of the volume file in order, up to kPiecesPerVolume, each as readPiece gives its
// fields; nothing when the file cannot be read. A file that ends early gives the records it
// holds whole; a numbered record of a shape no piece has ends the list there.
std::optional<QList<QStringList>> readAllPieces(const QString& volumeFile,
                                                RecordForm form = RecordForm::Fixed);
std::optional<QList<QStringList>> readAllPieces(const AppFolder& folder, Volume volume);

// The number of verse lines a piece's fields hold: the lines up to the first empty one.
int verseLineCount(const QStringList& fields);

// The verse line count of each piece of a volume (entry i is piece i + 1): what the home
// window, the board and the piece list ask of a volume without its text. The primer's 45 pieces
// of twelve lines whatever its file holds; for another book, empty when the volume cannot be
// read.
QList<int> volumeShape(const AppFolder& folder, Volume volume);

// Lines 11 and 12 of the eleven-character groups shrink so they fit: 80 points when line 11
// is longer than 13 characters, 90 otherwise. Other groups keep their layout's size (nothing).
std::optional<int> longLineFontSize(GroupCode group, const QString& line11);

} // namespace yd
