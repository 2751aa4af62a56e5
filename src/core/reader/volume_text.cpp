#include "core/reader/volume_text.h"

#include "core/common/list_input.h"
#include "core/common/text_file.h"

namespace yd {

namespace {

bool isNumberField(const ListField& field)
{
    if (field.quoted || field.text.isEmpty() || field.text.size() > 3)
        return false;
    for (const QChar c : field.text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// Reads numbered records one after another: each starts at a bare number and takes the fields
// up to the next one.
class NumberedRecords
{
public:
    explicit NumberedRecords(const QString& text) : m_input(text) { m_next = m_input.nextField(); }

    // The next record padded to kFieldsPerPiece, or nothing at the end of the text or at a
    // record that is not a piece (text before its number, an odd or too large line count).
    std::optional<QStringList> next(int* lineCount)
    {
        if (!m_next || !isNumberField(*m_next))
            return std::nullopt;
        QStringList fields{m_next->text};
        for (m_next = m_input.nextField(); m_next && !isNumberField(*m_next);
             m_next = m_input.nextField()) {
            fields.append(m_next->text);
            if (fields.size() > kFieldsPerPiece)
                return std::nullopt;
        }
        const int lines = static_cast<int>(fields.size()) - 2;
        if (!isPieceShape(lines))
            return std::nullopt;
        for (int i = 2; i < 2 + lines; ++i) {
            if (fields.at(i).isEmpty())
                return std::nullopt;
        }
        while (fields.size() < kFieldsPerPiece)
            fields.append(QString());
        *lineCount = lines;
        return fields;
    }

private:
    ListInput m_input;
    std::optional<ListField> m_next;
};

} // namespace

RecordForm recordFormOf(Volume volume)
{
    return volume.isPrimer() ? RecordForm::Fixed : RecordForm::Numbered;
}

PieceText readPiece(const QString& volumeFile, int n, RecordForm form)
{
    PieceText result;
    if (n <= 0)
        return result;
    const std::optional<QString> text = readGbkFile(volumeFile);
    if (!text) {
        result.outcome = PieceText::Outcome::Unreadable;
        return result;
    }
    if (form == RecordForm::Numbered) {
        NumberedRecords records(*text);
        for (int k = 1; k <= n; ++k) {
            std::optional<QStringList> fields = records.next(&result.lineCount);
            if (!fields) {
                result.outcome = PieceText::Outcome::Unreadable;
                result.lineCount = 0;
                return result;
            }
            result.fields = std::move(*fields);
        }
        result.outcome = PieceText::Outcome::Loaded;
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
    result.lineCount = kMaxVerseLines;
    return result;
}

PieceText readPiece(const AppFolder& folder, Volume volume, int n)
{
    return readPiece(folder.volumeFile(volume), n, recordFormOf(volume));
}

std::optional<QList<QStringList>> readAllPieces(const QString& volumeFile, RecordForm form)
{
    const std::optional<QString> text = readGbkFile(volumeFile);
    if (!text)
        return std::nullopt;
    QList<QStringList> pieces;
    if (form == RecordForm::Numbered) {
        NumberedRecords records(*text);
        int lines = 0;
        while (pieces.size() < kPiecesPerVolume) {
            std::optional<QStringList> fields = records.next(&lines);
            if (!fields)
                break;
            pieces.append(std::move(*fields));
        }
        return pieces;
    }
    ListInput input(*text);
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

std::optional<QList<QStringList>> readAllPieces(const AppFolder& folder, Volume volume)
{
    return readAllPieces(folder.volumeFile(volume), recordFormOf(volume));
}

int verseLineCount(const QStringList& fields)
{
    int lines = 0;
    while (lines < kMaxVerseLines && 2 + lines < fields.size() && !fields.at(2 + lines).isEmpty())
        ++lines;
    return lines;
}

QList<int> volumeShape(const AppFolder& folder, Volume volume)
{
    // The primer has its 45 pieces of twelve lines whatever its file holds: its loader reads
    // fixed records and says itself when one is missing.
    if (volume.isPrimer())
        return QList<int>(kPiecesPerVolume, kMaxVerseLines);
    QList<int> shape;
    const std::optional<QList<QStringList>> pieces = readAllPieces(folder, volume);
    if (!pieces)
        return shape;
    for (const QStringList& fields : *pieces)
        shape.append(volume.isPrimer() ? kMaxVerseLines : verseLineCount(fields));
    return shape;
}

std::optional<int> longLineFontSize(GroupCode group, const QString& line11)
{
    if (group.number() != 6 && group.number() != 9)
        return std::nullopt;
    // Characters, not UTF-16 units, so a character outside the basic plane still counts one.
    return line11.toUcs4().size() > 13 ? 80 : 90;
}

} // namespace yd
