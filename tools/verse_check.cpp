#include "verse_check.h"

#include "core/common/codec.h"
#include "core/common/records.h"
#include "core/common/text_file.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

namespace yd::data {

namespace {

constexpr int kPieces = 45;
constexpr int kFields = 14;

// Full-width marks a verse line may close with.
const QString kClosingMarks = QStringLiteral("，；。！？：、");

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QString stripBlanks(const QString& line)
{
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end && isBlank(line.at(start)))
        ++start;
    while (end > start && isBlank(line.at(end - 1)))
        --end;
    return line.mid(start, end - start);
}

qsizetype characterCount(const QString& text)
{
    return text.toUcs4().size();
}

// A line that opens a record: the piece number, nothing else.
bool isNumberLine(const QString& line)
{
    const QString text = stripBlanks(line);
    if (text.isEmpty() || text.size() > 3)
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

QString placeName(int field)
{
    if (field == 0)
        return QStringLiteral("number");
    if (field == 1)
        return QStringLiteral("heading");
    return QStringLiteral("line %1").arg(field - 1);
}

struct Record
{
    int firstLine = 0; // 1-based line of the file holding the number
    QStringList lines;
};

class Checker
{
public:
    explicit Checker(QString volume) : m_volume(std::move(volume)) {}

    void problemAt(int piece, int field, int fileLine, const QString& what)
    {
        // One substitution pass: a file name or a line may itself hold "%1".
        m_problems.append(QStringLiteral("%1, piece %2, %3 (file line %4): %5")
                              .arg(m_volume, QString::number(piece), placeName(field),
                                   QString::number(fileLine), what));
    }

    void problem(const QString& what) { m_problems.append(m_volume + u": " + what); }

    // Whatever the program's reader would misread, whatever the line's place.
    bool checkReadable(int piece, int field, int fileLine, const QString& line)
    {
        const QString text = stripBlanks(line);
        if (text.isEmpty()) {
            problemAt(piece, field, fileLine, QStringLiteral("empty line"));
            return false;
        }
        bool sound = true;
        if (text.size() != line.size()) {
            problemAt(piece, field, fileLine,
                      QStringLiteral("blank at the start or end of the line (the program drops "
                                     "it)"));
            sound = false;
        }
        if (text.startsWith(u'"')) {
            problemAt(piece, field, fileLine,
                      QStringLiteral("begins with a double quote, which the program reads as a "
                                     "quoted field"));
            sound = false;
        }
        if (text.contains(u',')) {
            problemAt(piece, field, fileLine,
                      QStringLiteral("ASCII comma splits the line into two fields and shifts "
                                     "every later one; use the full-width ，"));
            sound = false;
        }
        if (!encodeGbk(text)) {
            for (const char32_t c : text.toUcs4()) {
                const QString one = QString::fromUcs4(&c, 1);
                if (encodeGbk(one))
                    continue;
                if (c == 0xFFFD)
                    problemAt(piece, field, fileLine,
                              QStringLiteral("bytes that are neither UTF-8 nor GBK"));
                else
                    problemAt(
                        piece, field, fileLine,
                        QStringLiteral("character \"%1\" (U+%2) cannot be written in GBK")
                            .arg(one,
                                 QString::number(uint(c), 16).toUpper().rightJustified(4, u'0')));
            }
            sound = false;
        }
        return sound;
    }

    void checkNumber(int piece, const Record& record)
    {
        const QString& line = record.lines.at(0);
        checkReadable(piece, 0, record.firstLine, line);
        const QString text = stripBlanks(line);
        if (text != QString::number(piece))
            problemAt(piece, 0, record.firstLine,
                      QStringLiteral("number is \"%1\", expected \"%2\"").arg(text).arg(piece));
    }

    void checkHeading(int piece, int fileLine, const QString& line)
    {
        static const QRegularExpression form(
            QStringLiteral("^[一二三四五六七八九十百]+ (.) 其[一二三四五六七八九十百]+$"));
        const QRegularExpressionMatch match = form.match(stripBlanks(line));
        bool ok = match.hasMatch();
        if (ok) {
            const QList<uint> rhyme = match.captured(1).toUcs4();
            ok = rhyme.size() == 1 && rhyme.at(0) > 0x7F &&
                 QChar::category(rhyme.at(0)) == QChar::Letter_Other;
        }
        if (!ok)
            problemAt(piece, 1, fileLine,
                      QStringLiteral("heading \"%1\" is not a numeral, a space, the rhyme "
                                     "character, a space and 其 with a numeral (like \"一 东 "
                                     "其一\")")
                          .arg(stripBlanks(line)));
    }

    void checkVerse(int piece, const Record& record)
    {
        const bool complete = record.lines.size() == kFields;
        const qsizetype line11 = complete ? characterCount(stripBlanks(record.lines.at(12))) : 0;
        for (int field = 2; field < record.lines.size(); ++field) {
            const int fileLine = record.firstLine + field;
            const QString text = stripBlanks(record.lines.at(field));
            if (text.isEmpty())
                continue; // already reported as empty
            if (!kClosingMarks.contains(text.back()))
                problemAt(piece, field, fileLine,
                          QStringLiteral("does not end in a full-width punctuation mark (%1)")
                              .arg(kClosingMarks));
            if (!complete || field >= kFields)
                continue;
            const int verseLine = field - 1;
            const qsizetype length = characterCount(text);
            if (verseLine == 11) {
                if (length != kLineLengths[10] && length != kShortLastPairLength)
                    problemAt(piece, field, fileLine,
                              QStringLiteral("%1 characters, expected %2 (or %3 with line 12 "
                                             "also %3)")
                                  .arg(length)
                                  .arg(kLineLengths[10])
                                  .arg(kShortLastPairLength));
            } else if (verseLine == 12) {
                const qsizetype expected =
                    line11 == kShortLastPairLength ? kShortLastPairLength : kLineLengths[11];
                if (length != expected)
                    problemAt(piece, field, fileLine,
                              QStringLiteral("%1 characters, expected %2 like line 11")
                                  .arg(length)
                                  .arg(expected));
            } else if (length != kLineLengths[verseLine - 1]) {
                problemAt(piece, field, fileLine,
                          QStringLiteral("%1 characters, expected %2")
                              .arg(length)
                              .arg(kLineLengths[verseLine - 1]));
            }
        }
    }

    void checkRecord(int piece, const Record& record)
    {
        checkNumber(piece, record);
        if (record.lines.size() != kFields) {
            problemAt(piece, 0, record.firstLine,
                      QStringLiteral("the piece has %1 lines up to file line %2, expected %3 "
                                     "(number, heading, twelve verse lines)")
                          .arg(record.lines.size())
                          .arg(record.firstLine + record.lines.size() - 1)
                          .arg(kFields));
        }
        for (int field = 1; field < record.lines.size(); ++field)
            checkReadable(piece, field, record.firstLine + field, record.lines.at(field));
        if (record.lines.size() > 1)
            checkHeading(piece, record.firstLine + 1, record.lines.at(1));
        checkVerse(piece, record);
    }

    QStringList takeProblems() { return std::move(m_problems); }

private:
    QString m_volume;
    QStringList m_problems;
};

} // namespace

QString volumeName(int book)
{
    return book == 1 ? QStringLiteral("上卷") : QStringLiteral("下卷");
}

VolumeCheck checkVolumeText(const QString& text, const QString& volume)
{
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineEnd);
    // The reader stops after the last field; blank lines at the very end are harmless.
    while (!lines.isEmpty() && stripBlanks(lines.last()).isEmpty())
        lines.removeLast();

    Checker checker(volume);
    QList<Record> records;
    bool strayReported = false;
    for (int i = 0; i < lines.size(); ++i) {
        if (isNumberLine(lines.at(i))) {
            records.append(Record{i + 1, {lines.at(i)}});
        } else if (!records.isEmpty()) {
            records.last().lines.append(lines.at(i));
        } else if (!strayReported) {
            checker.problemAt(
                1, 0, i + 1,
                QStringLiteral("text before the first piece number: \"%1\"").arg(lines.at(i)));
            strayReported = true;
        }
    }
    if (records.size() != kPieces)
        checker.problem(QStringLiteral("%1 pieces, expected %2").arg(records.size()).arg(kPieces));
    for (int i = 0; i < records.size(); ++i)
        checker.checkRecord(i + 1, records.at(i));

    VolumeCheck result;
    result.problems = checker.takeProblems();
    if (result.problems.isEmpty()) {
        for (const Record& record : records)
            result.pieces.append(record.lines);
    }
    return result;
}

std::optional<QString> readSourceFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("%1: cannot be read (%2)").arg(path, file.errorString());
        return std::nullopt;
    }
    const QByteArray bytes = file.read(kMaxDataFileBytes + 1);
    if (bytes.size() > kMaxDataFileBytes) {
        if (error)
            *error = QStringLiteral("%1: larger than %2 bytes, far more than a volume holds")
                         .arg(path)
                         .arg(kMaxDataFileBytes);
        return std::nullopt;
    }
    return decodeText(bytes);
}

QString volumeFileText(const VolumeText& pieces)
{
    QString text;
    for (const QStringList& piece : pieces) {
        for (const QString& field : piece)
            text += plainLine(field);
    }
    return text;
}

} // namespace yd::data
