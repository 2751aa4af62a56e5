#pragma once

#include "core/listening/model_reading.h"

#include <QList>
#include <QString>

#include <span>
#include <vector>

// Which lines of a piece a child's recitation (背一背) held, told without any speech recogniser:
// the take is laid over the model reading of the same lines (the machine narration, or the
// teacher's recordings), line by line, in one pass.
//
// The take's spectra are read through a stretched mel bank (a vocal-tract-length warp), chosen per
// take as the one that fits the model best, so a child's higher voice lands on the model's
// formants. The model's spectra are given the take's own background noise, so both are heard
// through the same room. A connected-line decoder then walks the take: each line's frames in
// order, a filler for what is no line (the heading, a pause, a stumble), the next line free, a
// line said again cheaply, and any other jump at a price. A line the walk leaves out, and that no
// search of the whole take finds either, was not said.
//
// The check judges only a take that fits the model well; otherwise it abstains and says why.
namespace yd::listening {

enum class LineHeard
{
    Heard,
    NotHeard,
    Unsure,
};

enum class Abstention
{
    None,        // judged
    TooShort,    // far less voice than the model reading has
    TooNoisy,    // the voice stands too little above the background
    UnlikeModel, // the take as a whole does not follow the model's lines
};

// Every figure the check decides by. The defaults were set on the benchmark's calibration takes
// (bench/listening); a caller has no reason to change them, the benchmark does to search them.
struct CheckSettings
{
    // The decoder's prices, in the units of the distance between two frames' features.
    float stayPrice = 0.3f;      // a model frame held over one more take frame
    float skipFramePrice = 0.3f; // a model frame passed over
    float repeatPrice = 4.0f;    // a line said again
    float backPrice = 8.0f;      // back to an earlier line (a restart)
    float jumpPrice = 40.0f;     // on past a line, or ending before the last
    // The filler's cost per frame over the take frame's nearest model frames: low, and lines
    // vanish into it; high, and the decoder forces any sound onto a line.
    float fillerMargin = 0.6f;

    // A line's fit is the mean over its frames of the distance to the model less the filler's
    // base; the take's fit the same over all its lines. A voice, a room and a noise move them
    // all together, so a line is judged by how far its fit lies from the take's.
    // A line the decoder took is heard when its fit is within this of the take's; else unsure.
    float heardMargin = 1.0f;
    // A line the decoder left out is not heard when a search of the whole take finds nothing
    // fitting better than this above the take's fit; else unsure. On the calibration takes a
    // line left out searched 0.34 or more above at 15 dB and better (0.11 at 10 dB). A line said
    // but left out by the decoder, which happened at 10 dB only, searched up to 0.39 above in a
    // take with two lines swapped, and up to 0.23 in takes that held every line, all of which
    // the fit gate below turns away.
    float foundMargin = 0.3f;

    // The take is judged only when its voice stands this far over its background (takes at
    // 10 dB measured 11.8 and more: anything noisier was never seen while these figures were
    // set)...
    double minSnrDb = 10;
    // ...it has this share of the model's voiced time (the least of a calibration take that held
    // every line was 0.47)...
    double minVoiceShare = 0.35;
    // ...the filler takes no more of its voice than this (calibration takes that held every line
    // stayed at 0.16 or under)...
    double maxFillerShare = 0.2;
    // ...and its lines fit the model this well on the whole: 0.2 or better at 15 dB and better;
    // babble at 10 dB went to 0.5, and there the decoder loses lines that were said.
    double maxTakeFit = 0.3;

    // Order findings (two adjacent lines said the other way round). On the calibration takes
    // the gates let through, every swap but one or two at 10 dB was named, and nothing else was.
    bool findOrder = true;
};

struct LineFinding
{
    int line = 0; // verse line
    LineHeard heard = LineHeard::Unsure;
    double fit = 0;           // as in heardMargin, or for a line left out the search's best
    double startSeconds = -1; // where the decoder heard it in the take; -1 when left out
    double endSeconds = -1;
};

// Two adjacent lines said in the wrong order: `later` came before `earlier`.
struct OrderFinding
{
    int earlier = 0;
    int later = 0;
};

struct RecitationCheck
{
    Abstention abstention = Abstention::None;
    std::vector<LineFinding>
        lines; // one per model line, in the model's order; empty when abstained
    std::vector<OrderFinding> order;

    // What the verdict was drawn from, for the benchmark and for a log line.
    double warp = 1;
    double snrDb = 0;
    double voiceShare = 0;
    double fillerShare = 0;
    double takeFit = 0;
    std::vector<int> decoded; // the lines in the order the decoder walked them

    bool judged() const { return abstention == Abstention::None; }
    // The lines not heard, in verse numbers.
    QList<int> notHeard() const;
};

// Checks a take (mono, any rate) against the model reading of the lines it should hold. It touches
// nothing but its arguments, so it may run on a worker thread: it costs about 0.02 s of one core
// per second of take, and holds the distances between every take frame and every model frame
// while it runs (some 30 MB for a whole piece said in 40 s).
RecitationCheck checkRecitation(std::span<const float> take, int rate, const ModelReading& model,
                                const CheckSettings& settings = {});

// "too short", "too noisy", "unlike the model"; empty for a judged take.
QString abstentionText(Abstention abstention);

} // namespace yd::listening
