#include "core/voice/take_checks.h"

#include "core/voice/speech_span.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;

namespace yd::voice {

namespace {

double toDb(double rms)
{
    return 20.0 * std::log10(std::max(rms, 1e-9));
}

// How far apart the loud and the quiet tenth of the windows lie.
double spreadDb(std::vector<double> windows)
{
    if (windows.size() < 10)
        return 100.0; // too short to tell; the length check speaks for it
    std::sort(windows.begin(), windows.end());
    const double quiet = windows[windows.size() / 10];
    const double loud = windows[windows.size() * 9 / 10];
    return toDb(loud) - toDb(quiet);
}

bool clipped(std::span<const float> mono)
{
    int run = 0;
    for (const float s : mono) {
        run = std::fabs(s) >= kClipLevel ? run + 1 : 0;
        if (run >= kClipRun)
            return true;
    }
    return false;
}

} // namespace

int spokenCharacters(const QString& text)
{
    int count = 0;
    for (const char32_t c : text.toUcs4()) {
        if (QChar::isLetterOrNumber(c))
            ++count;
    }
    return count;
}

TakeCheck checkTake(std::span<const float> mono, int rate, int characters)
{
    TakeCheck check;
    check.characters = characters;
    const SpeechSpan span = findSpeech(mono, rate);
    if (!span.heard() || rate <= 0) {
        check.problems.append(TakeProblem::NoSpeech);
        return check;
    }
    if (spreadDb(span.windowRms) < kSpeechSpreadDb) {
        check.problems.append(TakeProblem::Noise);
        return check;
    }
    const std::span<const float> voice =
        mono.subspan(size_t(span.first), size_t(span.end - span.first));
    for (const float s : voice)
        check.peak = std::max(check.peak, double(std::fabs(s)));
    check.voiceSeconds = double(voice.size()) / rate;
    if (check.peak < kQuietPeak)
        check.problems.append(TakeProblem::TooQuiet);
    if (clipped(mono))
        check.problems.append(TakeProblem::Clipped);
    if (characters > 0 && check.voiceSeconds < kMinSecondsPerChar * characters)
        check.problems.append(TakeProblem::TooShort);
    if (characters > 0 && check.voiceSeconds > kMaxSecondsPerChar * characters)
        check.problems.append(TakeProblem::TooLong);
    return check;
}

QString problemText(TakeProblem problem, const TakeCheck& check)
{
    const QString seconds = QString::number(check.voiceSeconds, 'f', 1);
    switch (problem) {
    case TakeProblem::NoSpeech:
        return u"没有听到说话声。请检查话筒，靠近一点再录。"_s;
    case TakeProblem::Noise:
        return u"只录到了杂音，听不出说话声。请在安静些的地方再录。"_s;
    case TakeProblem::TooQuiet:
        return u"声音太小。请靠近话筒，或者大声一点再录。"_s;
    case TakeProblem::Clipped:
        return u"声音太响，有的地方破音了。请离话筒远一点再录。"_s;
    case TakeProblem::TooShort:
        return u"读得太快了：这两句有 %1 个字，只读了 %2 秒，至少要 %3 秒。"_s.arg(check.characters)
            .arg(seconds)
            .arg(QString::number(kMinSecondsPerChar * check.characters, 'f', 1));
    case TakeProblem::TooLong:
        return u"读得太长了：这两句有 %1 个字，读了 %2 秒，最多 %3 秒。"_s.arg(check.characters)
            .arg(seconds)
            .arg(QString::number(kMaxSecondsPerChar * check.characters, 'f', 1));
    }
    return {};
}

} // namespace yd::voice
