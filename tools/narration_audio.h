#pragma once

#include "core/voice/library_form.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace yd::data {

// The library's form and the decoders live in the core, where the program brings a teacher's
// take into the library the same way.
using voice::DecodedSound;
using voice::DecodeFailure;
using voice::DecodeResult;
using voice::decodeSoundBytes;
using voice::decodeSoundFile;
using voice::kLeadInMs;
using voice::kLeadInSilence;
using voice::kNarrationRate;
using voice::toNarrationForm;

// Runs a program with `input` on its standard input; `done` gets its standard output, or an
// error text when it could not start, failed or took longer than `timeoutMs`. Arrives through
// the event loop, exactly once.
using ProgramDone = std::function<void(const QByteArray& output, const QString& error)>;
void runProgram(const QString& program, const QStringList& arguments, const QByteArray& input,
                int timeoutMs, ProgramDone done);

// The encoder's arguments for raw 16-bit mono sound at the library's rate, written to `output`.
// Into a file, not a pipe: only there can the encoder go back and write the header that tells a
// decoder how much silence encoding added before and after the sound (about 50 ms before it).
// Without the header every narration starts with that silence, and the child waits for it.
QStringList mp3EncodeArguments(const QString& output);

// Brings the machine voice's speech, mono at the library's rate, to the library's loudness and
// encodes it with lame. The silence before the first sound is cut to kLeadInMs. The mp3 is
// decoded again to make sure that no sample clips; should the encoder's overshoot clip, it is
// made again with more headroom. `done` gets the mp3, or an error and no bytes.
using Mp3Done = std::function<void(const QByteArray& mp3, const QString& error)>;
void encodeNarration(const QString& lame, std::vector<float> mono, Mp3Done done);

} // namespace yd::data
