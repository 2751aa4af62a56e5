// The piece loader on an arbitrary volume file: any record number, any bytes.
#include "core/reader/volume_text.h"
#include "fuzz_support.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int n = int(data[0] % 48) - 1; // -1..46: before, inside and past the volume
    const QString path = yd::fuzz::appFolder() + QStringLiteral("/txt/volume.txt");
    yd::fuzz::writeFile(path, data + 1, size - 1);
    const yd::PieceText piece = yd::readPiece(path, n);
    if (piece.outcome == yd::PieceText::Outcome::Loaded) {
        if (piece.fields.size() != yd::kFieldsPerPiece)
            std::abort();
        (void)yd::longLineFontSize(*yd::GroupCode::fromNumber(6), piece.fields.at(12));
    }
    return 0;
}
