#pragma once

#include "narration.h"

namespace yd::data {

// Mandarin speech from espeak-ng, encoded to mp3 by lame. The two programs are joined by a
// pipe between two processes started with argument lists; the text goes in on standard input,
// so nothing in it can be taken for an option.
class EspeakSynthesizer final : public Synthesizer
{
public:
    EspeakSynthesizer(QString espeak = QStringLiteral("espeak-ng"),
                      QString lame = QStringLiteral("lame"));

    QString identity() const override;
    void start(const QString& text, Done done) override;

    QStringList speakArguments() const;
    QStringList encodeArguments() const;

private:
    QString m_espeak;
    QString m_lame;
};

} // namespace yd::data
