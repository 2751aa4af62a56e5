#include "speech.h"

#include "loudness.h"
#include "narration_audio.h"

namespace yd::data {

namespace {

// A reading of two lines takes well under a second to make; anything stuck this long is hung.
constexpr int kJobTimeoutMs = 60'000;
constexpr double kLongestSpeechSeconds = 120;

QStringList voiceArguments()
{
    // 130 syllables a minute with the pauses at the marks: two lines of seven in about six
    // seconds, a clear recitation pace for small children; a little higher than the default
    // pitch, and a short gap between syllables so that each is heard on its own.
    return {QStringLiteral("-v"), QStringLiteral("cmn-latn-pinyin"),
            QStringLiteral("-s"), QStringLiteral("130"),
            QStringLiteral("-p"), QStringLiteral("55"),
            QStringLiteral("-g"), QStringLiteral("4")};
}

} // namespace

EspeakSynthesizer::EspeakSynthesizer(QString espeak, QString lame)
    : m_espeak(std::move(espeak)), m_lame(std::move(lame))
{}

QStringList EspeakSynthesizer::speakArguments() const
{
    return voiceArguments() + QStringList{QStringLiteral("--stdin"), QStringLiteral("--stdout")};
}

QStringList EspeakSynthesizer::traceArguments() const
{
    return voiceArguments() +
           QStringList{QStringLiteral("-q"), QStringLiteral("-x"), QStringLiteral("--stdin")};
}

QString EspeakSynthesizer::identity() const
{
    return QStringLiteral("espeak-ng ") + speakArguments().join(u' ') +
           QStringLiteral(" | loudness %1 LUFS, true peak %2 dBTP, lead-in %3 ms | lame ")
               .arg(kTargetLufs)
               .arg(kTruePeakCeilingDbtp)
               .arg(kLeadInMs) +
           mp3EncodeArguments(QStringLiteral("narration.mp3")).join(u' ');
}

void EspeakSynthesizer::start(const QString& text, Done done)
{
    const QString lame = m_lame;
    runProgram(m_espeak, speakArguments(), text.toUtf8(), kJobTimeoutMs,
               [lame, done](const QByteArray& wav, const QString& error) {
                   if (!error.isEmpty()) {
                       done({}, error);
                       return;
                   }
                   const DecodeResult speech = decodeSoundBytes(wav, kLongestSpeechSeconds);
                   if (!speech.sound) {
                       done({}, QStringLiteral("espeak-ng gave no usable sound: ") + speech.reason);
                       return;
                   }
                   encodeNarration(lame, toNarrationForm(*speech.sound), done);
               });
}

void EspeakSynthesizer::trace(const QString& text, TraceDone done)
{
    runProgram(m_espeak, traceArguments(), text.toUtf8(), kJobTimeoutMs,
               [done](const QByteArray& phonemes, const QString& error) {
                   done(QString::fromUtf8(phonemes), error);
               });
}

} // namespace yd::data
