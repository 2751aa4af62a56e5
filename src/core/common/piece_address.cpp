#include "core/common/piece_address.h"

#include "core/common/numbers.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace yd {

namespace {

struct BookNames
{
    Book book;
    QStringView key;
    QStringView title;
};

constexpr BookNames kBookNames[] = {
    {Book::Primer, u"primer", u"韵对晨读"},     {Book::Shenglv, u"shenglv", u"声律启蒙"},
    {Book::Sanzijing, u"sanzijing", u"三字经"}, {Book::Dizigui, u"dizigui", u"弟子规"},
    {Book::Qianziwen, u"qianziwen", u"千字文"}, {Book::Qianjiashi, u"qianjiashi", u"千家诗"},
    {Book::Tangshi, u"tangshi", u"唐诗三百首"}, {Book::Mine, u"mine", u"我的课文"},
};

const BookNames& namesOf(Book book)
{
    for (const BookNames& names : kBookNames) {
        if (names.book == book)
            return names;
    }
    return kBookNames[0];
}

} // namespace

QString bookTitle(Book book)
{
    return namesOf(book).title.toString();
}

QString bookKey(Book book)
{
    return namesOf(book).key.toString();
}

std::optional<Book> bookFromKey(QStringView key)
{
    for (const BookNames& names : kBookNames) {
        if (names.key == key)
            return names.book;
    }
    return std::nullopt;
}

std::optional<Volume> Volume::of(Book book, qint64 number)
{
    if (number < 1 || number > maxNumber(book))
        return std::nullopt;
    return Volume(book, static_cast<int>(number));
}

std::optional<Volume> primerVolumeFromNumber(qint64 number)
{
    return Volume::of(Book::Primer, number);
}

std::optional<Volume> primerVolumeFromText(QStringView text)
{
    const std::optional<qint64> number = parseWholeNumber(text);
    return number ? primerVolumeFromNumber(*number) : std::nullopt;
}

QString volumeTag(Volume volume)
{
    if (volume.isPrimer())
        return volume.numberText();
    return bookKey(volume.book()) + u':' + volume.numberText();
}

std::optional<Volume> volumeFromTag(QStringView tag)
{
    const qsizetype colon = tag.indexOf(u':');
    Book book = Book::Primer;
    QStringView number = tag;
    if (colon >= 0) {
        const std::optional<Book> named = bookFromKey(tag.first(colon));
        // The primer is never written with its key, so such a tag is not one of ours.
        if (!named || *named == Book::Primer)
            return std::nullopt;
        book = *named;
        number = tag.sliced(colon + 1);
    }
    // Digits only: the tag is a name in files, where blanks or signs would make two spellings
    // of one volume.
    if (number.isEmpty() || number.size() > 2 ||
        !std::all_of(number.begin(), number.end(),
                     [](QChar c) { return c >= u'0' && c <= u'9'; }) ||
        number.startsWith(u'0'))
        return std::nullopt;
    return Volume::of(book, number.toInt());
}

std::optional<GroupCode> GroupCode::fromNumber(qint64 number)
{
    if (number < kFirst || number > kLast)
        return std::nullopt;
    return GroupCode(static_cast<int>(number));
}

std::optional<GroupCode> GroupCode::fromText(QStringView text)
{
    for (const GroupCode code : all()) {
        if (text == code.text())
            return code;
    }
    return std::nullopt;
}

const std::array<GroupCode, GroupCode::kLast>& GroupCode::all()
{
    static const std::array<GroupCode, kLast> codes = [] {
        std::array<GroupCode, kLast> made{GroupCode(1), GroupCode(2), GroupCode(3), GroupCode(4),
                                          GroupCode(5), GroupCode(6), GroupCode(7), GroupCode(8),
                                          GroupCode(9), GroupCode(10)};
        return made;
    }();
    return codes;
}

std::optional<int> GroupCode::pair() const
{
    if (m_number > 6)
        return std::nullopt;
    return m_number;
}

int GroupCode::lastLine() const
{
    if (m_number <= 6)
        return 2 * m_number;
    if (m_number <= 9)
        return 4 * (m_number - 6);
    return 2;
}

bool GroupCode::fitsLines(int lineCount) const
{
    return isPieceShape(lineCount) && lineCount >= lastLine();
}

bool isPieceShape(int lineCount)
{
    return lineCount >= 2 && lineCount <= kMaxVerseLines && lineCount % 2 == 0;
}

std::optional<int> pieceFromText(QStringView text)
{
    const std::optional<qint64> number = parseWholeNumber(text);
    // Four digits is far beyond any volume; the bound keeps the number an int.
    if (!number || *number < 1 || *number > 9999)
        return std::nullopt;
    return static_cast<int>(*number);
}

} // namespace yd
