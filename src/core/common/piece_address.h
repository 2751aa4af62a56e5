#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <compare>
#include <optional>

namespace yd {

// The numbers that say which verse is meant: the book, the volume, the line group, the piece.
// The state file, the status files and every path hold them as texts; they are read into these
// values where the text comes in and written back from them, nowhere else.

// The books on the shelf, in the order the shelf shows them. The primer is the project's own
// and keeps the places it always had; every other book has a folder of its own.
enum class Book : quint8
{
    Primer,     // 韵对晨读
    Shenglv,    // 声律启蒙
    Sanzijing,  // 三字经
    Dizigui,    // 弟子规
    Qianziwen,  // 千字文
    Qianjiashi, // 千家诗
    Tangshi,    // 唐诗三百首
    Mine,       // 我的课文: the teacher's own texts
};

inline constexpr std::array kBooks{Book::Primer,  Book::Shenglv,   Book::Sanzijing,
                                   Book::Dizigui, Book::Qianziwen, Book::Qianjiashi,
                                   Book::Tangshi, Book::Mine};

// "韵对晨读", "声律启蒙"...
QString bookTitle(Book book);
// The book's folder and its name in files: ASCII, "shenglv", "sanzijing"...; "primer" for the
// primer, whose files have no folder of their own.
QString bookKey(Book book);
std::optional<Book> bookFromKey(QStringView key);

// One volume of one book: 上卷 or 下卷 of the primer, 五言绝句 of 千家诗...
class Volume
{
public:
    // A book other than the primer holds at most this many volumes; the primer has two.
    static constexpr int kMaxNumber = 99;

    // Nothing for a number the book cannot have.
    static std::optional<Volume> of(Book book, qint64 number);
    static int maxNumber(Book book) { return book == Book::Primer ? 2 : kMaxNumber; }

    // The primer's 上卷 until told otherwise.
    constexpr Volume() = default;

    // The primer's two volumes.
    static const Volume Upper;
    static const Volume Lower;

    constexpr Book book() const { return m_book; }
    constexpr int number() const { return m_number; }
    bool isPrimer() const { return m_book == Book::Primer; }
    // The number as the paths and the state file spell it: "1", "2"...
    QString numberText() const { return QString::number(m_number); }

    friend constexpr bool operator==(Volume, Volume) = default;
    friend constexpr auto operator<=>(Volume, Volume) = default;

private:
    constexpr Volume(Book book, int number) : m_book(book), m_number(number) {}

    Book m_book = Book::Primer;
    int m_number = 1;
};

inline constexpr Volume Volume::Upper{Book::Primer, 1};
inline constexpr Volume Volume::Lower{Book::Primer, 2};

inline constexpr Volume kPrimerVolumes[] = {Volume::Upper, Volume::Lower};

// The primer's volume from the state file's text: "1" or "2", blanks around the digits
// allowed; nothing for any other text.
std::optional<Volume> primerVolumeFromText(QStringView text);
std::optional<Volume> primerVolumeFromNumber(qint64 number);

// How files and archives outside the state file name a volume: the bare number for the
// primer's ("1", as they always have), "<book key>:<number>" for every other book's
// ("shenglv:2"). The reverse refuses anything else.
QString volumeTag(Volume volume);
std::optional<Volume> volumeFromTag(QStringView tag);

// A line group's code 1..10: 1..6 show and play one pair of lines each, 7..10 several.
class GroupCode
{
public:
    static constexpr int kFirst = 1;
    static constexpr int kLast = 10;

    static std::optional<GroupCode> fromNumber(qint64 number);
    // "1".."10" written exactly so, as the home window's group buttons send them.
    static std::optional<GroupCode> fromText(QStringView text);
    static GroupCode fullText() { return GroupCode(kLast); }

    int number() const { return m_number; }
    QString text() const { return QString::number(m_number); }
    // All ten in code order.
    static const std::array<GroupCode, kLast>& all();

    // The pair 1..6 a single-pair group names; nothing for a composite group.
    std::optional<int> pair() const;
    // The highest verse line the group shows (2 for group 1, 4 for group 7): a piece of fewer
    // lines lacks the group. The full text (10) shows whatever lines a piece has.
    int lastLine() const;
    bool fitsLines(int lineCount) const;

    friend bool operator==(GroupCode, GroupCode) = default;

private:
    explicit GroupCode(int number) : m_number(number) {}
    int m_number = kFirst;
};

// A piece's verse lines come in pairs, two to twelve of them.
inline constexpr int kMaxVerseLines = 12;
inline constexpr int kMaxPairs = kMaxVerseLines / 2;
bool isPieceShape(int lineCount);

// A piece's number as the volume file and the reader hold it: a whole number from 1, blanks
// around the digits allowed. Whether the volume has that many pieces is the volume's to say.
std::optional<int> pieceFromText(QStringView text);

// One piece of a volume as the reader opens it: which volume, which piece, in which line group.
struct PieceAddress
{
    Volume volume = Volume::Upper;
    int piece = 1;
    GroupCode group = *GroupCode::fromNumber(GroupCode::kFirst);

    friend bool operator==(const PieceAddress&, const PieceAddress&) = default;
};

} // namespace yd
