#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace yd {

// The numbers that say which verse is meant: the volume, the line group, the piece. The state
// file, the status files and every path hold them as number texts; they are read into these
// values where the text comes in and written back from them, nowhere else.

// 上卷 and 下卷.
enum class Volume
{
    Upper = 1,
    Lower = 2,
};

inline constexpr Volume kVolumes[] = {Volume::Upper, Volume::Lower};

// "1" or "2", blanks around the digits allowed; nothing for any other text.
std::optional<Volume> volumeFromText(QStringView text);
std::optional<Volume> volumeFromNumber(qint64 number);
inline int volumeNumber(Volume volume)
{
    return static_cast<int>(volume);
}
// The volume as the state file and the paths spell it: "1" or "2".
QString volumeText(Volume volume);

// A line group's code 1..10: 1..6 show and play one pair of lines each, 7..10 several.
class GroupCode
{
public:
    static constexpr int kFirst = 1;
    static constexpr int kLast = 10;

    static std::optional<GroupCode> fromNumber(qint64 number);
    // "1".."10" written exactly so, as the home window's group buttons send them.
    static std::optional<GroupCode> fromText(QStringView text);

    int number() const { return m_number; }
    QString text() const { return QString::number(m_number); }
    // All ten in code order.
    static const std::array<GroupCode, kLast>& all();

    // The pair 1..6 a single-pair group names; nothing for a composite group.
    std::optional<int> pair() const;

    friend bool operator==(GroupCode, GroupCode) = default;

private:
    explicit GroupCode(int number) : m_number(number) {}
    int m_number = kFirst;
};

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
