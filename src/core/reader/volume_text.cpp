#include "reader/volume_text.h"

#include "common/list_input.h"
#include "common/text_file.h"

namespace yd {

PieceText readPiece(const QString& volumeFile, int n)
{
    PieceText result;
    if (n <= 0)
        return result;
    const std::optional<QString> text = readGbkFile(volumeFile);
    if (!text) {
        result.outcome = PieceText::Outcome::Unreadable;
        return result;
    }
    ListInput input(*text);
    QStringList fields;
    for (int k = 1; k <= n; ++k) {
        fields.clear();
        for (int i = 0; i < kFieldsPerPiece; ++i) {
            const std::optional<ListField> field = input.nextField();
            if (!field) {
                result.outcome = PieceText::Outcome::Unreadable;
                return result;
            }
            fields.append(field->text);
        }
    }
    result.outcome = PieceText::Outcome::Loaded;
    result.fields = fields;
    return result;
}

std::optional<QList<QStringList>> readAllPieces(const QString& volumeFile)
{
    const std::optional<QString> text = readGbkFile(volumeFile);
    if (!text)
        return std::nullopt;
    ListInput input(*text);
    QList<QStringList> pieces;
    while (pieces.size() < kPiecesPerVolume) {
        QStringList fields;
        for (int i = 0; i < kFieldsPerPiece; ++i) {
            const std::optional<ListField> field = input.nextField();
            if (!field)
                return pieces;
            fields.append(field->text);
        }
        pieces.append(fields);
    }
    return pieces;
}

std::optional<int> longLineFontSize(GroupCode group, const QString& line11)
{
    if (group.number() != 6 && group.number() != 9)
        return std::nullopt;
    // Characters, not UTF-16 units, so a character outside the basic plane still counts one.
    return line11.toUcs4().size() > 13 ? 80 : 90;
}

} // namespace yd
