#include "reader/audio_convert.h"

#include <QTest>

#include <cmath>
#include <cstring>
#include <limits>

using namespace yd;

namespace {

// A ramp whose value is its own frame index (scaled), so an interpolated output sample tells
// exactly which input position it was taken from.
constexpr float kRampStep = 1.0f / 65536.0f;

std::vector<float> ramp(qsizetype frames, int channels)
{
    std::vector<float> out;
    for (qsizetype f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            out.push_back(static_cast<float>(f) * kRampStep + static_cast<float>(c) * 0.5f);
    return out;
}

std::vector<float> resampleInBlocks(int inRate, int outRate, int channels,
                                    const std::vector<float>& in, qsizetype blockFrames)
{
    LinearResampler resampler(inRate, outRate, channels);
    std::vector<float> out;
    const auto block = static_cast<size_t>(blockFrames * channels);
    for (size_t at = 0; at < in.size(); at += block) {
        const size_t n = std::min(block, in.size() - at);
        resampler.push(std::span<const float>(in).subspan(at, n), out);
    }
    resampler.finish(out);
    return out;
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
    void resampledPositions_data()
    {
        QTest::addColumn<int>("inRate");
        QTest::addColumn<int>("outRate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("inFrames");
        QTest::addColumn<int>("outFrames");
        QTest::newRow("same rate") << 48000 << 48000 << 2 << 1000 << 1000;
        QTest::newRow("doubling") << 24000 << 48000 << 2 << 1000 << 2000;
        QTest::newRow("halving, odd length") << 96000 << 48000 << 2 << 1001 << 501;
        QTest::newRow("44.1 kHz up") << 44100 << 48000 << 1 << 441 << 480;
        QTest::newRow("44.1 kHz up, not whole") << 44100 << 48000 << 1 << 1000 << 1089;
        QTest::newRow("48 kHz down to 44.1") << 48000 << 44100 << 2 << 480 << 441;
        QTest::newRow("22.05 kHz, one frame") << 22050 << 48000 << 2 << 1 << 3;
        QTest::newRow("8 kHz, six channels") << 8000 << 48000 << 6 << 100 << 600;
        QTest::newRow("nothing in") << 22050 << 48000 << 2 << 0 << 0;
    }
    // Every output frame j carries the input at position j * inRate / outRate, held at the
    // last input frame past the end, and the output length follows the rate ratio.
    void resampledPositions()
    {
        QFETCH(int, inRate);
        QFETCH(int, outRate);
        QFETCH(int, channels);
        QFETCH(int, inFrames);
        QFETCH(int, outFrames);
        const std::vector<float> out =
            resampleInBlocks(inRate, outRate, channels, ramp(inFrames, channels), 4096);
        QCOMPARE(out.size(), static_cast<size_t>(outFrames * channels));
        for (int j = 0; j < outFrames; ++j) {
            const double position =
                std::min(static_cast<double>(j) * inRate / outRate, double(inFrames - 1));
            for (int c = 0; c < channels; ++c) {
                const double expected = position * kRampStep + c * 0.5;
                const float got = out[static_cast<size_t>(j * channels + c)];
                if (std::abs(got - expected) > 1e-6)
                    QFAIL(qPrintable(QStringLiteral("frame %1 channel %2: %3, expected %4")
                                         .arg(j)
                                         .arg(c)
                                         .arg(got)
                                         .arg(expected)));
            }
        }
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

    void monoLowRateBecomesStereoDeviceRate()
    {
        QAudioFormat format;
        format.setSampleRate(48000);
        format.setChannelCount(2);
        format.setSampleFormat(QAudioFormat::Float);
        StreamConverter converter(16000, 1, format);
        const std::vector<float> in{0.0f, 0.3f, 0.6f};
        QByteArray out;
        converter.convert(in, out);
        converter.finish(out);
        std::vector<float> got(static_cast<size_t>(out.size()) / sizeof(float));
        std::memcpy(got.data(), out.constData(), out.size());
        const std::vector<float> expected{0.0f, 0.0f, 0.1f, 0.1f, 0.2f, 0.2f, 0.3f, 0.3f, 0.4f,
                                          0.4f, 0.5f, 0.5f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f};
        QCOMPARE(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i)
            QVERIFY2(std::abs(got[i] - expected[i]) < 1e-6f, qPrintable(QString::number(i)));
    }
};

QTEST_APPLESS_MAIN(TestAudioConvert)
#include "tst_audio_convert.moc"
