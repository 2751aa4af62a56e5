#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <span>
#include <vector>

namespace yd::listening {

// Mono sound at its own rate.
struct MonoSound
{
    std::vector<float> samples;
    int rate = 0;
    double seconds() const { return rate > 0 ? double(samples.size()) / rate : 0.0; }
};

// A sound file (wav, flac, mp3, anything the player decodes) as mono; nothing when it cannot be
// read. Narration and a teacher's takes are under 30 s; longer files are refused rather than
// held in memory.
std::optional<MonoSound> readMonoSound(const QString& path, double maxSeconds = 120);

// One pair of lines of a model reading as the reader plays it: pair k holds verse lines 2k-1
// and 2k, read one after the other with a pause between them. The syllable counts of the two
// lines tell roughly where the pause falls; 0 when they are not known.
struct PairReading
{
    int pair = 0; // 1..6
    MonoSound sound;
    int firstSyllables = 0;
    int secondSyllables = 0;
};

// The model reading of a piece's lines, ready to be compared with a child's take: for each line
// its voiced frames on the model's mel bank, the pauses inside it shortened as the take's are.
class ModelReading
{
public:
    struct Line
    {
        int number = 0;           // verse line 1..12
        int frames = 0;           // after the pauses are shortened
        std::vector<float> bands; // frames × kMelBands, power
        double voiceDb = -100;    // median level of its voiced frames
        double voicedSeconds = 0;
    };

    // Each sound holds one line, in the order given; `firstLine` numbers the first.
    static ModelReading fromLines(std::span<const MonoSound> lines, int firstLine = 1);
    // Each pair is cut at the pause between its lines (splitPair below).
    static ModelReading fromPairs(std::span<const PairReading> pairs);

    bool isEmpty() const { return m_lines.empty(); }
    const std::vector<Line>& lines() const { return m_lines; }
    // Lines whose sound held no voice are left out; their numbers are kept here.
    const QList<int>& silentLines() const { return m_silent; }
    double voicedSeconds() const;

private:
    void add(int number, std::span<const float> featureRateSound);

    std::vector<Line> m_lines;
    QList<int> m_silent;
};

// Where a pair's sound passes from its first line to its second, in samples of `sound`: the
// middle of the pause that is longest once weighed by how near it lies to where the syllable
// counts put the end of the first line. A model reading pauses longer at a line's end than at
// a comma, so the longest pause near that place is the line's end. Nothing when the sound has
// no pause inside its voice.
std::optional<qsizetype> splitPair(const PairReading& pair);

} // namespace yd::listening
