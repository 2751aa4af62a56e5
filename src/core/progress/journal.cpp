#include "core/progress/journal.h"

#include "core/common/app_folder.h"
#include "core/common/platform_files.h"
#include "core/common/records.h"
#include "core/common/safe_name.h"
#include "core/reader/reading_status.h"
#include "core/reader/volume_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace yd {

static size_t qHash(const JournalEntry& e, size_t seed = 0);

namespace {

inline constexpr int kGroupCount = 10;
// A journal line is short; anything much longer is not one, and need not be decoded.
inline constexpr qsizetype kMaxLineBytes = 4096;
// The longest take we accept as a length: a day.
inline constexpr int kMaxTakeMilliseconds = 24 * 3600 * 1000;
// How long an append waits for another process's append before giving up quietly.
inline constexpr int kLockWaitMs = 1000;
// A process killed while taking the lock can leave the lock file empty, with nothing that
// names its owner; such a file is only given up by its age. An append holds the lock for a
// moment, so half a second is ample. A live holder is never robbed: the lock file stays
// locked by the system (or open, on Windows) while it is held, and a lock so held is not
// removed, however old.
inline constexpr int kStaleLockMs = 500;

const char* eventName(JournalEvent event)
{
    switch (event) {
    case JournalEvent::Mark:
        return "mark";
    case JournalEvent::Record:
        return "record";
    case JournalEvent::Practice:
        return "practice";
    case JournalEvent::Recite:
        return "recite";
    }
    return "";
}

QByteArrayView trimmed(QByteArrayView v)
{
    while (!v.isEmpty() && (v.front() == ' ' || v.front() == '\t'))
        v = v.sliced(1);
    while (!v.isEmpty() && (v.back() == ' ' || v.back() == '\t'))
        v.chop(1);
    return v;
}

// A field as a spreadsheet may have saved it: blanks around it, maybe in double quotes.
QByteArrayView bareField(QByteArrayView v)
{
    v = trimmed(v);
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
        v = trimmed(v.sliced(1, v.size() - 2));
    return v;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::optional<int> parseInt(QByteArrayView v, int min, int max)
{
    v = bareField(v);
    bool negative = false;
    if (!v.isEmpty() && v.front() == '-') {
        negative = true;
        v = v.sliced(1);
    }
    if (v.isEmpty() || v.size() > 6)
        return std::nullopt;
    int n = 0;
    for (const char c : v) {
        if (!isDigit(c))
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    if (negative)
        n = -n;
    if (n < min || n > max)
        return std::nullopt;
    return n;
}

int digits(QByteArrayView v, qsizetype from, qsizetype count)
{
    int n = 0;
    for (qsizetype i = from; i < from + count; ++i)
        n = n * 10 + (v[i] - '0');
    return n;
}

// What reading one journal learns once and uses for many lines: its lines share a few dates
// and a few folders.
struct ReadCache
{
    QByteArray lastDate; // "yyyy-MM-dd" of the line before
    qint64 lastDay = 0;  // its Julian day
    // Few enough that a look through them is faster than hashing every line's folder.
    std::vector<QString> safeFolders;
};

std::optional<JournalTime> parseTime(QByteArrayView v, ReadCache* cache)
{
    v = bareField(v);
    // yyyy-MM-ddTHH:mm:ss; a space for the T, as spreadsheets write it, is taken too.
    if (v.size() != 19 || v[4] != '-' || v[7] != '-' || (v[10] != 'T' && v[10] != ' ') ||
        v[13] != ':' || v[16] != ':')
        return std::nullopt;
    for (const qsizetype i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18}) {
        if (!isDigit(v[i]))
            return std::nullopt;
    }
    const int h = digits(v, 11, 2);
    const int m = digits(v, 14, 2);
    const int s = digits(v, 17, 2);
    if (h > 23 || m > 59 || s > 59)
        return std::nullopt;
    const QByteArrayView date = v.first(10);
    qint64 julianDay = 0;
    if (cache && cache->lastDate == date) {
        julianDay = cache->lastDay;
    } else {
        const int year = digits(v, 0, 4);
        const QDate day(year, digits(v, 5, 2), digits(v, 8, 2));
        if (!day.isValid() || year < 1000)
            return std::nullopt;
        julianDay = day.toJulianDay();
        if (cache) {
            cache->lastDate = date.toByteArray();
            cache->lastDay = julianDay;
        }
    }
    return julianDay * kSecondsPerDay + h * 3600 + m * 60 + s;
}

// Seconds with up to three decimals, as the writer puts them.
std::optional<int> parseSeconds(QByteArrayView v)
{
    v = bareField(v);
    const qsizetype dot = v.indexOf('.');
    const QByteArrayView whole = dot < 0 ? v : v.first(dot);
    const QByteArrayView fraction = dot < 0 ? QByteArrayView() : v.sliced(dot + 1);
    if (whole.isEmpty() || whole.size() > 5 || (dot >= 0 && fraction.isEmpty()) ||
        fraction.size() > 3)
        return std::nullopt;
    for (const QByteArrayView part : {whole, fraction}) {
        for (const char c : part) {
            if (!isDigit(c))
                return std::nullopt;
        }
    }
    int ms = digits(whole, 0, whole.size()) * 1000;
    for (qsizetype i = 0, scale = 100; i < fraction.size(); ++i, scale /= 10)
        ms += (fraction[i] - '0') * int(scale);
    if (ms > kMaxTakeMilliseconds)
        return std::nullopt;
    return ms;
}

QByteArray formatSeconds(int ms)
{
    QByteArray text = QByteArray::number(ms / 1000);
    const int fraction = ms % 1000;
    if (fraction != 0) {
        QByteArray decimals = QByteArray::number(fraction).rightJustified(3, '0');
        while (decimals.endsWith('0'))
            decimals.chop(1);
        text += '.' + decimals;
    }
    return text;
}

// Backslashes, no leading one: "wav\1\2\3\12.wav". No blank in front or behind either, nor a
// byte-order mark anywhere: the journal line's reader takes blanks around a field away and its
// UTF-8 decoder a leading mark, so a take kept with one would read back as another.
QString normalTakeFile(QString file)
{
    if (file.contains(u'/'))
        file.replace(u'/', u'\\');
    file.remove(QChar(u'\uFEFF'));
    const auto isBlank = [](QChar c) {
        return c == u' ' || c == u'\t';
    };
    qsizetype lead = 0;
    while (lead < file.size() && (file.at(lead) == u'\\' || isBlank(file.at(lead))))
        ++lead;
    qsizetype end = file.size();
    while (end > lead && isBlank(file.at(end - 1)))
        --end;
    if (lead > 0 || end < file.size())
        file = file.sliced(lead, end - lead);
    return file;
}

// Each part a plain name, so the take cannot point outside the application folder. Folders
// already found safe are not looked at again.
bool isSafeTakeFile(const QString& file, std::vector<QString>* safeFolders = nullptr)
{
    if (file.isEmpty() || file.size() > 1000 || file.startsWith(u'\\'))
        return false;
    const qsizetype slash = file.lastIndexOf(u'\\');
    if (!isSafeFileNamePart(QStringView(file).sliced(slash + 1)))
        return false;
    if (slash < 0)
        return true;
    const QStringView folder = QStringView(file).first(slash);
    if (safeFolders) {
        for (const QString& known : *safeFolders) {
            if (known.size() == folder.size() && QStringView(known) == folder)
                return true;
        }
    }
    for (const QStringView part : folder.split(u'\\')) {
        if (!isSafeFileNamePart(part))
            return false;
    }
    if (safeFolders && safeFolders->size() < 64)
        safeFolders->push_back(folder.toString());
    return true;
}

// Keeps the first of exact repeats among the entries of one second; returns how many went.
int dropRepeats(std::vector<JournalEntry>& entries)
{
    const auto sameSecond = std::adjacent_find(
        entries.begin(), entries.end(),
        [](const JournalEntry& a, const JournalEntry& b) { return a.time == b.time; });
    if (sameSecond == entries.end())
        return 0;
    int dropped = 0;
    std::vector<JournalEntry> kept;
    kept.reserve(entries.size());
    QSet<JournalEntry> seen;
    for (size_t i = 0; i < entries.size();) {
        size_t end = i + 1;
        while (end < entries.size() && entries[end].time == entries[i].time)
            ++end;
        if (end - i == 1) {
            kept.push_back(std::move(entries[i]));
        } else {
            seen.clear();
            for (size_t j = i; j < end; ++j) {
                if (seen.contains(entries[j])) {
                    ++dropped;
                    continue;
                }
                seen.insert(entries[j]);
                kept.push_back(std::move(entries[j]));
            }
        }
        i = end;
    }
    entries.swap(kept);
    return dropped;
}

// Where the last complete line ends: just past its line end, 0 when there is none.
std::optional<qint64> endOfLastLine(QFile& file, qint64 size)
{
    constexpr qint64 kChunk = 64 * 1024;
    qint64 end = size;
    while (end > 0) {
        const qint64 start = std::max<qint64>(0, end - kChunk);
        if (!file.seek(start))
            return std::nullopt;
        const QByteArray chunk = file.read(end - start);
        if (chunk.size() != end - start)
            return std::nullopt;
        const qsizetype at = chunk.lastIndexOf('\n');
        if (at >= 0)
            return start + at + 1;
        end = start;
    }
    return 0;
}

} // namespace

// Found by QSet through the entry's namespace.
static size_t qHash(const JournalEntry& e, size_t seed)
{
    return qHashMulti(seed, e.time, int(e.volume.book()), e.volume.number(), e.group, e.piece,
                      int(e.event), e.statusBefore.value_or(INT_MIN), e.statusAfter,
                      e.takeMilliseconds.value_or(-1), e.takeFile, e.recitedOk);
}

JournalTime journalTime(const QDateTime& localTime)
{
    const QDateTime local = localTime.toLocalTime();
    return journalTime(local.date(), local.time().msecsSinceStartOfDay() / 1000);
}

JournalTime journalTime(QDate day, int secondsOfDay)
{
    return day.toJulianDay() * kSecondsPerDay + secondsOfDay;
}

QDateTime journalDateTime(JournalTime t)
{
    return QDateTime(journalDay(t),
                     QTime::fromMSecsSinceStartOfDay(int(t % kSecondsPerDay) * 1000));
}

QString formatJournalTime(JournalTime t)
{
    const QDate day = journalDay(t);
    const int s = int(t % kSecondsPerDay);
    return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d", day.year(), day.month(), day.day(),
                             s / 3600, s / 60 % 60, s % 60);
}

JournalEntry markEntry(JournalTime time, Volume volume, int group, int piece,
                       std::optional<int> statusBefore, int statusAfter)
{
    JournalEntry e;
    e.time = time;
    e.volume = volume;
    e.group = group;
    e.piece = piece;
    e.event = JournalEvent::Mark;
    e.statusBefore = statusBefore;
    e.statusAfter = statusAfter;
    return e;
}

JournalEntry takeEntry(JournalTime time, JournalEvent event, Volume volume, int group, int piece,
                       const QString& takeFile, std::optional<int> takeMilliseconds)
{
    JournalEntry e;
    e.time = time;
    e.volume = volume;
    e.group = group;
    e.piece = piece;
    e.event = event;
    e.takeFile = normalTakeFile(takeFile);
    e.takeMilliseconds = takeMilliseconds;
    return e;
}

JournalEntry reciteEntry(JournalTime time, Volume volume, int group, int piece, bool ok)
{
    JournalEntry e;
    e.time = time;
    e.volume = volume;
    e.group = group;
    e.piece = piece;
    e.event = JournalEvent::Recite;
    e.recitedOk = ok;
    return e;
}

bool isValidJournalEntry(const JournalEntry& e)
{
    const QDate day = journalDay(e.time);
    if (e.time < 0 || !day.isValid() || day.year() < 1000 || day.year() > 9999)
        return false;
    if (e.group < 1 || e.group > kGroupCount || e.piece < 1 || e.piece > kPiecesPerVolume)
        return false;
    if (e.event == JournalEvent::Mark) {
        return e.statusAfter >= kStatusKnown && e.statusAfter <= kStatusWaiting &&
               (!e.statusBefore || (*e.statusBefore >= -99999 && *e.statusBefore <= 999999)) &&
               !e.takeMilliseconds && e.takeFile.isEmpty() && !e.recitedOk;
    }
    if (e.event == JournalEvent::Recite)
        return !e.statusBefore && e.statusAfter == -1 && !e.takeMilliseconds &&
               e.takeFile.isEmpty();
    return e.event <= JournalEvent::Practice && !e.recitedOk && !e.statusBefore &&
           e.statusAfter == -1 &&
           (!e.takeMilliseconds ||
            (*e.takeMilliseconds >= 0 && *e.takeMilliseconds <= kMaxTakeMilliseconds)) &&
           isSafeTakeFile(e.takeFile);
}

QByteArray journalLine(const JournalEntry& e)
{
    QByteArray line = formatJournalTime(e.time).toLatin1();
    line += ',' + volumeTag(e.volume).toLatin1() + ',' + QByteArray::number(e.group) + ',' +
            QByteArray::number(e.piece) + ',' + eventName(e.event) + ',';
    if (e.event == JournalEvent::Mark) {
        if (e.statusBefore)
            line += QByteArray::number(*e.statusBefore);
        line += ',' + QByteArray::number(e.statusAfter);
    } else if (e.event == JournalEvent::Recite) {
        line += e.recitedOk ? ",ok" : ",again";
    } else {
        if (e.takeMilliseconds)
            line += formatSeconds(*e.takeMilliseconds);
        line += ',' + e.takeFile.toUtf8();
    }
    return line + "\r\n";
}

namespace {

std::optional<JournalEntry> parseLine(QByteArrayView line, ReadCache* cache)
{
    if (line.size() > kMaxLineBytes)
        return std::nullopt;
    QByteArrayView fields[7];
    qsizetype start = 0;
    for (int i = 0; i < 6; ++i) {
        const qsizetype comma = line.indexOf(',', start);
        if (comma < 0)
            return std::nullopt;
        fields[i] = line.sliced(start, comma - start);
        start = comma + 1;
    }
    fields[6] = line.sliced(start);

    JournalEntry e;
    const std::optional<JournalTime> time = parseTime(fields[0], cache);
    // A bare number is the primer's, as every line was before the shelf had other books.
    const std::optional<Volume> volume =
        fields[1].contains(':') ? volumeFromTag(QString::fromLatin1(bareField(fields[1])))
                                : primerVolumeFromNumber(parseInt(fields[1], 1, 2).value_or(0));
    const std::optional<int> group = parseInt(fields[2], 1, kGroupCount);
    const std::optional<int> piece = parseInt(fields[3], 1, kPiecesPerVolume);
    if (!time || !volume || !group || !piece)
        return std::nullopt;
    e.time = *time;
    e.volume = *volume;
    e.group = *group;
    e.piece = *piece;

    const QByteArrayView event = bareField(fields[4]);
    const QByteArrayView from = bareField(fields[5]);
    if (event == "mark") {
        e.event = JournalEvent::Mark;
        if (!from.isEmpty()) {
            e.statusBefore = parseInt(from, -99999, 999999);
            if (!e.statusBefore)
                return std::nullopt;
        }
        const std::optional<int> to = parseInt(fields[6], kStatusKnown, kStatusWaiting);
        if (!to)
            return std::nullopt;
        e.statusAfter = *to;
        return e;
    }
    if (event == "recite") {
        const QByteArrayView result = bareField(fields[6]);
        if (!from.isEmpty() || (result != "ok" && result != "again"))
            return std::nullopt;
        e.event = JournalEvent::Recite;
        e.recitedOk = result == "ok";
        return e;
    }
    if (event == "record")
        e.event = JournalEvent::Record;
    else if (event == "practice")
        e.event = JournalEvent::Practice;
    else
        return std::nullopt;
    if (!from.isEmpty()) {
        e.takeMilliseconds = parseSeconds(from);
        if (!e.takeMilliseconds)
            return std::nullopt;
    }
    // A file name holds no double quote, so quotes around it are only a spreadsheet's.
    const QByteArrayView to = bareField(fields[6]);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString file = decoder(to);
    if (decoder.hasError())
        return std::nullopt;
    e.takeFile = normalTakeFile(std::move(file));
    if (!isSafeTakeFile(e.takeFile, cache ? &cache->safeFolders : nullptr))
        return std::nullopt;
    return e;
}

} // namespace

std::optional<JournalEntry> parseJournalLine(QByteArrayView line)
{
    return parseLine(line, nullptr);
}

Journal parseJournal(QByteArrayView bytes, JournalTime now)
{
    Journal journal;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    journal.entries.reserve(size_t(bytes.size() / 48));
    ReadCache cache;
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', start);
        if (end < 0) {
            // No line end: a write that was cut short. The next append cuts it off.
            journal.tornTail = !trimmed(bytes.sliced(start)).isEmpty();
            break;
        }
        QByteArrayView line = bytes.sliced(start, end - start);
        start = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        // Journal lines begin with their date; only a header or a blank line begins otherwise.
        const QByteArrayView bare = trimmed(line);
        if (bare.isEmpty() || (bare.front() == 't' && bare == kJournalHeader))
            continue;
        std::optional<JournalEntry> entry = parseLine(line, &cache);
        if (!entry)
            ++journal.invalidLines;
        else if (entry->time > now)
            ++journal.futureLines;
        else
            journal.entries.push_back(std::move(*entry));
    }
    auto byTime = [](const JournalEntry& a, const JournalEntry& b) {
        return a.time < b.time;
    };
    // Appends arrive in order; only edited journals need sorting.
    if (!std::is_sorted(journal.entries.begin(), journal.entries.end(), byTime))
        std::stable_sort(journal.entries.begin(), journal.entries.end(), byTime);
    journal.duplicateLines = dropRepeats(journal.entries);
    return journal;
}

Journal readJournal(const QString& path, JournalTime now)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    const qint64 size = file.size();
    bool omitted = false;
    if (size > kMaxJournalBytes) {
        omitted = file.seek(size - kMaxJournalBytes);
        if (!omitted)
            return {};
    }
    QByteArray bytes = file.read(std::min(size, kMaxJournalBytes));
    if (omitted) {
        // The read began inside a line; the journal resumes after its end.
        const qsizetype firstEnd = bytes.indexOf('\n');
        bytes = firstEnd < 0 ? QByteArray() : bytes.sliced(firstEnd + 1);
    }
    Journal journal = parseJournal(bytes, now);
    journal.exists = true;
    journal.olderOmitted = omitted;
    return journal;
}

std::vector<JournalEntry> syntheticHistory(const AppFolder& folder, const QString& playerName,
                                           JournalTime now)
{
    std::vector<JournalEntry> entries;
    for (const Volume volume : kPrimerVolumes) {
        for (int group = 1; group <= kGroupCount; ++group) {
            const std::optional<QString> file =
                folder.statusFile(volume, playerName, *GroupCode::fromNumber(group));
            if (!file)
                return {};
            const QString& path = *file;
            const QFileInfo info(path);
            if (!info.isFile())
                continue;
            const JournalTime changed = std::min(journalTime(info.lastModified()), now);
            const StatusValues values = readStatusFile(path);
            for (int piece = 1; piece <= kPiecesPerVolume; ++piece) {
                if (values[piece] == kStatusKnown)
                    entries.push_back(
                        markEntry(changed, volume, group, piece, std::nullopt, kStatusKnown));
            }
        }
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const JournalEntry& a, const JournalEntry& b) { return a.time < b.time; });
    return entries;
}

Journal loadJournal(const AppFolder& folder, const QString& playerName, JournalTime now)
{
    const std::optional<QString> path = folder.journalFile(playerName);
    if (!path)
        return {};
    Journal journal = readJournal(*path, now);
    // An empty file is no history yet either: its first append writes the same import.
    if (!journal.exists || QFileInfo(*path).size() == 0) {
        journal = Journal{};
        journal.entries = syntheticHistory(folder, playerName, now);
        journal.synthetic = true;
    }
    return journal;
}

std::vector<JournalEntry> journalStart(const AppFolder& folder, const QString& playerName,
                                       JournalTime now)
{
    const std::optional<QString> path = folder.journalFile(playerName);
    if (!path || QFileInfo(*path).size() > 0)
        return {};
    return syntheticHistory(folder, playerName, now);
}

WriteResult appendJournalEntry(const AppFolder& folder, const QString& playerName,
                               const JournalEntry& entry, const std::vector<JournalEntry>* start)
{
    const std::optional<QString> found = folder.journalFile(playerName);
    if (!found)
        return {WriteError::Kind::Refused, u"the name cannot be a file name"_s};
    if (!isValidJournalEntry(entry))
        return {WriteError::Kind::Refused, u"the entry is not a journal line"_s};
    const QString& path = *found;
    // Installations from before the journal have no folder for it.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return {WriteError::Kind::Other, u"the journal's folder could not be made"_s};

    QLockFile lock(path + u".lock");
    lock.setStaleLockTime(kStaleLockMs);
    if (!lock.tryLock(kLockWaitMs)) {
        if (lock.error() == QLockFile::LockFailedError)
            return {WriteError::Kind::Busy, u"another program holds the journal"_s};
        return {WriteError::Kind::Other, u"the journal could not be locked"_s};
    }
    QFile file(path);
    const auto failed = [&file] {
        return WriteResult(fileErrorKind(file.error(), file.errorString()), file.errorString());
    };
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered))
        return failed();
    qint64 size = file.size();
    if (size > 0) {
        char last = 0;
        if (!file.seek(size - 1) || file.read(&last, 1) != 1)
            return failed();
        if (last != '\n') {
            // A torn line from a write cut short: drop it, or this line would be glued on.
            const std::optional<qint64> cut = endOfLastLine(file, size);
            if (!cut || !file.resize(*cut))
                return failed();
            size = *cut;
        }
    }
    QByteArray bytes;
    if (size == 0) {
        bytes = QByteArray(kJournalHeader) + "\r\n";
        const std::vector<JournalEntry> now =
            start ? std::vector<JournalEntry>{} : syntheticHistory(folder, playerName, entry.time);
        for (const JournalEntry& old : start ? *start : now)
            bytes += journalLine(old);
    }
    bytes += journalLine(entry);
    // One write, so that the line is all there or, if the process dies inside it, a tail
    // without a line end that the next append cuts off.
    if (file.write(bytes) != bytes.size()) {
        const WriteResult why = failed();
        file.resize(size);
        return why;
    }
    return {};
}

} // namespace yd
