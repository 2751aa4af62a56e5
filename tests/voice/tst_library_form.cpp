// A take on its way into the narration library: trimmed to the voice, its offset gone, mono at
// the library's rate and loudness, encoded in-process to an mp3 that a decoder starts where the
// voice starts; and the take itself kept losslessly.
#include "core/voice/library_form.h"
#include "core/voice/loudness.h"
#include "support/voice_takes.h"

#include <QTest>

#include <cmath>
#include <numeric>

using namespace yd;
using namespace yd::test;
using namespace yd::voice;

namespace {

// Interleaved stereo from mono, the right channel a little quieter.
std::vector<float> stereo(const std::vector<float>& mono)
{
    std::vector<float> out;
    out.reserve(mono.size() * 2);
    for (const float s : mono) {
        out.push_back(s);
        out.push_back(s * 0.9f);
    }
    return out;
}

double meanOf(const std::vector<float>& x)
{
    return std::accumulate(x.begin(), x.end(), 0.0) / double(x.size());
}

} // namespace

class TestLibraryForm : public QObject
{
    Q_OBJECT

private slots:
    // A stereo take at 48 kHz with an offset, hiss and long silences either side comes out as
    // the voice alone, mono at 22.05 kHz, offset removed, at -16 LUFS under -1 dBTP, starting
    // within the 5 ms lead-in.
    void takeIsBroughtToTheLibrarysForm()
    {
        const std::vector<float> take = spokenTake({.leadSeconds = 0.8,
                                                    .voiceSeconds = 2.0,
                                                    .tailSeconds = 1.6,
                                                    .peak = 0.3,
                                                    .offset = 0.04});
        const std::optional<PreparedVoice> voice = prepareVoice(stereo(take), 48000, 2);
        QVERIFY(voice);
        const std::vector<float>& out = voice->levelled;
        // The voice runs 2 s; the lead-in and tail add a few tens of milliseconds, the silences
        // around it are gone.
        QVERIFY2(voice->seconds() > 1.9 && voice->seconds() < 2.15,
                 qPrintable(QString::number(voice->seconds())));
        QVERIFY2(std::fabs(meanOf(out)) < 0.001, qPrintable(QString::number(meanOf(out))));
        const double onset = firstSoundMs(out, kNarrationRate, kLeadInSilence);
        QVERIFY2(onset >= 0 && onset <= kLeadInMs + 2.0, qPrintable(QString::number(onset)));
        const Loudness level = measureLoudness(out, kNarrationRate);
        QVERIFY2(std::fabs(level.lufs - kTargetLufs) <= 0.5,
                 qPrintable(QString::number(level.lufs)));
        QVERIFY2(level.truePeakDbtp <= kTruePeakCeilingDbtp + 0.1,
                 qPrintable(QString::number(level.truePeakDbtp)));
    }

    // The mp3 is the library's form (mono, 22.05 kHz, 64 kbit/s), and decoded it starts with
    // the voice within the lead-in and lasts as long as the prepared voice: the encoder's
    // delay is written into the file and taken away by the decoder.
    void mp3StartsWithItsVoice()
    {
        const std::optional<PreparedVoice> voice =
            prepareVoice(spokenTake({.leadSeconds = 0.5, .voiceSeconds = 3.0}), 48000, 1);
        QVERIFY(voice);
        const Mp3Result encoded = encodeLibraryMp3(*voice);
        QVERIFY2(!encoded.mp3.isEmpty(), qPrintable(encoded.error));
        const std::optional<SoundHeader> header = soundHeader(encoded.mp3);
        QVERIFY(header);
        QCOMPARE(header->container, SoundHeader::Container::Mp3);
        QCOMPARE(header->channels, 1);
        QCOMPARE(header->rate, kNarrationRate);
        const double kbps = encoded.mp3.size() * 8.0 / 1000.0 / voice->seconds();
        QVERIFY2(std::fabs(kbps - kNarrationKbps) < 6, qPrintable(QString::number(kbps)));

        const DecodeResult decoded = decodeSoundBytes(encoded.mp3, 60);
        QVERIFY(decoded.sound);
        QVERIFY(std::fabs(decoded.sound->seconds() - voice->seconds()) < 0.005);
        const double onset = firstSoundMs(decoded.sound->samples, kNarrationRate, kLeadInSilence);
        QVERIFY2(onset >= 0 && onset <= kLeadInMs + 2.0, qPrintable(QString::number(onset)));
        const Loudness level = measureLoudness(decoded.sound->samples, kNarrationRate);
        QVERIFY2(std::fabs(level.lufs - kTargetLufs) <= 1.0,
                 qPrintable(QString::number(level.lufs)));
    }

    // A take that hits full scale still comes out with no decoded sample near clipping.
    void loudTakeDoesNotClipWhenDecoded()
    {
        std::vector<float> take = spokenTake({.peak = 1.0});
        for (float& s : take)
            s = std::clamp(s * 3.0f, -1.0f, 1.0f);
        const std::optional<PreparedVoice> voice = prepareVoice(take, 48000, 1);
        QVERIFY(voice);
        const Mp3Result encoded = encodeLibraryMp3(*voice);
        QVERIFY2(!encoded.mp3.isEmpty(), qPrintable(encoded.error));
        const std::optional<float> peak = decodedPeak(encoded.mp3);
        QVERIFY(peak);
        QVERIFY2(*peak <= kDecodedPeakLimit, qPrintable(QString::number(*peak)));
    }

    void silenceHasNoVoice()
    {
        QVERIFY(!prepareVoice(std::vector<float>(48000 * 3, 0.0f), 48000, 1));
        QVERIFY(!prepareVoice(spokenTake({.peak = 0}), 48000, 1));
    }

    // The take as recorded comes back from its FLAC sample for sample.
    void takeIsKeptLosslessly()
    {
        const PracticeTake take = practiceTakeOf(spokenTake({.peak = 0.7}));
        std::vector<qint16> pcm(size_t(take.pcm.size() / 2));
        std::memcpy(pcm.data(), take.pcm.constData(), size_t(take.pcm.size()));
        const QByteArray flac = encodeFlac(pcm, 48000, 1);
        QVERIFY(!flac.isEmpty());
        QVERIFY(flac.size() < take.pcm.size());
        const DecodeResult decoded = decodeSoundBytes(flac, 60);
        QVERIFY(decoded.sound);
        QCOMPARE(decoded.sound->samples.size(), pcm.size());
        for (size_t i = 0; i < pcm.size(); ++i) {
            if (std::lround(decoded.sound->samples[i] * 32768.0f) != pcm[i])
                QFAIL(qPrintable(QStringLiteral("sample %1 differs").arg(i)));
        }
    }
};

QTEST_GUILESS_MAIN(TestLibraryForm)
#include "tst_library_form.moc"
