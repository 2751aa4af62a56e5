#include "core/reader/audio_convert.h"
#include "support/audio_probe.h"

#include <QTest>

#include <cmath>
#include <cstring>
#include <limits>

using namespace yd;

namespace {

constexpr double kPi = 3.14159265358979323846;

std::vector<float> sine(double frequency, int rate, qsizetype frames, int channels,
                        double amplitude = 0.5)
{
    std::vector<float> out;
    for (qsizetype f = 0; f < frames; ++f) {
        const auto value =
            static_cast<float>(amplitude * std::sin(2 * kPi * frequency * double(f) / rate));
        for (int c = 0; c < channels; ++c)
            out.push_back(value);
    }
    return out;
}

std::vector<float> resampleInBlocks(int inRate, int outRate, int channels,
                                    const std::vector<float>& in, qsizetype blockFrames)
{
    Resampler resampler(inRate, outRate, channels);
    std::vector<float> out;
    const auto block = static_cast<size_t>(blockFrames * channels);
    for (size_t at = 0; at < in.size(); at += block) {
        const size_t n = std::min(block, in.size() - at);
        resampler.push(std::span<const float>(in).subspan(at, n), out);
    }
    resampler.finish(out);
    return out;
}

// One channel of interleaved frames.
std::vector<double> channel(const std::vector<float>& frames, int channels, int which)
{
    std::vector<double> out;
    for (size_t i = static_cast<size_t>(which); i < frames.size(); i += size_t(channels))
        out.push_back(frames[i]);
    return out;
}

// The amplitude of the sinusoid at `frequency` that best fits the samples (least squares over
// a sine and a cosine), and what is left once it is taken away, as RMS.
struct Fit
{
    double amplitude = 0;
    double residualRms = 0;
};

Fit fitSinusoid(const std::vector<double>& x, double frequency, int rate)
{
    double ss = 0, cc = 0, sc = 0, xs = 0, xc = 0;
    for (size_t n = 0; n < x.size(); ++n) {
        const double s = std::sin(2 * kPi * frequency * double(n) / rate);
        const double c = std::cos(2 * kPi * frequency * double(n) / rate);
        ss += s * s;
        cc += c * c;
        sc += s * c;
        xs += x[n] * s;
        xc += x[n] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (xs * cc - xc * sc) / det;
    const double b = (xc * ss - xs * sc) / det;
    double residual = 0;
    for (size_t n = 0; n < x.size(); ++n) {
        const double e = x[n] - a * std::sin(2 * kPi * frequency * double(n) / rate) -
                         b * std::cos(2 * kPi * frequency * double(n) / rate);
        residual += e * e;
    }
    return {std::hypot(a, b), std::sqrt(residual / double(x.size()))};
}

// The amplitude of one frequency over a Blackman-Harris window (Goertzel), so that the tone's
// own leakage does not mask what lies a few kilohertz away.
double goertzelAmplitude(const std::vector<double>& x, double frequency, int rate)
{
    const double w = 2 * kPi * frequency / rate;
    const double coefficient = 2 * std::cos(w);
    double s1 = 0, s2 = 0, windowSum = 0;
    const double n1 = double(x.size() - 1);
    for (size_t n = 0; n < x.size(); ++n) {
        const double t = 2 * kPi * double(n) / n1;
        const double window =
            0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        windowSum += window;
        const double s0 = x[n] * window + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    return 2 * std::sqrt(std::max(power, 0.0)) / windowSum;
}

double decibels(double ratio)
{
    return 20 * std::log10(std::max(ratio, 1e-12));
}

template <typename T> QByteArray bytesOf(std::initializer_list<T> values)
{
    QByteArray out;
    for (T v : values)
        out.append(reinterpret_cast<const char*>(&v), sizeof(T));
    return out;
}

} // namespace

class TestAudioConvert : public QObject
{
    Q_OBJECT

private slots:
    void resampledSound_data()
    {
        QTest::addColumn<int>("inRate");
        QTest::addColumn<int>("outRate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("inFrames");
        QTest::newRow("same rate") << 48000 << 48000 << 2 << 4800;
        QTest::newRow("doubling") << 24000 << 48000 << 2 << 4800;
        QTest::newRow("halving, odd length") << 96000 << 48000 << 2 << 9601;
        QTest::newRow("44.1 kHz up") << 44100 << 48000 << 1 << 4410;
        QTest::newRow("48 kHz down to 44.1") << 48000 << 44100 << 2 << 4800;
        QTest::newRow("narration rate") << 22050 << 48000 << 2 << 22050;
        QTest::newRow("8 kHz, six channels") << 8000 << 48000 << 6 << 1600;
    }
    // A 440 Hz tone comes out as the same tone at the new rate, in time with the input (no
    // delay), in every channel, and the length follows the rate ratio.
    void resampledSound()
    {
        QFETCH(int, inRate);
        QFETCH(int, outRate);
        QFETCH(int, channels);
        QFETCH(int, inFrames);
        const std::vector<float> out = resampleInBlocks(
            inRate, outRate, channels, sine(440, inRate, inFrames, channels), 1024);
        const double expectedFrames = double(inFrames) * outRate / inRate;
        const double frames = double(out.size()) / channels;
        QVERIFY2(
            std::abs(frames - expectedFrames) <= 1.0,
            qPrintable(QStringLiteral("%1 frames, expected %2").arg(frames).arg(expectedFrames)));
        const std::vector<float> ideal = sine(440, outRate, qsizetype(frames), 1);
        // The filter settles within a few milliseconds of either end.
        const auto edge = static_cast<size_t>(outRate / 50);
        for (int c = 0; c < channels; ++c) {
            const std::vector<double> got = channel(out, channels, c);
            for (size_t j = edge; j + edge < got.size(); ++j) {
                if (std::abs(got[j] - ideal[j]) > 1e-3)
                    QFAIL(qPrintable(QStringLiteral("frame %1 channel %2: %3, expected %4")
                                         .arg(j)
                                         .arg(c)
                                         .arg(got[j])
                                         .arg(ideal[j])));
            }
        }
    }

    void nothingInNothingOut()
    {
        QCOMPARE(resampleInBlocks(22050, 48000, 2, {}, 1024).size(), size_t(0));
    }

    // The narration's 7 kHz sibilant band, brought from 22.05 kHz to the device's 48 kHz: the
    // mirror images of the tone (k * 22.05 kHz +- 7 kHz, folded into the output band) and
    // everything else that is not the tone stay at least 60 dB below it.
    void imagesStayFarBelowTheTone()
    {
        constexpr int inRate = 22050;
        constexpr int outRate = 48000;
        constexpr double tone = 7000;
        const std::vector<float> out =
            resampleInBlocks(inRate, outRate, 1, sine(tone, inRate, inRate, 1, 0.8), 4096);
        // Half a second from the middle, clear of the start and the end.
        std::vector<double> x = channel(out, 1, 0);
        x = std::vector<double>(x.begin() + outRate / 4, x.begin() + outRate * 3 / 4);

        const double level = goertzelAmplitude(x, tone, outRate);
        QVERIFY2(std::abs(decibels(level / 0.8)) < 0.5, qPrintable(QString::number(level)));
        for (int k = 1; k <= 4; ++k) {
            for (const double image : {k * double(inRate) - tone, k * double(inRate) + tone}) {
                double folded = std::fmod(image, double(outRate));
                if (folded > outRate / 2.0)
                    folded = outRate - folded;
                const double below = decibels(level / goertzelAmplitude(x, folded, outRate));
                QVERIFY2(below >= 60, qPrintable(QStringLiteral("image at %1 Hz only %2 dB down")
                                                     .arg(folded)
                                                     .arg(below, 0, 'f', 1)));
            }
        }
        const Fit fit = fitSinusoid(x, tone, outRate);
        const double rest = decibels(fit.amplitude / std::sqrt(2.0) / fit.residualRms);
        QVERIFY2(rest >= 60, qPrintable(QStringLiteral("all else only %1 dB down").arg(rest)));
    }

    void blockSizeDoesNotMatter_data()
    {
        QTest::addColumn<int>("inRate");
        QTest::addColumn<int>("outRate");
        QTest::newRow("44.1 to 48") << 44100 << 48000;
        QTest::newRow("48 to 44.1") << 48000 << 44100;
        QTest::newRow("11.025 to 48") << 11025 << 48000;
        QTest::newRow("same") << 48000 << 48000;
    }
    // A file is decoded in blocks of whatever size the decoder returns; block edges must not
    // show in the output.
    void blockSizeDoesNotMatter()
    {
        QFETCH(int, inRate);
        QFETCH(int, outRate);
        std::vector<float> in;
        for (int f = 0; f < 5000; ++f) {
            in.push_back(std::sin(f * 0.05f));
            in.push_back(std::cos(f * 0.031f));
        }
        const std::vector<float> whole = resampleInBlocks(inRate, outRate, 2, in, 5000);
        for (qsizetype block : {1, 2, 7, 441, 1024}) {
            const std::vector<float> pieces = resampleInBlocks(inRate, outRate, 2, in, block);
            QCOMPARE(pieces.size(), whole.size());
            QVERIFY2(pieces == whole, qPrintable(QStringLiteral("block %1").arg(block)));
        }
    }

    void mixChannels_data()
    {
        QTest::addColumn<int>("inChannels");
        QTest::addColumn<int>("outChannels");
        QTest::addColumn<std::vector<float>>("in");
        QTest::addColumn<std::vector<float>>("expected");
        QTest::newRow("mono to stereo") << 1 << 2 << std::vector<float>{0.1f, -0.2f}
                                        << std::vector<float>{0.1f, 0.1f, -0.2f, -0.2f};
        QTest::newRow("stereo to mono") << 2 << 1 << std::vector<float>{0.2f, 0.4f, -1.0f, 1.0f}
                                        << std::vector<float>{0.3f, 0.0f};
        QTest::newRow("stereo kept") << 2 << 2 << std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}
                                     << std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f};
        QTest::newRow("six to stereo keeps front pair")
            << 6 << 2 << std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}
            << std::vector<float>{0.1f, 0.2f};
        QTest::newRow("stereo to four channels") << 2 << 4 << std::vector<float>{0.1f, 0.2f}
                                                 << std::vector<float>{0.1f, 0.2f, 0.0f, 0.0f};
        QTest::newRow("incomplete frame dropped")
            << 2 << 1 << std::vector<float>{0.2f, 0.4f, 0.9f} << std::vector<float>{0.3f};
    }
    void mixChannels()
    {
        QFETCH(int, inChannels);
        QFETCH(int, outChannels);
        QFETCH(std::vector<float>, in);
        QFETCH(std::vector<float>, expected);
        std::vector<float> out;
        yd::mixChannels(in, inChannels, outChannels, out);
        QCOMPARE(out.size(), expected.size());
        for (size_t i = 0; i < out.size(); ++i)
            QVERIFY2(std::abs(out[i] - expected[i]) < 1e-6f, qPrintable(QString::number(i)));
    }

    void appendSamples_data()
    {
        QTest::addColumn<QAudioFormat::SampleFormat>("format");
        QTest::addColumn<float>("sample");
        QTest::addColumn<QByteArray>("expected");
        const float nan = std::numeric_limits<float>::quiet_NaN();
        QTest::newRow("int16 zero") << QAudioFormat::Int16 << 0.0f << bytesOf<qint16>({0});
        QTest::newRow("int16 half") << QAudioFormat::Int16 << 0.5f << bytesOf<qint16>({16384});
        QTest::newRow("int16 top code")
            << QAudioFormat::Int16 << 32767.0f / 32768.0f << bytesOf<qint16>({32767});
        QTest::newRow("int16 full positive clips to top")
            << QAudioFormat::Int16 << 1.0f << bytesOf<qint16>({32767});
        QTest::newRow("int16 full negative")
            << QAudioFormat::Int16 << -1.0f << bytesOf<qint16>({-32768});
        QTest::newRow("int16 over range")
            << QAudioFormat::Int16 << 1.7f << bytesOf<qint16>({32767});
        QTest::newRow("int16 under range")
            << QAudioFormat::Int16 << -3.0f << bytesOf<qint16>({-32768});
        QTest::newRow("int16 rounds")
            << QAudioFormat::Int16 << 100.6f / 32768.0f << bytesOf<qint16>({101});
        QTest::newRow("int16 nan is silence") << QAudioFormat::Int16 << nan << bytesOf<qint16>({0});
        QTest::newRow("int32 half") << QAudioFormat::Int32 << 0.5f << bytesOf<qint32>({1 << 30});
        QTest::newRow("int32 clips")
            << QAudioFormat::Int32 << 2.0f << bytesOf<qint32>({std::numeric_limits<qint32>::max()});
        QTest::newRow("uint8 zero is mid") << QAudioFormat::UInt8 << 0.0f << bytesOf<quint8>({128});
        QTest::newRow("uint8 bottom") << QAudioFormat::UInt8 << -1.0f << bytesOf<quint8>({0});
        QTest::newRow("uint8 top") << QAudioFormat::UInt8 << 1.0f << bytesOf<quint8>({255});
        QTest::newRow("float kept") << QAudioFormat::Float << 0.25f << bytesOf<float>({0.25f});
        QTest::newRow("float clipped") << QAudioFormat::Float << -1.5f << bytesOf<float>({-1.0f});
        QTest::newRow("float nan is silence")
            << QAudioFormat::Float << nan << bytesOf<float>({0.0f});
        QTest::newRow("unknown format writes nothing")
            << QAudioFormat::Unknown << 0.5f << QByteArray();
    }
    void appendSamples()
    {
        QFETCH(QAudioFormat::SampleFormat, format);
        QFETCH(float, sample);
        QFETCH(QByteArray, expected);
        QByteArray out("x");
        const float samples[] = {sample};
        yd::appendSamples(samples, format, out);
        QCOMPARE(out, QByteArray("x") + expected);
    }

    // 16-bit stereo at the output rate is what most narration is; it must reach the device
    // bit for bit.
    void deviceFormatPassesThroughUnchanged()
    {
        QAudioFormat format;
        format.setSampleRate(48000);
        format.setChannelCount(2);
        format.setSampleFormat(QAudioFormat::Int16);
        std::vector<qint16> original;
        for (int i = 0; i < 3000; ++i)
            original.push_back(static_cast<qint16>((i * 7919) % 65536 - 32768));
        std::vector<float> decoded;
        for (qint16 s : original)
            decoded.push_back(static_cast<float>(s) / 32768.0f);
        StreamConverter converter(48000, 2, format);
        QByteArray out;
        converter.convert(std::span<const float>(decoded).first(1000), out);
        converter.convert(std::span<const float>(decoded).subspan(1000), out);
        converter.finish(out);
        QCOMPARE(out.size(), qsizetype(original.size() * sizeof(qint16)));
        QVERIFY(std::memcmp(out.constData(), original.data(), out.size()) == 0);
    }

    void slowTempoKeepsPitchAndStretchesLength_data()
    {
        QTest::addColumn<int>("inRate");
        QTest::addColumn<int>("inChannels");
        QTest::addColumn<double>("tempo");
        QTest::addColumn<int>("blockFrames");
        QTest::newRow("mp3 narration, 44.1 kHz mono") << 44100 << 1 << 0.75 << 1152;
        QTest::newRow("22.05 kHz mono, odd blocks") << 22050 << 1 << 0.75 << 333;
        QTest::newRow("48 kHz stereo, one block") << 48000 << 2 << 0.75 << 96000;
    }
    // What the child hears at 慢速: the same 440 Hz note (within 2 %), starting when the file
    // starts, lasting 1 / tempo as long, and never breaking up where the sound is spliced.
    void slowTempoKeepsPitchAndStretchesLength()
    {
        QFETCH(int, inRate);
        QFETCH(int, inChannels);
        QFETCH(double, tempo);
        QFETCH(int, blockFrames);
        constexpr int outRate = 48000;
        constexpr double seconds = 2.0;
        QAudioFormat format;
        format.setSampleRate(outRate);
        format.setChannelCount(2);
        format.setSampleFormat(QAudioFormat::Float);
        StreamConverter converter(inRate, inChannels, format, tempo);
        const std::vector<float> in =
            sine(440, inRate, qsizetype(seconds * inRate), inChannels, 0.5);
        QByteArray out;
        const auto block = static_cast<size_t>(blockFrames * inChannels);
        for (size_t at = 0; at < in.size(); at += block)
            converter.convert(
                std::span<const float>(in).subspan(at, std::min(block, in.size() - at)), out);
        converter.finish(out);
        QVERIFY(!out.isEmpty());
        std::vector<float> frames(static_cast<size_t>(out.size()) / sizeof(float));
        std::memcpy(frames.data(), out.constData(), static_cast<size_t>(out.size()));
        const std::vector<double> left = channel(frames, 2, 0);
        const std::vector<float> heard(left.begin(), left.end());

        const double expectedSeconds = seconds / tempo;
        QVERIFY2(std::abs(double(heard.size()) / outRate - expectedSeconds) < 0.002,
                 qPrintable(QString::number(double(heard.size()) / outRate)));
        const auto span = test::findTone(heard, outRate, 440, 0.25);
        QVERIFY(span);
        QVERIFY2(span->startSeconds <= 0.011, qPrintable(QString::number(span->startSeconds)));
        QVERIFY2(std::abs(span->endSeconds - expectedSeconds) <= 0.011,
                 qPrintable(QString::number(span->endSeconds)));

        const auto middle =
            std::span<const float>(heard).subspan(outRate / 10, heard.size() - outRate / 5);
        const double pitch = test::dominantFrequency(middle, outRate, 300, 600);
        QVERIFY2(std::abs(pitch - 440) <= 0.02 * 440, qPrintable(QString::number(pitch)));
        // Every 10 ms of the middle holds the note at nearly its level: no dropout where the
        // stretcher joins its pieces.
        const size_t window = outRate / 100;
        double weakest = 1;
        for (size_t at = 0; at + window <= middle.size(); at += window)
            weakest =
                std::min(weakest, test::toneAmplitude(middle.subspan(at, window), 440, outRate));
        QVERIFY2(weakest > 0.4, qPrintable(QString::number(weakest)));
        bool sameInBoth = true;
        for (size_t j = 0; j < heard.size(); ++j)
            sameInBoth = sameInBoth && frames[2 * j] == frames[2 * j + 1];
        QVERIFY(sameInBoth);
    }

    // The normal tempo changes nothing, and a tempo out of range is held to the range.
    void tempoOneIsUntouchedAndOddTemposAreHeld()
    {
        std::vector<float> in = sine(300, 44100, 5000, 2);
        TimeStretcher same(44100, 2, 1.0);
        std::vector<float> out;
        same.push(in, out);
        same.finish(out);
        QVERIFY(out == in);
        QCOMPARE(TimeStretcher::validTempo(0.75), 0.75);
        QCOMPARE(TimeStretcher::validTempo(0.1), TimeStretcher::kMinTempo);
        QCOMPARE(TimeStretcher::validTempo(9.0), TimeStretcher::kMaxTempo);
        QCOMPARE(TimeStretcher::validTempo(std::numeric_limits<double>::quiet_NaN()), 1.0);
        QCOMPARE(TimeStretcher::validTempo(std::numeric_limits<double>::infinity()), 1.0);
    }

    void monoLowRateBecomesStereoDeviceRate()
    {
        QAudioFormat format;
        format.setSampleRate(48000);
        format.setChannelCount(2);
        format.setSampleFormat(QAudioFormat::Float);
        StreamConverter converter(16000, 1, format);
        const std::vector<float> in = sine(440, 16000, 1600, 1);
        QByteArray out;
        converter.convert(std::span<const float>(in).first(700), out);
        converter.convert(std::span<const float>(in).subspan(700), out);
        converter.finish(out);
        QVERIFY(!out.isEmpty());
        std::vector<float> got(static_cast<size_t>(out.size()) / sizeof(float));
        std::memcpy(got.data(), out.constData(), static_cast<size_t>(out.size()));
        QCOMPARE(got.size(), size_t(2 * 4800));
        const std::vector<float> ideal = sine(440, 48000, 4800, 1);
        for (size_t j = 960; j < 4800 - 960; ++j) {
            QVERIFY2(got[2 * j] == got[2 * j + 1], qPrintable(QString::number(j)));
            QVERIFY2(std::abs(got[2 * j] - ideal[j]) < 1e-3f, qPrintable(QString::number(j)));
        }
    }
};

QTEST_APPLESS_MAIN(TestAudioConvert)
#include "tst_audio_convert.moc"
