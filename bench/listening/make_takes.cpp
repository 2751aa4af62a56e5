// Makes the recitation-check benchmark's takes: pieces recited by voices that are not the
// narration's, slower and faster, higher, with uneven pauses, in noise and rooms, some with a
// line left out or two lines swapped, some restarted, repeated or held up, all of which a child
// does. Writes one FLAC per take and takes.tsv, which says what each take holds.
//
//   listening_takes --source data --out DIR [--quick] [--human-fixture DIR]
//
// Calibration takes come from 上卷 and its voices, held-out takes from 下卷 and other voices: no
// piece and no voice of the held-out set is heard while the checker's figures are set.

#include "take_sounds.h"

#include "companion.h"

#include "core/listening/sound_features.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTextStream>

#include <atomic>
#include <cmath>
#include <iostream>
#include <mutex>
#include <set>
#include <thread>

using namespace yd;
using namespace yd::bench;

namespace {

constexpr int kRate = listening::kFeatureRate;

enum class Fault
{
    None,
    Skip,
    Swap,
    Restart,
    Repeat,
    Hesitation,
};

QString faultName(Fault fault)
{
    switch (fault) {
    case Fault::None:
        return QStringLiteral("clean");
    case Fault::Skip:
        return QStringLiteral("skip");
    case Fault::Swap:
        return QStringLiteral("swap");
    case Fault::Restart:
        return QStringLiteral("restart");
    case Fault::Repeat:
        return QStringLiteral("repeat");
    case Fault::Hesitation:
        return QStringLiteral("hesitation");
    }
    return {};
}

// 0 = no noise added.
constexpr int kLevels[] = {0, 20, 15, 10};

struct TakeRecipe
{
    int level = 0;
    Fault fault = Fault::None;
    int line = 0; // skipped, first of the swapped pair, restarted, repeated or held up
};

struct Voice
{
    QString variant;
    int pitch = 50;
    double formant = 1.0; // pitch and formants moved up together
    double speed = 1.0;
    int gap = 4;
    double pauseScale = 1.0;
    int rhymeRate = 60;
    double wrongTones = 0; // share of syllables said in another tone
    double stumbles = 0;   // share of syllables that a short halt comes before
    unsigned seed = 0;

    QString describe() const
    {
        return QStringLiteral("%1 p%2 f%3 s%4 g%5 pause%6 rhyme%7 tones%8 halts%9")
            .arg(variant)
            .arg(pitch)
            .arg(formant, 0, 'f', 2)
            .arg(speed, 0, 'f', 2)
            .arg(gap)
            .arg(pauseScale, 0, 'f', 2)
            .arg(rhymeRate)
            .arg(wrongTones, 0, 'f', 2)
            .arg(stumbles, 0, 'f', 2);
    }
    QStringList arguments() const
    {
        return {QStringLiteral("-v"), QStringLiteral("cmn-latn-pinyin+") + variant,
                QStringLiteral("-s"), QString::number(std::lround(135 * speed)),
                QStringLiteral("-p"), QString::number(pitch),
                QStringLiteral("-g"), QString::number(gap)};
    }
};

// The narration's voice, exactly as tools/speech.cpp sets it.
QStringList narrationVoice()
{
    return {QStringLiteral("-v"), QStringLiteral("cmn-latn-pinyin"),
            QStringLiteral("-s"), QStringLiteral("135"),
            QStringLiteral("-p"), QStringLiteral("55"),
            QStringLiteral("-g"), QStringLiteral("4")};
}

struct SetPlan
{
    QString name;
    int volume = 1;
    QStringList variants;
};

// The variants that sound like a person rather than a robot or a whisper, split in two.
const SetPlan kSets[] = {
    {QStringLiteral("calibration"),
     1,
     {QStringLiteral("m1"), QStringLiteral("f1"), QStringLiteral("m3"), QStringLiteral("f3"),
      QStringLiteral("klatt"), QStringLiteral("m5")}},
    {QStringLiteral("heldout"),
     2,
     {QStringLiteral("m2"), QStringLiteral("f2"), QStringLiteral("m4"), QStringLiteral("f4"),
      QStringLiteral("klatt2"), QStringLiteral("f5"), QStringLiteral("m6")}},
};

Voice drawVoice(const QStringList& variants, std::mt19937& random)
{
    Voice v;
    v.variant = variants.at(qsizetype(random() % variants.size()));
    v.pitch = std::uniform_int_distribution<int>(35, 90)(random);
    // A third of the voices keep the engine's vocal tract; the rest are children, formants
    // 10 to 50 % above it.
    v.formant = std::uniform_real_distribution<double>(0, 1)(random) < 0.33
                    ? 1.0
                    : std::uniform_real_distribution<double>(1.1, 1.5)(random);
    v.speed = std::uniform_real_distribution<double>(0.7, 1.3)(random);
    v.gap = std::uniform_int_distribution<int>(1, 8)(random);
    v.pauseScale = std::uniform_real_distribution<double>(0.5, 2.0)(random);
    v.rhymeRate = std::uniform_int_distribution<int>(60, 100)(random);
    // A third of the children get a quarter of their tones wrong, a third halt now and then
    // inside a line: neither is a line left out.
    v.wrongTones = random() % 3 == 0 ? 0.25 : 0.0;
    v.stumbles = random() % 3 == 0 ? 0.12 : 0.0;
    v.seed = unsigned(random());
    return v;
}

// The narration's SSML with this voice's own pauses, drawn-out rhyme, tones and halts.
QString voicedSpeech(QString ssml, const Voice& voice)
{
    std::mt19937 random(voice.seed + unsigned(qHash(ssml)));
    std::uniform_real_distribution<double> unit(0, 1);
    static const QRegularExpression syllable(
        QStringLiteral("(?<![\\w\"])([a-z]+)([1-5])(?![\\w%])"));
    QString said;
    qsizetype at = 0;
    bool first = true;
    for (auto it = syllable.globalMatch(ssml); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        said += ssml.mid(at, m.capturedStart() - at);
        if (!first && unit(random) < voice.stumbles)
            said += QStringLiteral("<break time=\"%1ms\"/> ")
                        .arg(std::uniform_int_distribution<int>(80, 300)(random));
        first = false;
        int tone = m.captured(2).toInt();
        if (unit(random) < voice.wrongTones)
            tone = 1 + (tone + std::uniform_int_distribution<int>(0, 2)(random)) % 4;
        said += m.captured(1) + QString::number(tone);
        at = m.capturedEnd();
    }
    said += ssml.mid(at);
    ssml = said;

    static const QRegularExpression pause(QStringLiteral("<break time=\"(\\d+)ms\"/>"));
    QString out;
    qsizetype from = 0;
    for (auto it = pause.globalMatch(ssml); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += ssml.mid(from, m.capturedStart() - from);
        out += QStringLiteral("<break time=\"%1ms\"/>")
                   .arg(std::lround(m.captured(1).toInt() * voice.pauseScale));
        from = m.capturedEnd();
    }
    out += ssml.mid(from);
    return out.replace(QStringLiteral("rate=\"60%\""),
                       QStringLiteral("rate=\"%1%\"").arg(voice.rhymeRate));
}

// Heading and twelve lines in one voice, at kRate; index 0 is the heading.
struct Speaker
{
    const Piece* piece = nullptr;
    Voice voice;
    std::vector<std::vector<float>> lines;
};

bool render(Speaker& speaker)
{
    speaker.lines.clear();
    for (int field = 1; field <= 13; ++field) {
        const std::optional<MonoSound> said =
            speak(voicedSpeech(lineSpeech(*speaker.piece, field), speaker.voice),
                  speaker.voice.arguments());
        if (!said)
            return false;
        const MonoSound shifted = shiftVoice(*said, speaker.voice.formant);
        speaker.lines.push_back(listening::toFeatureRate(shifted.samples, shifted.rate));
    }
    return true;
}

void append(std::vector<float>& take, std::span<const float> sound)
{
    take.insert(take.end(), sound.begin(), sound.end());
}

void silence(std::vector<float>& take, double seconds)
{
    take.insert(take.end(), size_t(seconds * kRate), 0.0f);
}

// Where a line can be broken off or held up: the quietest 10 ms near its middle.
size_t quietMiddle(const std::vector<float>& line)
{
    const size_t window = kRate / 100;
    size_t best = line.size() / 2;
    double bestPower = 1e30;
    for (size_t at = line.size() * 35 / 100; at + window < line.size() * 65 / 100;
         at += window / 2) {
        double p = 0;
        for (size_t i = at; i < at + window; ++i)
            p += double(line[i]) * line[i];
        if (p < bestPower) {
            bestPower = p;
            best = at + window / 2;
        }
    }
    return best;
}

std::vector<float> sayTake(const Speaker& speaker, const TakeRecipe& recipe, std::mt19937& random)
{
    std::uniform_real_distribution<double> pause(0.25, 1.4);
    std::vector<float> take;
    silence(take, std::uniform_real_distribution<double>(0.3, 1.0)(random));
    if (random() % 2 == 0) {
        append(take, speaker.lines[0]);
        silence(take, pause(random));
    }
    std::vector<int> order;
    for (int line = 1; line <= 12; ++line)
        order.push_back(line);
    const int k = recipe.line;
    if (recipe.fault == Fault::Skip)
        order.erase(order.begin() + (k - 1));
    if (recipe.fault == Fault::Swap)
        std::swap(order[size_t(k - 1)], order[size_t(k)]);
    const bool restartFromTop = recipe.fault == Fault::Restart && k <= 6 && random() % 2 == 0;
    bool brokenOff = false;
    bool holdBetween = recipe.fault == Fault::Hesitation && random() % 2 == 0;
    for (size_t i = 0; i < order.size(); ++i) {
        const int line = order[i];
        const std::vector<float>& sound = speaker.lines[size_t(line)];
        if (recipe.fault == Fault::Restart && line == k && !brokenOff) {
            // Broken off half way, then said from the start of the line or of the piece.
            brokenOff = true;
            append(take, std::span(sound).first(quietMiddle(sound)));
            silence(take, std::uniform_real_distribution<double>(0.4, 0.9)(random));
            if (restartFromTop) {
                i = size_t(-1);
                continue;
            }
        }
        if (recipe.fault == Fault::Hesitation && line == k && !holdBetween) {
            const size_t middle = quietMiddle(sound);
            append(take, std::span(sound).first(middle));
            silence(take, 3.0);
            append(take, std::span(sound).subspan(middle));
        } else {
            append(take, sound);
        }
        if (recipe.fault == Fault::Repeat && line == k) {
            silence(take, pause(random));
            append(take, sound);
        }
        if (recipe.fault == Fault::Hesitation && line == k && holdBetween)
            silence(take, 3.0);
        silence(take, pause(random));
    }
    silence(take, std::uniform_real_distribution<double>(0.3, 0.8)(random));
    return take;
}

std::vector<float> babble(const std::vector<std::vector<float>>& pool, size_t length,
                          std::mt19937& random)
{
    // Five voices talking at once, each line after line.
    std::vector<float> mix(length, 0.0f);
    for (int voice = 0; voice < 5; ++voice) {
        size_t at = size_t(random() % (kRate / 2));
        while (at < length) {
            const std::vector<float>& line = pool[random() % pool.size()];
            for (size_t i = 0; i < line.size() && at + i < length; ++i)
                mix[at + i] += line[i];
            at += line.size() + size_t(random() % (kRate / 4));
        }
    }
    return mix;
}

struct Made
{
    std::vector<float> sound;
    QString noise;
    QStringList effects;
};

Made roomAndNoise(std::vector<float> take, int level, int noiseKind,
                  const std::vector<std::vector<float>>& pool, std::mt19937& random)
{
    Made made;
    std::uniform_real_distribution<double> unit(0, 1);
    if (unit(random) < 0.35) {
        const int reverberance = std::uniform_int_distribution<int>(30, 70)(random);
        const int room = std::uniform_int_distribution<int>(40, 100)(random);
        made.effects << QStringLiteral("reverb") << QString::number(reverberance)
                     << QStringLiteral("50") << QString::number(room);
        if (const auto wet = soxEffects({take, kRate}, made.effects))
            take = wet->samples;
    }
    const double power = speechPower(take, kRate);
    std::vector<float> noise;
    if (level > 0) {
        switch (noiseKind) {
        case 0:
            made.noise = QStringLiteral("white");
            noise = whiteNoise(take.size(), random);
            break;
        case 1:
            made.noise = QStringLiteral("pink");
            noise = pinkNoise(take.size(), random);
            break;
        default:
            made.noise = QStringLiteral("babble");
            noise = babble(pool, take.size(), random);
            break;
        }
    } else {
        // No room is silent: a microphone's own hiss, 70 dB under the voice.
        made.noise = QStringLiteral("none");
        noise = pinkNoise(take.size(), random);
        level = 70;
    }
    double noisePower = 0;
    for (const float n : noise)
        noisePower += double(n) * n;
    noisePower /= double(std::max<size_t>(1, noise.size()));
    const double gain =
        std::sqrt(power / std::pow(10.0, level / 10.0) / std::max(noisePower, 1e-20));
    for (size_t i = 0; i < take.size(); ++i)
        take[i] += float(gain * noise[i]);
    if (unit(random) < 0.3) {
        const int cut = std::uniform_int_distribution<int>(150, 350)(random);
        const QStringList lowCut{QStringLiteral("highpass"), QString::number(cut)};
        if (const auto cutSound = soxEffects({take, kRate}, lowCut)) {
            take = cutSound->samples;
            made.effects << lowCut;
        }
    }
    // A level anywhere from a quiet child far from the microphone to a loud one near it.
    float peak = 0;
    for (const float s : take)
        peak = std::max(peak, std::abs(s));
    const double peakDb = std::uniform_real_distribution<double>(-24, -3)(random);
    const float scale = peak > 0 ? float(std::pow(10.0, peakDb / 20) / peak) : 1.0f;
    for (float& s : take)
        s *= scale;
    if (unit(random) < 0.3) {
        const float offset = float(std::uniform_real_distribution<double>(0.02, 0.1)(random));
        for (float& s : take)
            s += offset;
        made.effects << QStringLiteral("dc %1").arg(offset, 0, 'f', 3);
    }
    made.sound = std::move(take);
    return made;
}

std::vector<TakeRecipe> recipesFor(bool quick, std::mt19937& random)
{
    std::vector<TakeRecipe> recipes;
    for (const int level : kLevels) {
        const int clean = quick ? 4 : 24;
        for (int i = 0; i < clean; ++i)
            recipes.push_back({level, Fault::None, 0});
        for (int round = 0; round < (quick ? 1 : 3); ++round)
            for (int line = 1; line <= 12; ++line)
                recipes.push_back({level, Fault::Skip, line});
        for (int round = 0; round < (quick ? 0 : 2); ++round)
            for (int line = 1; line <= 11; ++line)
                recipes.push_back({level, Fault::Swap, line});
        if (quick)
            for (int i = 0; i < 4; ++i)
                recipes.push_back({level, Fault::Swap, int(1 + random() % 11)});
        for (const Fault fault : {Fault::Restart, Fault::Repeat, Fault::Hesitation})
            for (int i = 0; i < (quick ? 2 : 12); ++i)
                recipes.push_back({level, fault, int(2 + random() % 11)});
    }
    std::shuffle(recipes.begin(), recipes.end(), random);
    return recipes;
}

// A teacher's recordings in the voice studio's layout, voice/<volume>/<pair>/<piece>.mp3, for
// the benchmark's human-take path where no real ones exist: a voice unlike the narration's.
bool makeHumanFixture(const std::vector<Piece>& pieces, const QString& folder)
{
    Voice teacher;
    teacher.variant = QStringLiteral("f4");
    teacher.pitch = 70;
    teacher.formant = 1.12;
    teacher.speed = 0.9;
    for (const int index : {45 + 3, 45 + 20}) { // two pieces of 下卷
        const Piece& piece = pieces[size_t(index)];
        for (int pair = 1; pair <= 6; ++pair) {
            const auto said =
                speak(voicedSpeech(data::narrationSpeech(piece.verse, piece.pinyin, pair), teacher),
                      teacher.arguments());
            if (!said) {
                std::cerr << "espeak-ng failed on piece " << piece.number << " pair " << pair
                          << ": "
                          << data::narrationSpeech(piece.verse, piece.pinyin, pair).toStdString()
                          << std::endl;
                return false;
            }
            const MonoSound shifted = shiftVoice(*said, teacher.formant);
            const QString dir =
                QStringLiteral("%1/voice/%2/%3").arg(folder).arg(piece.volume).arg(pair);
            QDir().mkpath(dir);
            const QString wav = dir + QStringLiteral("/%1.wav").arg(piece.number);
            if (!writeSound(wav, shifted)) {
                std::cerr << "cannot write " << wav.toStdString() << std::endl;
                return false;
            }
            QProcess lame;
            lame.start(QStringLiteral("lame"), {QStringLiteral("--quiet"), wav,
                                                dir + QStringLiteral("/%1.mp3").arg(piece.number)});
            if (!lame.waitForFinished(60'000) || lame.exitCode() != 0) {
                std::cerr << "lame failed on " << wav.toStdString() << std::endl;
                return false;
            }
            QFile::remove(wav);
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("source"), QStringLiteral("the project's data folder"),
                      QStringLiteral("DIR")});
    parser.addOption(
        {QStringLiteral("out"), QStringLiteral("where the takes go"), QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("quick"), QStringLiteral("a few held-out takes only")});
    parser.addOption({QStringLiteral("human-fixture"),
                      QStringLiteral("also lay out a small teacher's-voice folder here"),
                      QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("jobs"), QStringLiteral("parallel workers"),
                      QStringLiteral("N"), QStringLiteral("2")});
    parser.process(app);
    QTextStream err(stderr);
    QString error;
    const std::vector<Piece> pieces = loadPieces(parser.value(QStringLiteral("source")), &error);
    if (pieces.empty()) {
        err << "cannot read the verse: " << error << Qt::endl;
        return 1;
    }
    const QString out = parser.value(QStringLiteral("out"));
    const bool quick = parser.isSet(QStringLiteral("quick"));
    const int jobs = std::max(1, parser.value(QStringLiteral("jobs")).toInt());
    QDir().mkpath(out);

    if (parser.isSet(QStringLiteral("human-fixture")) &&
        !makeHumanFixture(pieces, parser.value(QStringLiteral("human-fixture")))) {
        err << "the teacher's-voice fixture could not be made" << Qt::endl;
        return 1;
    }

    QFile manifestFile(out + QStringLiteral("/takes.tsv"));
    if (!manifestFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        err << "cannot write " << manifestFile.fileName() << Qt::endl;
        return 1;
    }
    QTextStream manifest(&manifestFile);
    manifest
        << "id\tset\tvolume\tpiece\tlevel\tnoise\tfault\tline\tseconds\tvoice\teffects\tfile\n";
    std::mutex manifestLock;
    std::set<std::pair<int, int>> usedPieces;

    for (const SetPlan& set : kSets) {
        if (quick && set.name != u"heldout")
            continue;
        std::mt19937 random(set.volume * 7919u);
        std::vector<const Piece*> setPieces;
        for (const Piece& piece : pieces)
            if (piece.volume == set.volume)
                setPieces.push_back(&piece);
        QDir().mkpath(out + u'/' + set.name);

        // Five voices of the set's own, saying other lines, make the babble.
        std::vector<std::vector<float>> pool;
        for (int i = 0; i < 5; ++i) {
            Speaker s{setPieces[random() % setPieces.size()], drawVoice(set.variants, random), {}};
            if (!render(s)) {
                err << "espeak-ng failed" << Qt::endl;
                return 1;
            }
            for (size_t l = 1; l < s.lines.size(); ++l)
                pool.push_back(s.lines[l]);
        }

        const std::vector<TakeRecipe> recipes = recipesFor(quick, random);
        // One speaker (a piece in one voice) says four takes, each with another fault and noise.
        constexpr size_t kTakesPerSpeaker = 4;
        std::vector<Speaker> speakers((recipes.size() + kTakesPerSpeaker - 1) / kTakesPerSpeaker);
        for (Speaker& s : speakers) {
            s.piece = setPieces[random() % setPieces.size()];
            s.voice = drawVoice(set.variants, random);
            usedPieces.insert({s.piece->volume, s.piece->number});
        }
        std::atomic<size_t> next = 0;
        std::atomic<bool> failed = false;
        std::atomic<int> done = 0;
        auto work = [&]() {
            for (size_t i = next++; i < speakers.size() && !failed; i = next++) {
                Speaker& speaker = speakers[i];
                if (!render(speaker)) {
                    failed = true;
                    return;
                }
                for (size_t t = i * kTakesPerSpeaker;
                     t < std::min(recipes.size(), (i + 1) * kTakesPerSpeaker); ++t) {
                    const TakeRecipe& recipe = recipes[t];
                    std::mt19937 takeRandom(unsigned(t * 104729u + unsigned(set.volume)));
                    const std::vector<float> said = sayTake(speaker, recipe, takeRandom);
                    Made made = roomAndNoise(said, recipe.level, int(t % 3), pool, takeRandom);
                    const QString id =
                        QStringLiteral("%1-%2").arg(set.name).arg(t, 4, 10, QLatin1Char('0'));
                    const QString file = set.name + u'/' + id + QStringLiteral(".flac");
                    if (!writeSound(out + u'/' + file, {made.sound, kRate})) {
                        failed = true;
                        return;
                    }
                    std::lock_guard lock(manifestLock);
                    manifest << id << '\t' << set.name << '\t' << speaker.piece->volume << '\t'
                             << speaker.piece->number << '\t'
                             << (recipe.level == 0 ? QStringLiteral("clean")
                                                   : QString::number(recipe.level))
                             << '\t' << made.noise << '\t' << faultName(recipe.fault) << '\t'
                             << recipe.line << '\t'
                             << QString::number(double(made.sound.size()) / kRate, 'f', 2) << '\t'
                             << speaker.voice.describe() << '\t' << made.effects.join(u' ') << '\t'
                             << file << '\n';
                }
                const int finished = ++done;
                if (finished % 10 == 0) {
                    std::lock_guard lock(manifestLock);
                    std::cerr << set.name.toStdString() << ": " << finished << "/"
                              << speakers.size() << " voices" << std::endl;
                }
            }
        };
        std::vector<std::thread> workers;
        for (int j = 0; j < jobs; ++j)
            workers.emplace_back(work);
        for (std::thread& w : workers)
            w.join();
        if (failed) {
            err << "a take could not be made (espeak-ng, sox or the disk failed)" << Qt::endl;
            return 1;
        }
    }
    manifest.flush();

    // The model's lines spoken one by one in the narration's voice and rhythm, for templates made
    // without cutting the pair files.
    std::vector<std::pair<int, int>> modelPieces(usedPieces.begin(), usedPieces.end());
    std::atomic<size_t> next = 0;
    std::atomic<bool> failed = false;
    auto work = [&]() {
        for (size_t i = next++; i < modelPieces.size() && !failed; i = next++) {
            const auto [volume, number] = modelPieces[i];
            const Piece& piece = pieces[size_t((volume - 1) * 45 + number - 1)];
            const QString dir =
                QStringLiteral("%1/model-lines/%2/%3").arg(out).arg(volume).arg(number);
            QDir().mkpath(dir);
            for (int line = 1; line <= 12; ++line) {
                const auto said = speak(lineSpeech(piece, line + 1), narrationVoice());
                if (!said || !writeSound(dir + QStringLiteral("/%1.wav").arg(line), *said)) {
                    failed = true;
                    return;
                }
            }
        }
    };
    std::vector<std::thread> workers;
    for (int j = 0; j < jobs; ++j)
        workers.emplace_back(work);
    for (std::thread& w : workers)
        w.join();
    if (failed) {
        err << "the model's lines could not be spoken" << Qt::endl;
        return 1;
    }
    return 0;
}
