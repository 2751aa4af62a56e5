#pragma once

#include "narration.h"

namespace yd::data {

// Mandarin speech from espeak-ng's pinyin voice, which reads tone-numbered pinyin syllable by
// syllable in SSML (its breaks and rates give the recitation's rhythm), brought to the
// library's loudness and encoded to mp3 by lame. The programs are started with argument lists
// and the text goes in on standard input, so nothing in it can be taken for an option.
class EspeakSynthesizer final : public Synthesizer
{
public:
    EspeakSynthesizer(QString espeak = QStringLiteral("espeak-ng"),
                      QString lame = QStringLiteral("lame"));

    QString identity() const override;
    void start(const QString& text, Done done) override;
    void trace(const QString& text, TraceDone done) override;

    // The arguments that speak the text on standard input into the WAV file `wav`.
    QStringList speakArguments(const QString& wav) const;
    QStringList traceArguments() const;

private:
    QString m_espeak;
    QString m_lame;
};

} // namespace yd::data
