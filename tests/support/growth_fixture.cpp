#include "support/growth_fixture.h"

#include "core/reader/reading_status.h"
#include "support/sandbox_folder.h"

#include <QDateTime>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace yd::test {

namespace {

// Days before today with an evening of practice: a gap at 8 keeps the streak at seven.
constexpr std::array<int, 13> kEvenings{21, 19, 16, 14, 11, 9, 7, 6, 5, 4, 3, 2, 1};

QString backslashed(const QString& path)
{
    return QString(path).replace(u'/', u'\\');
}

} // namespace

GrowthFixture::GrowthFixture(const SandboxFolder& folder, const QString& name,
                             const QString& userNo, QDate today)
{
    std::array<StatusValues, 11> status{};
    for (StatusValues& values : status)
        values.fill(kStatusWaiting);
    const auto mark = [&](QDateTime at, int group, int piece, int to) {
        entries.push_back(
            markEntry(journalTime(at), Volume::Upper, group, piece, status[group][piece], to));
        status[group][piece] = to;
    };
    const auto take = [&](QDateTime at, JournalEvent event, int group, int piece,
                          const QString& file, int ms) {
        entries.push_back(takeEntry(journalTime(at), event, Volume::Upper, group, piece, file, ms));
        if (std::find(takeFiles.begin(), takeFiles.end(), file) == takeFiles.end())
            takeFiles.push_back(file);
    };

    for (size_t e = 0; e < kEvenings.size(); ++e) {
        const QDate day = today.addDays(-kEvenings[e]);
        const auto at = [day](int hour, int minute) {
            return QDateTime(day, QTime(hour, minute));
        };
        const int piece = int(e) + 1;
        take(at(18, 0), JournalEvent::Practice, 1, piece,
             backslashed(u"wav/1/%1/practice/%2/1-%3.wav"_s.arg(userNo).arg(piece).arg(
                 at(18, 0).toString(u"yyyyMMdd-HHmmss"_s))),
             6500);
        take(at(18, 2), JournalEvent::Record, 1, piece,
             backslashed(u"wav/1/%1/1/%2.wav"_s.arg(userNo).arg(piece)), 8000);
        mark(at(18, 3), 1, piece, kStatusLearning);
        if (piece > 1)
            mark(at(18, 6), 1, piece - 1, kStatusKnown);
        if (e % 2 == 0) {
            const int second = int(e) / 2 + 1;
            take(at(18, 20), JournalEvent::Record, 2, second,
                 backslashed(u"wav/1/%1/2/%2.wav"_s.arg(userNo).arg(second)), 12000);
            mark(at(18, 21), 2, second, kStatusKnown);
        }
        if (e == 0)
            mark(at(18, 30), 10, 1, kStatusKnown);
    }

    QByteArray journal = QByteArray(kJournalHeader) + "\r\n";
    for (const JournalEntry& entry : entries)
        journal += journalLine(entry);
    folder.writeBytes(u"\\txt\\journal\\"_s + name + u".csv"_s, journal);
    for (const QString& file : takeFiles)
        folder.writeBytes(u'\\' + file, "RIFF");
    for (int group = 1; group <= 10; ++group) {
        QString text;
        for (int piece = 1; piece <= kPiecesPerVolume; ++piece) {
            text += u' ' + QString::number(status[group][piece]) + u" \r\n"_s;
            if (status[group][piece] == kStatusKnown)
                known[group].push_back(piece);
        }
        folder.writeGbk(u"\\txt\\1\\%1%2.txt"_s.arg(name).arg(group), text);
    }
}

} // namespace yd::test
