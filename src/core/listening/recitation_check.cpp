#include "core/listening/recitation_check.h"

#include "core/listening/sound_features.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace yd::listening {

namespace {

constexpr float kUnreached = std::numeric_limits<float>::infinity();
// Cepstra 1..12 and their slopes: the spectrum's shape without its loudness, and how it moves.
constexpr int kCepstra = 12;
constexpr int kDims = 2 * kCepstra;
constexpr int kSlopeReach = 2;
// Power this far below a full-scale sine is nothing: the log of digital silence stays finite.
constexpr float kPowerFloor = 1e-10f;
// The filler's base at a take frame: its distance to the model frame at this rank (a share of
// all model frames). The nearest one alone would follow whichever model frame happens to sit
// closest; a few percent in is what a frame of no particular line reaches.
constexpr double kFillerRank = 0.02;
// Frames at most this far over the background are the background, for the noise estimate.
constexpr double kBackgroundDb = 3;
// The warps tried: the model's own voice (1), a deeper one down to kMinWarp, a child's up to
// kMaxWarp, in steps of about 6 %: a formant moves by less than a band between two of them.
constexpr double kWarpStep = 1.06;

// Features frame by frame, kDims each.
struct Features
{
    int frames = 0;
    std::vector<float> values;
    const float* at(int frame) const { return values.data() + ptrdiff_t(frame) * kDims; }
};

// Log mel bands to cepstra and slopes.
Features toFeatures(const std::vector<float>& logBands, int frames)
{
    static const std::vector<float> dct = [] {
        std::vector<float> m(size_t(kCepstra) * kMelBands);
        for (int c = 0; c < kCepstra; ++c)
            for (int b = 0; b < kMelBands; ++b)
                m[size_t(c) * kMelBands + size_t(b)] =
                    float(std::cos(std::numbers::pi * (c + 1) * (b + 0.5) / kMelBands));
        return m;
    }();
    Features features;
    features.frames = frames;
    features.values.assign(size_t(frames) * kDims, 0.0f);
    for (int f = 0; f < frames; ++f) {
        const float* bands = logBands.data() + ptrdiff_t(f) * kMelBands;
        float* out = features.values.data() + ptrdiff_t(f) * kDims;
        for (int c = 0; c < kCepstra; ++c) {
            float sum = 0;
            for (int b = 0; b < kMelBands; ++b)
                sum += dct[size_t(c) * kMelBands + size_t(b)] * bands[b];
            out[c] = sum;
        }
    }
    // Slopes by regression over kSlopeReach frames either side.
    float norm = 0;
    for (int k = 1; k <= kSlopeReach; ++k)
        norm += 2.0f * float(k * k);
    for (int f = 0; f < frames; ++f) {
        float* out = features.values.data() + ptrdiff_t(f) * kDims;
        for (int c = 0; c < kCepstra; ++c) {
            float sum = 0;
            for (int k = 1; k <= kSlopeReach; ++k) {
                const int after = std::min(frames - 1, f + k);
                const int before = std::max(0, f - k);
                sum += float(k) * (features.values[size_t(after) * kDims + size_t(c)] -
                                   features.values[size_t(before) * kDims + size_t(c)]);
            }
            out[kCepstra + c] = sum / norm;
        }
    }
    return features;
}

// Each dimension to zero mean and unit variance over the given features together: a microphone's
// colouring and a voice's overall timbre go, what changes from sound to sound stays.
void normalize(std::span<Features*> all)
{
    std::array<double, kDims> mean{};
    std::array<double, kDims> square{};
    double count = 0;
    for (const Features* f : all) {
        for (int i = 0; i < f->frames; ++i) {
            const float* v = f->at(i);
            for (int d = 0; d < kDims; ++d) {
                mean[size_t(d)] += v[d];
                square[size_t(d)] += double(v[d]) * v[d];
            }
        }
        count += f->frames;
    }
    if (count < 2)
        return;
    std::array<float, kDims> shift{};
    std::array<float, kDims> scale{};
    for (int d = 0; d < kDims; ++d) {
        const double m = mean[size_t(d)] / count;
        const double variance = square[size_t(d)] / count - m * m;
        shift[size_t(d)] = float(m);
        scale[size_t(d)] = float(1.0 / std::sqrt(std::max(variance, 1e-6)));
    }
    for (Features* f : all) {
        for (float* v = f->values.data(); v < f->values.data() + f->values.size(); v += kDims)
            for (int d = 0; d < kDims; ++d)
                v[d] = (v[d] - shift[size_t(d)]) * scale[size_t(d)];
    }
}

// The take and the model in the same features, at one warp.
struct Comparison
{
    double warp = 1;
    Features take;
    std::vector<Features> lines;
    std::vector<int> lineOffset; // where each line's frames start among all model frames
    int modelFrames = 0;
    // Every model frame's features, dimension by dimension (kDims × modelFrames), so that the
    // distances from one take frame to all of them run down contiguous memory.
    std::vector<float> modelByDimension;
};

// Distances from one take frame to every model frame.
void distanceRow(const float* x, const std::vector<float>& byDimension, int modelFrames, float* row)
{
    std::fill(row, row + modelFrames, 0.0f);
    for (int d = 0; d < kDims; ++d) {
        const float value = x[d];
        const float* m = byDimension.data() + ptrdiff_t(d) * modelFrames;
        for (int j = 0; j < modelFrames; ++j) {
            const float diff = value - m[j];
            row[j] += diff * diff;
        }
    }
    for (int j = 0; j < modelFrames; ++j)
        row[j] = std::sqrt(row[j]);
}

std::vector<float> byDimension(const std::vector<Features>& lines, int frames, int every)
{
    const int count = (frames + every - 1) / every;
    std::vector<float> out(size_t(kDims) * size_t(count));
    int i = 0;
    int column = 0;
    for (const Features& line : lines)
        for (int j = 0; j < line.frames; ++j, ++i) {
            if (i % every != 0)
                continue;
            for (int d = 0; d < kDims; ++d)
                out[size_t(d) * size_t(count) + size_t(column)] = line.at(j)[d];
            ++column;
        }
    return out;
}

Comparison compare(const Spectrogram& spectra, const VoiceFrames& voice,
                   const std::vector<int>& kept, const ModelReading& model, double warp)
{
    Comparison c;
    c.warp = warp;
    const std::vector<float> bands = melBands(spectra, warp);

    // The take's background, band by band: what the model's frames are heard through.
    std::array<double, kMelBands> noise{};
    int quiet = 0;
    for (int f = 0; f < spectra.frames; ++f) {
        if (spectra.levelDb[size_t(f)] > voice.floorDb + kBackgroundDb)
            continue;
        for (int b = 0; b < kMelBands; ++b)
            noise[size_t(b)] += bands[size_t(f) * kMelBands + size_t(b)];
        ++quiet;
    }
    for (double& n : noise)
        n = quiet > 0 ? n / quiet : 0.0;

    std::vector<float> logBands(kept.size() * kMelBands);
    for (size_t i = 0; i < kept.size(); ++i)
        for (int b = 0; b < kMelBands; ++b)
            logBands[i * kMelBands + size_t(b)] =
                std::log(bands[size_t(kept[i]) * kMelBands + size_t(b)] + kPowerFloor);
    c.take = toFeatures(logBands, int(kept.size()));

    // The model is brought to the level of the take's voice over its background, and the
    // background added: its quiet frames then sound like the take's quiet frames.
    const double takeVoice = std::pow(10.0, voice.voiceDb / 10);
    const double background = std::pow(10.0, voice.floorDb / 10);
    const double voiceOnly = std::max(takeVoice - background, takeVoice * 0.1);
    std::vector<Features*> modelFeatures;
    c.lines.reserve(model.lines().size());
    for (const ModelReading::Line& line : model.lines()) {
        const double gain = voiceOnly / std::pow(10.0, line.voiceDb / 10);
        std::vector<float> lineBands(line.bands.size());
        for (int f = 0; f < line.frames; ++f)
            for (int b = 0; b < kMelBands; ++b) {
                const size_t i = size_t(f) * kMelBands + size_t(b);
                lineBands[i] =
                    std::log(float(line.bands[i] * gain + noise[size_t(b)]) + kPowerFloor);
            }
        c.lineOffset.push_back(c.modelFrames);
        c.modelFrames += line.frames;
        c.lines.push_back(toFeatures(lineBands, line.frames));
    }
    for (Features& f : c.lines)
        modelFeatures.push_back(&f);
    normalize(modelFeatures);
    Features* takeFeatures[] = {&c.take};
    normalize(takeFeatures);
    c.modelByDimension = byDimension(c.lines, c.modelFrames, 1);
    return c;
}

// How closely the take's voiced frames lie to the model's, each to its nearest, over every third
// take frame and every other model frame: enough to rank the warps, at a tenth of a decode.
double nearestFit(const Comparison& c, const std::vector<bool>& voicedKept)
{
    constexpr int kEveryTake = 3;
    constexpr int kEveryModel = 2;
    const std::vector<float> sparse = byDimension(c.lines, c.modelFrames, kEveryModel);
    const int columns = (c.modelFrames + kEveryModel - 1) / kEveryModel;
    std::vector<float> row(static_cast<size_t>(columns));
    double sum = 0;
    int count = 0;
    for (int t = 0; t < c.take.frames; t += kEveryTake) {
        if (!voicedKept[size_t(t)])
            continue;
        distanceRow(c.take.at(t), sparse, columns, row.data());
        sum += *std::min_element(row.begin(), row.end());
        ++count;
    }
    return count > 0 ? sum / count : std::numeric_limits<double>::infinity();
}

// Distances from every take frame to every model frame, and the filler's base per take frame.
struct Distances
{
    int modelFrames = 0;
    std::vector<float> values; // take frames × model frames
    std::vector<float> fillerBase;
    const float* row(int t) const { return values.data() + ptrdiff_t(t) * modelFrames; }
};

Distances distances(const Comparison& c)
{
    Distances d;
    d.modelFrames = c.modelFrames;
    d.values.resize(size_t(c.take.frames) * size_t(c.modelFrames));
    d.fillerBase.resize(size_t(c.take.frames));
    const size_t rank = size_t(kFillerRank * c.modelFrames);
    std::vector<float> sorted(static_cast<size_t>(c.modelFrames));
    for (int t = 0; t < c.take.frames; ++t) {
        float* row = d.values.data() + ptrdiff_t(t) * c.modelFrames;
        distanceRow(c.take.at(t), c.modelByDimension, c.modelFrames, row);
        std::copy(row, row + c.modelFrames, sorted.begin());
        std::nth_element(sorted.begin(), sorted.begin() + ptrdiff_t(rank), sorted.end());
        d.fillerBase[size_t(t)] = sorted[rank];
    }
    return d;
}

// One line as the decoder heard it: take frames first..last (of the kept frames).
struct Segment
{
    int line = 0; // index among the model's lines
    int first = 0;
    int last = 0;
    float cost = 0; // distances and prices along its path
    int previous = -1;
};

struct Walk
{
    float cost = kUnreached;
    std::vector<Segment> segments; // in take order
    std::vector<bool> filler;      // per take frame: heard as no line
};

// The connected-line decoder (one pass over the take; see the header).
Walk decode(const Comparison& c, const Distances& d, const CheckSettings& s)
{
    const int lineCount = int(c.lines.size());
    const int frames = c.take.frames;
    // Per line, per model frame: the path's cost, where its line began, the cost before it, and
    // the segment before it.
    struct Cell
    {
        float cost = kUnreached;
        float entry = 0;
        int start = 0;
        int history = -1;
    };
    std::vector<std::vector<Cell>> cells(static_cast<size_t>(lineCount));
    for (int l = 0; l < lineCount; ++l)
        cells[size_t(l)].resize(size_t(c.lines[size_t(l)].frames));
    // The filler after k lines in order (k = 0: before the first), which remembers k so that
    // the line after it is still the free next one.
    struct Filler
    {
        float cost = kUnreached;
        int history = -1;
    };
    std::vector<Filler> filler(size_t(lineCount) + 1);
    filler[0].cost = 0;
    std::vector<Segment> segments;
    segments.reserve(size_t(frames) * size_t(lineCount) / 4 + 16);
    // Exits of the previous frame: the cost of a line just finished and its segment.
    std::vector<float> exitCost(static_cast<size_t>(lineCount), kUnreached);
    std::vector<int> exitSegment(static_cast<size_t>(lineCount), -1);
    // The price of going from "after `done` lines" to line m.
    const auto price = [&s](int done, int m) {
        if (m == done)
            return 0.0f;
        if (m == done - 1)
            return s.repeatPrice;
        if (m < done)
            return s.backPrice;
        return s.jumpPrice * float(m - done);
    };

    std::vector<float> entryCost(static_cast<size_t>(lineCount));
    std::vector<int> entryHistory(static_cast<size_t>(lineCount));
    for (int t = 0; t < frames; ++t) {
        for (int m = 0; m < lineCount; ++m) {
            float best = kUnreached;
            int history = -1;
            for (int k = 0; k <= lineCount; ++k) {
                const float p = price(k, m);
                if (filler[size_t(k)].cost + p < best) {
                    best = filler[size_t(k)].cost + p;
                    history = filler[size_t(k)].history;
                }
                if (k < lineCount && exitCost[size_t(k)] + price(k + 1, m) < best) {
                    best = exitCost[size_t(k)] + price(k + 1, m);
                    history = exitSegment[size_t(k)];
                }
            }
            entryCost[size_t(m)] = best;
            entryHistory[size_t(m)] = history;
        }
        const float* row = d.row(t);
        const float fillerCost = d.fillerBase[size_t(t)] + s.fillerMargin;
        // Fillers take this frame: staying, or coming from the line just finished.
        for (int k = lineCount; k >= 0; --k) {
            Filler& f = filler[size_t(k)];
            float best = f.cost;
            int history = f.history;
            if (k > 0 && exitCost[size_t(k) - 1] < best) {
                best = exitCost[size_t(k) - 1];
                history = exitSegment[size_t(k) - 1];
            }
            f.cost = best + fillerCost;
            f.history = history;
        }
        for (int l = 0; l < lineCount; ++l) {
            std::vector<Cell>& line = cells[size_t(l)];
            const float* local = row + c.lineOffset[size_t(l)];
            const int n = int(line.size());
            for (int j = n - 1; j >= 0; --j) {
                Cell best = line[size_t(j)];
                best.cost += s.stayPrice;
                if (j >= 1 && line[size_t(j) - 1].cost < best.cost)
                    best = line[size_t(j) - 1];
                if (j >= 2 && line[size_t(j) - 2].cost + s.skipFramePrice < best.cost) {
                    best = line[size_t(j) - 2];
                    best.cost += s.skipFramePrice;
                }
                if (j == 0 && entryCost[size_t(l)] < best.cost) {
                    best.cost = entryCost[size_t(l)];
                    best.entry = entryCost[size_t(l)];
                    best.start = t;
                    best.history = entryHistory[size_t(l)];
                }
                best.cost += local[j];
                line[size_t(j)] = best;
            }
            const Cell& last = line[size_t(n) - 1];
            exitCost[size_t(l)] = last.cost;
            exitSegment[size_t(l)] = -1;
            if (last.cost < kUnreached) {
                exitSegment[size_t(l)] = int(segments.size());
                segments.push_back({l, last.start, t, last.cost - last.entry, last.history});
            }
        }
    }

    // The end: after the last line, or earlier at the price of the lines left.
    Walk walk;
    int history = -1;
    for (int k = 0; k <= lineCount; ++k) {
        const float p = s.jumpPrice * float(lineCount - k);
        if (filler[size_t(k)].cost + p < walk.cost) {
            walk.cost = filler[size_t(k)].cost + p;
            history = filler[size_t(k)].history;
        }
        if (k < lineCount &&
            exitCost[size_t(k)] + s.jumpPrice * float(lineCount - k - 1) < walk.cost) {
            walk.cost = exitCost[size_t(k)] + s.jumpPrice * float(lineCount - k - 1);
            history = exitSegment[size_t(k)];
        }
    }
    for (int at = history; at >= 0; at = segments[size_t(at)].previous)
        walk.segments.push_back(segments[size_t(at)]);
    std::reverse(walk.segments.begin(), walk.segments.end());
    walk.filler.assign(size_t(frames), true);
    for (const Segment& segment : walk.segments)
        for (int t = segment.first; t <= segment.last; ++t)
            walk.filler[size_t(t)] = false;
    return walk;
}

// The best fit of one line anywhere in the take: a path through all its frames, starting and
// ending where it likes, its mean distance over the filler's base.
double searchFit(const Comparison& c, const Distances& d, int line, const CheckSettings& s)
{
    const int n = c.lines[size_t(line)].frames;
    const int offset = c.lineOffset[size_t(line)];
    struct Cell
    {
        float cost = kUnreached;
        int start = 0;
    };
    std::vector<Cell> cells(static_cast<size_t>(n));
    double best = std::numeric_limits<double>::infinity();
    for (int t = 0; t < c.take.frames; ++t) {
        const float* local = d.row(t) + offset;
        const float base = d.fillerBase[size_t(t)];
        for (int j = n - 1; j >= 0; --j) {
            Cell cell = cells[size_t(j)];
            cell.cost += s.stayPrice;
            if (j >= 1 && cells[size_t(j) - 1].cost < cell.cost)
                cell = cells[size_t(j) - 1];
            if (j >= 2 && cells[size_t(j) - 2].cost + s.skipFramePrice < cell.cost) {
                cell = cells[size_t(j) - 2];
                cell.cost += s.skipFramePrice;
            }
            if (j == 0 && cell.cost > 0) {
                cell.cost = 0;
                cell.start = t;
            }
            cell.cost += local[j] - base;
            cells[size_t(j)] = cell;
        }
        const Cell& last = cells[size_t(n) - 1];
        if (last.cost < kUnreached)
            best = std::min(best, double(last.cost) / (t - last.start + 1));
    }
    return best;
}

double segmentFit(const Segment& segment, const Distances& d)
{
    double base = 0;
    for (int t = segment.first; t <= segment.last; ++t)
        base += d.fillerBase[size_t(t)];
    return (segment.cost - base) / (segment.last - segment.first + 1);
}

std::vector<double> warps()
{
    std::vector<double> all;
    for (double w = 1.0; w / kWarpStep >= kMinWarp; w /= kWarpStep)
        all.push_back(w / kWarpStep);
    std::reverse(all.begin(), all.end());
    for (double w = 1.0; w <= kMaxWarp; w *= kWarpStep)
        all.push_back(w);
    return all;
}

} // namespace

QList<int> RecitationCheck::notHeard() const
{
    QList<int> lost;
    for (const LineFinding& line : lines)
        if (line.heard == LineHeard::NotHeard)
            lost.append(line.line);
    return lost;
}

QString abstentionText(Abstention abstention)
{
    switch (abstention) {
    case Abstention::None:
        return {};
    case Abstention::TooShort:
        return QStringLiteral("too short");
    case Abstention::TooNoisy:
        return QStringLiteral("too noisy");
    case Abstention::UnlikeModel:
        return QStringLiteral("unlike the model");
    }
    return {};
}

RecitationCheck checkRecitation(std::span<const float> take, int rate, const ModelReading& model,
                                const CheckSettings& settings)
{
    RecitationCheck check;
    const std::vector<float> sound = toFeatureRate(take, rate);
    const Spectrogram spectra = spectrogram(sound);
    const VoiceFrames voice = findVoice(spectra);
    const double modelSeconds = model.voicedSeconds();
    check.voiceShare = modelSeconds > 0 ? voice.voicedCount * kFrameSeconds / modelSeconds : 0;
    check.snrDb = voice.snrDb;
    // Noise first: in loud noise much of a voice is taken for background, and the take would
    // seem short when it is drowned.
    if (model.isEmpty() || voice.voicedCount == 0) {
        check.abstention = Abstention::TooShort;
        return check;
    }
    if (check.snrDb < settings.minSnrDb) {
        check.abstention = Abstention::TooNoisy;
        return check;
    }
    if (check.voiceShare < settings.minVoiceShare) {
        check.abstention = Abstention::TooShort;
        return check;
    }
    const std::vector<int> kept = keptFrames(voice, true);

    // The warp under which the take's sounds lie nearest the model's.
    std::vector<bool> voicedKept(kept.size());
    for (size_t i = 0; i < kept.size(); ++i)
        voicedKept[i] = voice.voiced[size_t(kept[i])];
    std::optional<Comparison> chosen;
    double chosenFit = 0;
    for (const double warp : warps()) {
        Comparison c = compare(spectra, voice, kept, model, warp);
        const double fit = nearestFit(c, voicedKept);
        if (!chosen || fit < chosenFit) {
            chosen = std::move(c);
            chosenFit = fit;
        }
    }
    const Comparison& c = *chosen;
    const Distances d = distances(c);
    const Walk walk = decode(c, d, settings);
    check.warp = c.warp;

    int voiced = 0;
    int voicedFiller = 0;
    for (size_t i = 0; i < kept.size(); ++i) {
        if (!voicedKept[i])
            continue;
        ++voiced;
        if (walk.filler[i])
            ++voicedFiller;
    }
    check.fillerShare = voiced > 0 ? double(voicedFiller) / voiced : 1.0;
    double fitSum = 0;
    int fitFrames = 0;
    for (const Segment& segment : walk.segments) {
        fitSum += segmentFit(segment, d) * (segment.last - segment.first + 1);
        fitFrames += segment.last - segment.first + 1;
        check.decoded.push_back(model.lines()[size_t(segment.line)].number);
    }
    check.takeFit = fitFrames > 0 ? fitSum / fitFrames : std::numeric_limits<double>::infinity();
    if (check.fillerShare > settings.maxFillerShare || check.takeFit > settings.maxTakeFit) {
        check.abstention = Abstention::UnlikeModel;
        return check;
    }

    const auto seconds = [&kept](int keptFrame) {
        return (kept[size_t(keptFrame)] * double(kFrameHop) + kFrameLength / 2.0) / kFeatureRate;
    };
    for (int l = 0; l < int(model.lines().size()); ++l) {
        LineFinding finding;
        finding.line = model.lines()[size_t(l)].number;
        const Segment* best = nullptr;
        double bestFit = 0;
        for (const Segment& segment : walk.segments) {
            if (segment.line != l)
                continue;
            const double fit = segmentFit(segment, d);
            if (!best || fit < bestFit) {
                best = &segment;
                bestFit = fit;
            }
        }
        if (best) {
            finding.fit = bestFit;
            finding.heard = bestFit - check.takeFit <= settings.heardMargin ? LineHeard::Heard
                                                                            : LineHeard::Unsure;
            finding.startSeconds = seconds(best->first);
            finding.endSeconds = seconds(best->last);
        } else {
            finding.fit = searchFit(c, d, l, settings);
            finding.heard = finding.fit - check.takeFit > settings.foundMargin ? LineHeard::NotHeard
                                                                               : LineHeard::Unsure;
        }
        check.lines.push_back(finding);
    }

    if (settings.findOrder) {
        // Line l+1 walked before any l, and l after it: the two were said the other way round.
        for (size_t i = 0; i + 1 < walk.segments.size(); ++i) {
            const int later = walk.segments[i].line;
            if (later == 0)
                continue;
            const int earlier = later - 1;
            bool earlierBefore = false;
            for (size_t k = 0; k < i; ++k)
                earlierBefore = earlierBefore || walk.segments[k].line == earlier;
            if (!earlierBefore && walk.segments[i + 1].line == earlier &&
                check.lines[size_t(earlier)].heard == LineHeard::Heard &&
                check.lines[size_t(later)].heard == LineHeard::Heard)
                check.order.push_back(
                    {model.lines()[size_t(earlier)].number, model.lines()[size_t(later)].number});
        }
    }
    return check;
}

} // namespace yd::listening
