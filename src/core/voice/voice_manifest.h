#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHashFunctions>
#include <QMap>
#include <QString>
#include <QStringList>

#include "core/common/piece_address.h"

#include <compare>
#include <optional>

// What is known of each teacher's voice of a volume: where it came from, who read it, when,
// and for which text. The same record goes into a voice pack, with the checksums of its files.
namespace yd::voice {

inline constexpr int kPairs = 6;
inline constexpr int kPieces = 45;

struct PairId
{
    int pair = 0;  // 1..6: lines 2·pair−1 and 2·pair
    int piece = 0; // 1..45
    auto operator<=>(const PairId&) const = default;
    bool isValid() const { return pair >= 1 && pair <= kPairs && piece >= 1 && piece <= kPieces; }
};

inline size_t qHash(const PairId& id, size_t seed = 0) noexcept
{
    return ::qHash(id.pair * 100 + id.piece, seed);
}

enum class Origin
{
    Studio, // recorded on this computer
    Pack,   // brought by a voice pack
};

struct PairRecord
{
    Origin origin = Origin::Studio;
    QString reader; // the reader's name; may be empty
    QDateTime recorded;
    QByteArray textHash; // pieceTextHash of the piece it was read from
    QByteArray mp3Sha256;
    QByteArray flacSha256; // empty when there is no take beside it
};

struct VoiceManifest
{
    // The book and volume the voices read; "volume" in the file, with "book" beside it for any
    // book but the primer (a manifest without one is the primer's, as every older one is).
    Volume volume;
    QString reader; // of a pack: the name its pairs share, if they share one
    QDateTime made; // of a pack: when it was made
    QMap<PairId, PairRecord> pairs;

    QByteArray toJson() const;
    // Nothing, and why, for what is not such a manifest. A pair with a value out of range
    // makes the whole manifest refused: a pack that lies about one pair is not trusted.
    static std::optional<VoiceManifest> fromJson(const QByteArray& json, QString* why = nullptr);
};

// The text a reading belongs to: the piece's twelve verse lines (fields 2..13 of its record), so
// that a school's own wording of any line tells its voice apart.
QByteArray pieceTextHash(const QStringList& pieceFields);

QByteArray sha256Hex(const QByteArray& bytes);

} // namespace yd::voice
