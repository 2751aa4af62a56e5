// The status reader on an arbitrary status file, then the piece list and board built from it.
#include "core/reader/reading_status.h"
#include "fuzz_support.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int filter = data[0] % 5;
    const QString path = yd::fuzz::appFolder() + QStringLiteral("/txt/status.txt");
    yd::fuzz::writeFile(path, data + 1, size - 1);
    const yd::StatusValues values = yd::readStatusFile(path);
    yd::PieceNavigation navigation;
    yd::BuildPieceList(navigation, values, filter);
    // Every piece the child can step to matches the chosen list.
    do {
        const int piece = navigation.CurrentPiece;
        if (piece < 0 || piece > yd::kPiecesPerVolume)
            std::abort();
        if (piece != 0 && filter < yd::kFilterAll && values[piece] != filter)
            std::abort();
    } while (navigation.stepForward());
    const yd::StatusBoard board = yd::statusBoard(values);
    if (board.known + board.learning + board.waiting > yd::kPiecesPerVolume)
        std::abort();
    for (int piece = 1; piece <= yd::kPiecesPerVolume; ++piece)
        (void)yd::statusColour(values[piece]);
    return 0;
}
