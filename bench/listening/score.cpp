// Runs the recitation check on the benchmark's takes and prints what it found, per noise level:
// the right line on takes with a line left out, false "not heard" on takes that held every line,
// abstentions, swaps, and the processor time per second of audio.
//
//   listening_score --takes DIR --app DIR --source DIR [--set heldout|calibration]
//                   [--templates pairs|lines] [--human DIR] [--jobs N] [--dump FILE]
//                   [--calibrate] [--param name=value]...
//
// --calibrate runs the calibration set with every gate open, then searches the thresholds that
// keep every calibration take that held its lines free of a false "not heard" while finding the
// most left-out lines, and prints them for CheckSettings.

#include "take_sounds.h"

#include "core/common/app_folder.h"
#include "core/common/piece_address.h"
#include "core/listening/recitation_check.h"
#include "core/listening/sound_features.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>

using namespace yd;
using namespace yd::bench;
using listening::Abstention;
using listening::CheckSettings;
using listening::LineHeard;
using listening::ModelReading;
using listening::PairReading;
using listening::RecitationCheck;

namespace {

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

struct Take
{
    QString id;
    QString set;
    int volume = 0;
    int piece = 0;
    QString level; // clean, 20, 15, 10
    QString noise;
    QString fault;
    int line = 0;
    double seconds = 0;
    QString file;
};

struct Outcome
{
    RecitationCheck check;
    double cpu = 0;
};

std::vector<Take> readTakes(const QString& folder, const QString& set)
{
    std::vector<Take> takes;
    QFile file(folder + QStringLiteral("/takes.tsv"));
    if (!file.open(QIODevice::ReadOnly))
        return takes;
    QTextStream in(&file);
    in.readLine();
    while (!in.atEnd()) {
        const QStringList f = in.readLine().split(u'\t');
        if (f.size() < 12 || f[1] != set)
            continue;
        takes.push_back({f[0], f[1], f[2].toInt(), f[3].toInt(), f[4], f[5], f[6], f[7].toInt(),
                         f[8].toDouble(), folder + u'/' + f[11]});
    }
    std::sort(takes.begin(), takes.end(), [](const Take& a, const Take& b) { return a.id < b.id; });
    return takes;
}

// The pair files the reader plays for a piece, with the syllable counts of their lines.
std::vector<PairReading> pairReadings(const std::function<QString(int pair)>& path,
                                      const Piece& piece)
{
    std::vector<PairReading> pairs;
    for (int pair = 1; pair <= 6; ++pair) {
        std::optional<listening::MonoSound> sound = listening::readMonoSound(path(pair));
        if (!sound)
            return {};
        pairs.push_back({pair, std::move(*sound), syllableCount(piece.verse.value(2 * pair)),
                         syllableCount(piece.verse.value(2 * pair + 1))});
    }
    return pairs;
}

bool applyParam(CheckSettings& s, const QString& text)
{
    const QStringList kv = text.split(u'=');
    if (kv.size() != 2)
        return false;
    bool ok = false;
    const double v = kv[1].toDouble(&ok);
    if (!ok)
        return false;
    const std::map<QString, std::function<void(double)>> setters = {
        {QStringLiteral("stayPrice"),
         [&](double x) {
             s.stayPrice = float(x);
         }},
        {QStringLiteral("skipFramePrice"),
         [&](double x) {
             s.skipFramePrice = float(x);
         }},
        {QStringLiteral("repeatPrice"),
         [&](double x) {
             s.repeatPrice = float(x);
         }},
        {QStringLiteral("backPrice"),
         [&](double x) {
             s.backPrice = float(x);
         }},
        {QStringLiteral("jumpPrice"),
         [&](double x) {
             s.jumpPrice = float(x);
         }},
        {QStringLiteral("fillerMargin"),
         [&](double x) {
             s.fillerMargin = float(x);
         }},
        {QStringLiteral("heardMargin"),
         [&](double x) {
             s.heardMargin = float(x);
         }},
        {QStringLiteral("foundMargin"),
         [&](double x) {
             s.foundMargin = float(x);
         }},
        {QStringLiteral("minVoiceShare"),
         [&](double x) {
             s.minVoiceShare = x;
         }},
        {QStringLiteral("minSnrDb"),
         [&](double x) {
             s.minSnrDb = x;
         }},
        {QStringLiteral("maxFillerShare"),
         [&](double x) {
             s.maxFillerShare = x;
         }},
        {QStringLiteral("maxTakeFit"),
         [&](double x) {
             s.maxTakeFit = x;
         }},
        {QStringLiteral("findOrder"),
         [&](double x) {
             s.findOrder = x != 0;
         }},
    };
    const auto it = setters.find(kv[0]);
    if (it == setters.end())
        return false;
    it->second(v);
    return true;
}

bool holdsEveryLine(const Take& t)
{
    return t.fault != u"skip" && t.fault != u"swap";
}

QString fraction(int n, int of)
{
    if (of == 0)
        return QStringLiteral("–");
    return QStringLiteral("%1/%2 (%3 %)").arg(n).arg(of).arg(std::lround(100.0 * n / of));
}

void printTable(const std::vector<Take>& takes, const std::vector<Outcome>& outcomes,
                QTextStream& out)
{
    out << "| noise | right line on skips | skips judged | false \"not heard\", clean takes | "
           "false \"not "
           "heard\", restarts/repeats/hesitations | abstained, clean takes | abstained, all | CPU "
           "s per s "
           "of audio |\n|---|---|---|---|---|---|---|---|\n";
    for (const QString& level : {QStringLiteral("clean"), QStringLiteral("20"),
                                 QStringLiteral("15"), QStringLiteral("10")}) {
        int skips = 0, right = 0, skipsJudged = 0, clean = 0, cleanFalse = 0, cleanJudged = 0,
            rrh = 0, rrhFalse = 0, rrhJudged = 0, all = 0, abstained = 0;
        double cpu = 0, seconds = 0;
        for (size_t i = 0; i < takes.size(); ++i) {
            const Take& t = takes[i];
            if (t.level != level)
                continue;
            const RecitationCheck& c = outcomes[i].check;
            ++all;
            abstained += c.judged() ? 0 : 1;
            cpu += outcomes[i].cpu;
            seconds += t.seconds;
            const QList<int> lost = c.notHeard();
            if (t.fault == u"skip") {
                ++skips;
                skipsJudged += c.judged();
                right += c.judged() && lost == QList<int>{t.line};
            } else if (t.fault == u"clean") {
                ++clean;
                cleanJudged += c.judged();
                cleanFalse += !lost.isEmpty();
            } else if (holdsEveryLine(t)) {
                ++rrh;
                rrhJudged += c.judged();
                rrhFalse += !lost.isEmpty();
            }
        }
        if (all == 0)
            continue;
        out << "| " << (level == u"clean" ? QStringLiteral("clean") : level + QStringLiteral(" dB"))
            << " | " << fraction(right, skips) << " | " << fraction(skipsJudged, skips) << " | "
            << fraction(cleanFalse, cleanJudged) << " judged | " << fraction(rrhFalse, rrhJudged)
            << " judged | " << fraction(clean - cleanJudged, clean) << " | "
            << fraction(abstained, all) << " | "
            << QString::number(cpu / std::max(seconds, 1e-9), 'f', 4) << " |\n";
    }

    // Swaps beside skips: whether a swap reads as a line left out, and whether the order finding
    // names it.
    int swaps = 0, swapsJudged = 0, swapAsSkip = 0, swapFound = 0, orderFalse = 0, othersJudged = 0;
    int skipAsSwap = 0, skipsJudged = 0;
    for (size_t i = 0; i < takes.size(); ++i) {
        const Take& t = takes[i];
        const RecitationCheck& c = outcomes[i].check;
        if (!c.judged())
            continue;
        if (t.fault == u"swap") {
            ++swapsJudged;
            swapAsSkip += !c.notHeard().isEmpty();
            for (const listening::OrderFinding& o : c.order)
                swapFound += o.earlier == t.line && o.later == t.line + 1;
        } else {
            ++othersJudged;
            orderFalse += !c.order.empty();
            if (t.fault == u"skip") {
                ++skipsJudged;
                skipAsSwap += !c.order.empty();
            }
        }
    }
    for (const Take& t : takes)
        swaps += t.fault == u"swap";
    out << "\nSwapped adjacent lines (all levels): " << swaps << " takes, " << swapsJudged
        << " judged; the right pair named " << fraction(swapFound, swapsJudged)
        << "; a line called not heard " << fraction(swapAsSkip, swapsJudged)
        << ". Order named on takes without a swap: " << fraction(orderFalse, othersJudged)
        << " judged (skips named as swaps: " << fraction(skipAsSwap, skipsJudged) << ").\n";

    std::map<QString, int> reasons;
    for (const Outcome& o : outcomes)
        if (!o.check.judged())
            ++reasons[listening::abstentionText(o.check.abstention)];
    out << "Abstentions by reason:";
    for (const auto& [why, n] : reasons)
        out << ' ' << why << ' ' << n << ';';
    out << '\n';
}

void dump(const std::vector<Take>& takes, const std::vector<Outcome>& outcomes, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QTextStream out(&file);
    out << "id\tlevel\tnoise\tfault\tline\tjudged\twhy\twarp\tsnr\tvoice\tfiller\tfit\tcpu\tnot_"
           "heard\tdecoded\tline_fits\n";
    for (size_t i = 0; i < takes.size(); ++i) {
        const Take& t = takes[i];
        const RecitationCheck& c = outcomes[i].check;
        QStringList lost, decoded, fits;
        for (const int l : c.notHeard())
            lost << QString::number(l);
        for (const int l : c.decoded)
            decoded << QString::number(l);
        for (const listening::LineFinding& l : c.lines)
            fits << QStringLiteral("%1%2:%3")
                        .arg(l.startSeconds >= 0 ? QStringLiteral("d") : QStringLiteral("s"))
                        .arg(l.line)
                        .arg(l.fit, 0, 'f', 2);
        out << t.id << '\t' << t.level << '\t' << t.noise << '\t' << t.fault << '\t' << t.line
            << '\t' << c.judged() << '\t' << listening::abstentionText(c.abstention) << '\t'
            << c.warp << '\t' << c.snrDb << '\t' << c.voiceShare << '\t' << c.fillerShare << '\t'
            << c.takeFit << '\t' << outcomes[i].cpu << '\t' << lost.join(u',') << '\t'
            << decoded.join(u',') << '\t' << fits.join(u' ') << '\n';
    }
}

// What the thresholds are set from: takes checked with every gate open. For each noise level,
// how far above the take's fit the search put the line that was left out (the smallest), and the
// same for lines said but left out by the decoder in takes that held every line (the largest);
// and the gate's measures on takes that held every line. Then the thresholds that keep all of
// these takes free of a false "not heard" while naming the most left-out lines, searched over a
// grid and applied to the measures without running the check again.
void calibrate(const std::vector<Take>& takes, const std::vector<Outcome>& outcomes,
               QTextStream& out)
{
    out << "| noise | left-out line, smallest margin | said but left out, largest margin | "
           "smallest "
           "SNR | largest filler share | largest take fit | smallest voice share |\n"
           "|---|---|---|---|---|---|---|\n";
    for (const QString& level : {QStringLiteral("clean"), QStringLiteral("20"),
                                 QStringLiteral("15"), QStringLiteral("10")}) {
        double skipMargin = 1e9, falseMargin = -1e9, snr = 1e9, filler = 0, fit = -1e9, voice = 1e9;
        for (size_t i = 0; i < takes.size(); ++i) {
            const Take& t = takes[i];
            const RecitationCheck& c = outcomes[i].check;
            if (t.level != level || c.lines.empty())
                continue;
            for (const listening::LineFinding& l : c.lines) {
                if (l.startSeconds >= 0)
                    continue;
                if (t.fault == u"skip" && l.line == t.line)
                    skipMargin = std::min(skipMargin, l.fit - c.takeFit);
                else if (holdsEveryLine(t))
                    falseMargin = std::max(falseMargin, l.fit - c.takeFit);
            }
            if (holdsEveryLine(t)) {
                snr = std::min(snr, c.snrDb);
                filler = std::max(filler, c.fillerShare);
                fit = std::max(fit, c.takeFit);
                voice = std::min(voice, c.voiceShare);
            }
        }
        const auto figure = [](double x) {
            return std::abs(x) > 1e8 ? QStringLiteral("none") : QString::number(x, 'f', 2);
        };
        out << "| " << level << " | " << figure(skipMargin) << " | " << figure(falseMargin) << " | "
            << figure(snr) << " | " << figure(filler) << " | " << figure(fit) << " | "
            << figure(voice) << " |\n";
    }

    struct Row
    {
        const Take* take;
        const RecitationCheck* check;
    };
    std::vector<Row> rows;
    for (size_t i = 0; i < takes.size(); ++i)
        rows.push_back({&takes[i], &outcomes[i].check});
    struct Choice
    {
        double foundMargin, minSnr, maxFiller, maxFit;
        int right = 0, falseAlarms = 0, cleanAbstained = 0, clean = 0;
    };
    std::optional<Choice> best;
    for (double foundMargin = 0.0; foundMargin <= 3.0; foundMargin += 0.1)
        for (double minSnr : {0.0, 8.0, 10.0, 12.0, 14.0, 16.0, 18.0, 20.0})
            for (double maxFiller = 0.1; maxFiller <= 0.61; maxFiller += 0.05)
                for (double maxFit = -1.0; maxFit <= 1.01; maxFit += 0.1) {
                    Choice c{foundMargin, minSnr, maxFiller, maxFit};
                    for (const Row& r : rows) {
                        const RecitationCheck& k = *r.check;
                        const bool judged = k.judged() && k.snrDb >= minSnr &&
                                            k.fillerShare <= maxFiller && k.takeFit <= maxFit;
                        QList<int> lost;
                        for (const listening::LineFinding& l : k.lines)
                            if (l.startSeconds < 0 && l.fit - k.takeFit > foundMargin)
                                lost << l.line;
                        const Take& t = *r.take;
                        if (t.fault == u"clean" && (t.level == u"clean" || t.level == u"20")) {
                            ++c.clean;
                            c.cleanAbstained += !judged;
                        }
                        if (!judged)
                            continue;
                        if (t.fault == u"skip")
                            c.right += lost == QList<int>{t.line};
                        else if (holdsEveryLine(t))
                            c.falseAlarms += !lost.isEmpty();
                    }
                    if (c.falseAlarms > 0 || c.cleanAbstained * 100 > 10 * c.clean)
                        continue;
                    if (!best || c.right > best->right ||
                        (c.right == best->right && c.cleanAbstained < best->cleanAbstained))
                        best = c;
                }
    if (!best) {
        out << "\nNo thresholds keep the calibration takes free of false alarms.\n";
        return;
    }
    out << "\nThe grid's first best: foundMargin=" << best->foundMargin
        << " minSnrDb=" << best->minSnr << " maxFillerShare=" << best->maxFiller
        << " maxTakeFit=" << best->maxFit << ": the right line on " << best->right
        << " left-out lines, clean takes abstained " << best->cleanAbstained << "/" << best->clean
        << " (clean and 20 dB). Take thresholds with room to spare between the figures above.\n";
}

// A reading given as its six pair sounds, said one after another as a take, with the pause a
// child leaves between pairs; `leaveOut` (a verse line, 0 for none) is cut out at the pause the
// check itself finds.
std::vector<float> sayPairs(const std::vector<PairReading>& pairs, int leaveOut)
{
    std::vector<float> take(size_t(listening::kFeatureRate / 2), 0.0f);
    for (const PairReading& pair : pairs) {
        std::vector<float> sound = listening::toFeatureRate(pair.sound.samples, pair.sound.rate);
        if (leaveOut == 2 * pair.pair - 1 || leaveOut == 2 * pair.pair) {
            const std::optional<qsizetype> cut = listening::splitPair(pair);
            if (!cut)
                return {};
            const auto at = std::min(
                sound.size(), size_t(double(*cut) * listening::kFeatureRate / pair.sound.rate));
            if (leaveOut == 2 * pair.pair - 1)
                sound.erase(sound.begin(), sound.begin() + ptrdiff_t(at));
            else
                sound.resize(at);
        }
        take.insert(take.end(), sound.begin(), sound.end());
        take.insert(take.end(), size_t(listening::kFeatureRate * 6 / 10), 0.0f);
    }
    return take;
}

struct HumanTally
{
    int whole = 0, wholeJudged = 0, wholeFalse = 0;
    int leftOut = 0, leftOutJudged = 0, leftOutRight = 0;
    std::map<QString, int> reasons;

    void add(const std::vector<float>& take, const ModelReading& model,
             const CheckSettings& settings, int leaveOut)
    {
        if (take.empty())
            return;
        const RecitationCheck c =
            listening::checkRecitation(take, listening::kFeatureRate, model, settings);
        if (!c.judged())
            ++reasons[listening::abstentionText(c.abstention)];
        if (leaveOut == 0) {
            ++whole;
            wholeJudged += c.judged();
            wholeFalse += c.judged() && !c.notHeard().isEmpty();
        } else {
            ++leftOut;
            leftOutJudged += c.judged();
            leftOutRight += c.judged() && c.notHeard() == QList<int>{leaveOut};
        }
    }
    QString text() const
    {
        QString why;
        for (const auto& [reason, n] : reasons)
            why += QStringLiteral("; abstained as %1: %2").arg(reason).arg(n);
        return QStringLiteral(
                   "whole readings judged %1, a line wrongly not heard on %2; a line left out: "
                   "judged %3, the right line %4")
                   .arg(fraction(wholeJudged, whole), fraction(wholeFalse, wholeJudged),
                        fraction(leftOutJudged, leftOut), fraction(leftOutRight, leftOut)) +
               why;
    }
};

// A teacher's recordings (voice/<volume>/<pair>/<piece>.mp3, or the studio's .flac takes) against
// the machine's model, and the machine's reading against the teacher's.
void humanTakes(const QString& folder, const std::vector<Piece>& pieces,
                const std::function<std::function<QString(int)>(const Piece&)>& narration,
                const CheckSettings& settings, QTextStream& out)
{
    const QString voice =
        QDir(folder).exists(QStringLiteral("voice")) ? folder + QStringLiteral("/voice") : folder;
    HumanTally teacherTakes;
    HumanTally machineTakes;
    int found = 0;
    for (const Piece& piece : pieces) {
        const auto teacherFile = [&](int pair) -> QString {
            const QString stem = QStringLiteral("%1/%2/%3/%4")
                                     .arg(voice)
                                     .arg(piece.volume)
                                     .arg(pair)
                                     .arg(piece.number);
            return QFileInfo::exists(stem + QStringLiteral(".mp3"))
                       ? stem + QStringLiteral(".mp3")
                       : stem + QStringLiteral(".flac");
        };
        bool complete = true;
        for (int pair = 1; pair <= 6; ++pair)
            complete = complete && QFileInfo::exists(teacherFile(pair));
        if (!complete)
            continue;
        const std::vector<PairReading> teacher = pairReadings(teacherFile, piece);
        const std::vector<PairReading> machine = pairReadings(narration(piece), piece);
        if (teacher.empty() || machine.empty())
            continue;
        ++found;
        const ModelReading teacherModel = ModelReading::fromPairs(teacher);
        const ModelReading machineModel = ModelReading::fromPairs(machine);
        for (int leaveOut = 0; leaveOut <= 12; ++leaveOut) {
            teacherTakes.add(sayPairs(teacher, leaveOut), machineModel, settings, leaveOut);
            machineTakes.add(sayPairs(machine, leaveOut), teacherModel, settings, leaveOut);
        }
    }
    out << "\nHuman takes in " << folder << ": ";
    if (found == 0) {
        out << "no human takes found (no piece with all six pairs under voice/<volume>/<pair>/).\n";
        return;
    }
    out << found << " pieces with all six pairs.\n"
        << "- the teacher reading, against the machine's model: " << teacherTakes.text() << "\n"
        << "- the machine reading, against the teacher's model: " << machineTakes.text() << "\n";
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const auto option = [&parser](const char* name, const char* what, const char* value = nullptr) {
        parser.addOption({QString::fromLatin1(name), QString::fromLatin1(what),
                          value ? QString::fromLatin1(value) : QString()});
    };
    option("takes", "the folder listening_takes made", "DIR");
    option("app", "an application folder with the narration", "DIR");
    option("source", "the project's data folder", "DIR");
    option("set", "heldout or calibration", "SET");
    option("templates", "pairs (cut from the narration files) or lines (spoken one by one)",
           "KIND");
    option("human", "a folder holding voice/<volume>/<pair>/<piece>.mp3", "DIR");
    option("jobs", "parallel workers", "N");
    option("dump", "write every take's findings here", "FILE");
    option("calibrate", "search the thresholds on the calibration set");
    option("param", "a CheckSettings field=value", "FIELD=VALUE");
    parser.process(app);
    QTextStream out(stdout);
    QTextStream err(stderr);

    QString error;
    const std::vector<Piece> pieces = loadPieces(parser.value(QStringLiteral("source")), &error);
    if (pieces.empty()) {
        err << "cannot read the verse: " << error << Qt::endl;
        return 1;
    }
    const bool calibrating = parser.isSet(QStringLiteral("calibrate"));
    const QString set = calibrating ? QStringLiteral("calibration")
                        : parser.value(QStringLiteral("set")).isEmpty()
                            ? QStringLiteral("heldout")
                            : parser.value(QStringLiteral("set"));
    const bool fromLines = parser.value(QStringLiteral("templates")) == u"lines";
    const int jobs = std::max(
        1, parser.isSet(QStringLiteral("jobs")) ? parser.value(QStringLiteral("jobs")).toInt() : 2);
    CheckSettings settings;
    for (const QString& p : parser.values(QStringLiteral("param"))) {
        if (!applyParam(settings, p)) {
            err << "unknown setting " << p << Qt::endl;
            return 2;
        }
    }
    if (calibrating) {
        // Every gate open and every left-out line searched: the thresholds are chosen afterwards.
        settings.minVoiceShare = 0;
        settings.minSnrDb = -1000;
        settings.maxFillerShare = 1;
        settings.maxTakeFit = 1e9;
    }
    const AppFolder appFolder(parser.value(QStringLiteral("app")));
    const auto pieceOf = [&pieces](int volume, int number) -> const Piece& {
        return pieces[size_t((volume - 1) * 45 + number - 1)];
    };
    const auto narration = [&appFolder](const Piece& piece) {
        return [&appFolder, &piece](int pair) {
            return appFolder.narrationFile(*primerVolumeFromNumber(piece.volume), pair,
                                           piece.number);
        };
    };

    const QString takesFolder = parser.value(QStringLiteral("takes"));
    const std::vector<Take> takes = readTakes(takesFolder, set);
    std::map<std::pair<int, int>, ModelReading> models;
    double templateCpu = 0;
    for (const Take& t : takes) {
        const std::pair key{t.volume, t.piece};
        if (models.count(key))
            continue;
        const Piece& piece = pieceOf(t.volume, t.piece);
        const double start = threadSeconds();
        if (fromLines) {
            std::vector<listening::MonoSound> lines;
            for (int line = 1; line <= 12; ++line) {
                auto sound = listening::readMonoSound(QStringLiteral("%1/model-lines/%2/%3/%4.wav")
                                                          .arg(takesFolder)
                                                          .arg(t.volume)
                                                          .arg(t.piece)
                                                          .arg(line));
                if (!sound) {
                    err << "no model line " << line << " of piece " << t.piece << Qt::endl;
                    return 1;
                }
                lines.push_back(std::move(*sound));
            }
            models[key] = ModelReading::fromLines(lines);
        } else {
            const std::vector<PairReading> pairs = pairReadings(narration(piece), piece);
            if (pairs.empty()) {
                err << "the narration of piece " << t.piece << " is missing in " << appFolder.root()
                    << Qt::endl;
                return 1;
            }
            models[key] = ModelReading::fromPairs(pairs);
        }
        templateCpu += threadSeconds() - start;
        if (models[key].lines().size() != 12)
            err << "piece " << t.volume << "/" << t.piece << ": " << models[key].lines().size()
                << " model lines" << Qt::endl;
    }

    std::vector<Outcome> outcomes(takes.size());
    std::atomic<size_t> next = 0;
    std::atomic<int> done = 0;
    std::mutex printing;
    const auto wallStart = std::chrono::steady_clock::now();
    auto work = [&]() {
        for (size_t i = next++; i < takes.size(); i = next++) {
            const Take& t = takes[i];
            const double start = threadSeconds();
            const std::optional<listening::MonoSound> sound = listening::readMonoSound(t.file, 600);
            if (!sound)
                continue;
            outcomes[i].check = listening::checkRecitation(
                sound->samples, sound->rate, models.at({t.volume, t.piece}), settings);
            outcomes[i].cpu = threadSeconds() - start;
            if (++done % 50 == 0) {
                std::lock_guard lock(printing);
                std::cerr << done << "/" << takes.size() << " takes" << std::endl;
            }
        }
    };
    std::vector<std::thread> workers;
    for (int j = 0; j < jobs; ++j)
        workers.emplace_back(work);
    for (std::thread& w : workers)
        w.join();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

    if (parser.isSet(QStringLiteral("dump")))
        dump(takes, outcomes, parser.value(QStringLiteral("dump")));
    out << "Set: " << set << ", " << takes.size() << " takes; templates "
        << (fromLines ? "spoken line by line" : "cut from the narration's pair files") << ", "
        << models.size() << " pieces, "
        << QString::number(templateCpu / std::max<size_t>(1, models.size()), 'f', 3)
        << " s of processor time each; checking took " << QString::number(wall, 'f', 0) << " s on "
        << jobs << " workers.\n\n";
    if (calibrating)
        calibrate(takes, outcomes, out);
    else
        printTable(takes, outcomes, out);
    if (parser.isSet(QStringLiteral("human")))
        humanTakes(parser.value(QStringLiteral("human")), pieces, narration, settings, out);
    return 0;
}
