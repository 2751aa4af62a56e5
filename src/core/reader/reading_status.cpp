#include "core/reader/reading_status.h"

#include <algorithm>

#include "core/common/list_input.h"
#include "core/common/records.h"
#include "core/common/safe_name.h"
#include "core/common/text_file.h"
#include "core/common/units.h"

namespace yd {

StatusValues readStatusFile(const QString& path)
{
    StatusValues values{};
    for (int i = 1; i <= kPiecesPerVolume; ++i)
        values[i] = kStatusWaiting;
    const std::optional<QString> text = path.isEmpty() ? std::nullopt : readGbkFile(path);
    if (!text)
        return values;
    ListInput input(*text);
    for (int i = 1; i <= kPiecesPerVolume; ++i) {
        if (input.atEnd())
            break;
        // A value that is not a 16-bit number counts as waiting; the reader stays in step.
        const std::optional<qint64> v = input.nextNumber();
        if (v && *v >= INT16_MIN && *v <= INT16_MAX)
            values[i] = static_cast<int>(*v);
    }
    return values;
}

WriteResult writeStatusFile(const QString& path, const StatusValues& values)
{
    QString text;
    for (int i = 1; i <= kPiecesPerVolume; ++i)
        text += printNumberLine(values[i]);
    return writeGbkFile(path, text);
}

WriteResult markPiece(const QString& path, int piece, int code)
{
    if (piece < 1 || piece > kPiecesPerVolume)
        return WriteError{WriteError::Kind::Other, QStringLiteral("no piece to mark")};
    StatusValues values = readStatusFile(path);
    values[piece] = code;
    return writeStatusFile(path, values);
}

bool PieceNavigation::stepBack()
{
    if (!canStepBack())
        return false;
    --PiecePos;
    CurrentPiece = PieceList[PiecePos];
    return true;
}

bool PieceNavigation::stepForward()
{
    if (!canStepForward())
        return false;
    ++PiecePos;
    CurrentPiece = PieceList[PiecePos];
    return true;
}

PieceSet allPieces()
{
    PieceSet all{};
    all.fill(true);
    all[0] = false;
    return all;
}

PieceSet piecesWithGroup(const QList<int>& shape, GroupCode group)
{
    PieceSet pieces{};
    for (qsizetype i = 0; i < shape.size() && i < kPiecesPerVolume; ++i)
        pieces[size_t(i + 1)] = group.fitsLines(shape.at(i));
    return pieces;
}

void BuildPieceList(PieceNavigation& navigation, const StatusValues& values, int filter,
                    const PieceSet& pieces)
{
    int n = 0;
    for (int i = 1; i <= kPiecesPerVolume; ++i) {
        const int v = values[i];
        navigation.PieceStatus[i] = v;
        if (pieces[size_t(i)] && (filter >= kFilterAll || v == filter))
            navigation.PieceList[n++] = i;
    }
    for (int j = n; j <= kPiecesPerVolume; ++j)
        navigation.PieceList[j] = 0;
    navigation.PieceCount = n;
    navigation.PiecePos = 0;
    navigation.CurrentPiece = n > 0 ? navigation.PieceList[0] : 0;
}

StatusBoard statusBoard(const StatusValues& values, const PieceSet& pieces, int pieceCount)
{
    StatusBoard board;
    board.pieceCount = std::clamp(pieceCount, 0, kPiecesPerVolume);
    for (int i = 0; i < kPiecesPerVolume; ++i) {
        board.inGroup[size_t(i)] = pieces[size_t(i + 1)] && i < board.pieceCount;
        if (!board.inGroup[size_t(i)])
            continue;
        const int v = values[i + 1];
        switch (v) {
        case kStatusKnown:
            ++board.known;
            break;
        case kStatusLearning:
            ++board.learning;
            break;
        case kStatusWaiting:
            ++board.waiting;
            break;
        default:
            continue;
        }
        board.tiles[i] = v;
    }
    return board;
}

std::optional<QColor> statusColour(int code)
{
    switch (code) {
    case kStatusKnown:
        return colors::green;
    case kStatusLearning:
        return colors::blue;
    case kStatusWaiting:
        return colors::red;
    default:
        return std::nullopt;
    }
}

} // namespace yd
