// The journal reader on arbitrary bytes, then everything the growth page computes from it.
#include "core/progress/growth.h"
#include "fuzz_support.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const yd::JournalTime now = yd::journalTime(QDate(2025, 3, 19), 12 * 3600);
    const yd::Journal journal =
        yd::parseJournal(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)), now);
    for (size_t i = 0; i < journal.entries.size(); ++i) {
        const yd::JournalEntry& e = journal.entries[i];
        // Only whole, valid lines of the past are read, in time order, and each reads back as
        // itself.
        if (!yd::isValidJournalEntry(e) || e.time > now ||
            (i > 0 && journal.entries[i - 1].time > e.time))
            std::abort();
        const QByteArray line = yd::journalLine(e);
        if (yd::parseJournalLine(QByteArrayView(line).chopped(2)) != e)
            std::abort();
    }
    const QDate today = yd::journalDay(now);
    for (int volume = 1; volume <= 2; ++volume) {
        const yd::KnownSeries series = yd::knownSeries(journal, volume, {}, today);
        if (series.maxKnown() > yd::kPiecesPerVolume)
            std::abort();
        if (yd::reviewToday(journal, volume, {}, today).size() > size_t(yd::kReviewListSize))
            std::abort();
        (void)yd::firstAndLatestTakes(journal, volume, [](const QString&) { return true; });
    }
    const yd::PracticeCalendar calendar = yd::practiceCalendar(journal, today);
    if (calendar.streak > calendar.practiceDays || calendar.windowDays > calendar.practiceDays)
        std::abort();
    for (const int minutes : calendar.minutes) {
        if (minutes < 0 || minutes > 24 * 60 + 1)
            std::abort();
    }
    return 0;
}
