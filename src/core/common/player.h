#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace yd {

// A child as the program knows it: the name shown and written in the roster, and the key its
// recordings are filed under. Made once where a name comes in (the roster, the state, a list
// entry, an archive) and passed whole from there, so nothing further down trims or pads a name.
//
// 1号选手 and 2号选手 keep the numbers 1 and 2 their recordings have always been filed under.
// Any other name is keyed by a readable part of the name and a hash of the exact name (see
// playerStorageKey), so two names never share a folder and no name can make an unsafe one.
class Player
{
public:
    // No one chosen.
    Player() = default;

    // A name as it comes from a file or a list: blanks around it are not part of the name.
    // Nothing for a name that is empty once trimmed.
    static std::optional<Player> fromText(QStringView text);
    // 1号选手 (1) or 2号选手 (2).
    static Player numbered(int number);

    bool isNull() const { return m_name.isEmpty(); }
    const QString& name() const { return m_name; }
    // The recordings' folder name under wav/<volume>/: "1", "2", or the key of any other name.
    const QString& storageKey() const { return m_key; }
    // 1 or 2 for the two numbered players; nothing for any other name.
    std::optional<int> number() const;

    friend bool operator==(const Player& a, const Player& b) { return a.m_name == b.m_name; }

private:
    explicit Player(QString name);

    QString m_name;
    QString m_key;
};

// "1号选手" and "2号选手".
QString numberedPlayerName(int number);

// The folder key of a name (already trimmed): "1" and "2" for the numbered players; for any
// other, up to 16 of its letters and digits (anything else as '_') joined by '-' to the first
// 12 hex digits of the SHA-256 of its UTF-8 bytes, e.g. "小明-0b6f3c4e8d21". The readable part
// lets a teacher find a child's folder; the hash tells apart names that read the same once
// sanitized or that differ only in case (a Windows folder ignores case). The key never ends in a
// dot or blank, never holds a separator and never is a device name on Windows.
QString playerStorageKey(const QString& name);

// Whether a folder name has the form of another name's key (a readable part, '-', 12 lowercase
// hex digits), as an archive entry must to be taken for a recording.
bool isPlayerStorageKey(QStringView part);

} // namespace yd
