#pragma once

#include "core/progress/journal.h"

#include <QDate>
#include <QString>

#include <array>
#include <vector>

namespace yd::test {

class SandboxFolder;

// Three weeks of a child's evenings in volume 1, the last seven of them in a row, ending the day
// before `today`: each evening a practice take and a recording of a new piece of 一/二字对,
// marked as learning, and the piece of the evening before marked known; every other evening the
// same in 二字对; one piece of 全文 known on the first evening. The journal, the status files
// that agree with its end and the take files are written for player `name` (number `userNo`).
struct GrowthFixture
{
    static constexpr int kDays = 21;
    static constexpr int kStreak = 7;

    GrowthFixture(const SandboxFolder& folder, const QString& name, const QString& userNo,
                  QDate today);

    std::vector<JournalEntry> entries;
    // Pieces known at the end, per line group (1..10).
    std::array<std::vector<int>, 11> known;
    // The take files, relative and backslash-separated as the journal names them.
    std::vector<QString> takeFiles;
};

} // namespace yd::test
