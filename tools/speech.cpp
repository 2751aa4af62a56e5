#include "speech.h"

#include "loudness.h"
#include "narration_audio.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace yd::data {

namespace {

// A reading of two lines takes well under a second to make; anything stuck this long is hung.
constexpr int kJobTimeoutMs = 60'000;
constexpr double kLongestSpeechSeconds = 120;

QStringList voiceArguments()
{
    // 135 syllables a minute: inside a phrase a syllable starts about every 0.43 s, a clear
    // recitation pace for small children, and two lines of seven take about seven seconds with
    // their pauses; a little higher than the default pitch, and a short gap between syllables
    // so that each is heard on its own. -m: the text is SSML.
    return {QStringLiteral("-v"), QStringLiteral("cmn-latn-pinyin"),
            QStringLiteral("-s"), QStringLiteral("135"),
            QStringLiteral("-p"), QStringLiteral("55"),
            QStringLiteral("-g"), QStringLiteral("4"),
            QStringLiteral("-m")};
}

} // namespace

EspeakSynthesizer::EspeakSynthesizer(QString espeak, QString lame)
    : m_espeak(std::move(espeak)), m_lame(std::move(lame))
{}

QStringList EspeakSynthesizer::speakArguments(const QString& wav) const
{
    // Into a file, never --stdout: on Windows standard output is in text mode, and every byte
    // of the WAV that looks like a line end would gain a carriage return.
    return voiceArguments() + QStringList{QStringLiteral("--stdin"), QStringLiteral("-w"), wav};
}

QStringList EspeakSynthesizer::traceArguments() const
{
    return voiceArguments() +
           QStringList{QStringLiteral("-q"), QStringLiteral("-x"), QStringLiteral("--stdin")};
}

QString EspeakSynthesizer::identity() const
{
    // The WAV's name changes from run to run and says nothing about the sound.
    return QStringLiteral("espeak-ng ") + speakArguments(QStringLiteral("speech.wav")).join(u' ') +
           QStringLiteral(" | loudness %1 LUFS, true peak %2 dBTP, lead-in %3 ms | lame ")
               .arg(kTargetLufs)
               .arg(kTruePeakCeilingDbtp)
               .arg(kLeadInMs) +
           mp3EncodeArguments(QStringLiteral("narration.mp3")).join(u' ');
}

void EspeakSynthesizer::start(const QString& text, Done done)
{
    // The folder, and the WAV in it, go once the last answer that holds it has been given.
    auto scratch = std::make_shared<QTemporaryDir>();
    if (!scratch->isValid()) {
        QTimer::singleShot(0, [done, why = scratch->errorString()]() {
            done({}, QStringLiteral("no temporary folder for the speech engine: ") + why);
        });
        return;
    }
    const QString wav = scratch->filePath(QStringLiteral("speech.wav"));
    const QString lame = m_lame;
    runProgram(m_espeak, speakArguments(wav), text.toUtf8(), kJobTimeoutMs,
               [lame, done, scratch, wav](const QByteArray&, const QString& error) {
                   if (!error.isEmpty()) {
                       done({}, error);
                       return;
                   }
                   const DecodeResult speech = decodeSoundFile(wav, kLongestSpeechSeconds);
                   QFile::remove(wav);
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
