#include "common/piece_address.h"

#include "common/numbers.h"

namespace yd {

std::optional<Volume> volumeFromNumber(qint64 number)
{
    if (number == 1)
        return Volume::Upper;
    if (number == 2)
        return Volume::Lower;
    return std::nullopt;
}

std::optional<Volume> volumeFromText(QStringView text)
{
    const std::optional<qint64> number = parseWholeNumber(text);
    return number ? volumeFromNumber(*number) : std::nullopt;
}

QString volumeText(Volume volume)
{
    return QString::number(volumeNumber(volume));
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

std::optional<int> pieceFromText(QStringView text)
{
    const std::optional<qint64> number = parseWholeNumber(text);
    // Four digits is far beyond any volume; the bound keeps the number an int.
    if (!number || *number < 1 || *number > 9999)
        return std::nullopt;
    return static_cast<int>(*number);
}

} // namespace yd
