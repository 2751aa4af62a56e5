#pragma once

#include <span>
#include <vector>

// What the recitation check compares: short-time spectra of a voice, on a mel scale whose
// frequencies can be stretched, so that a child's voice (shorter vocal tract, every formant
// higher) can be laid over an adult model reading.
namespace yd::listening {

// Speech below 8 kHz is all the comparison uses; 16 kHz keeps the transforms small.
inline constexpr int kFeatureRate = 16000;
inline constexpr int kFrameHop = 160;    // 10 ms
inline constexpr int kFrameLength = 400; // 25 ms
inline constexpr int kFftSize = 512;
inline constexpr int kSpectrumBins = kFftSize / 2 + 1;
inline constexpr double kFrameSeconds = double(kFrameHop) / kFeatureRate;

// The model's bank spans the formants that tell syllables apart. Its top stays low enough that
// the take's bank, stretched by the largest warp, still fits under the take's 8 kHz.
inline constexpr int kMelBands = 24;
inline constexpr double kBankLowHz = 100;
inline constexpr double kBankHighHz = 4400;
inline constexpr double kMinWarp = 0.6;
inline constexpr double kMaxWarp = 1.8;

// Mono sound of any rate at kFeatureRate (soxr, as the player resamples).
std::vector<float> toFeatureRate(std::span<const float> mono, int rate);

// Power spectra of Hamming-windowed frames every kFrameHop samples, after a first-order
// pre-emphasis that also takes away any DC offset and hum far below the voice.
struct Spectrogram
{
    int frames = 0;
    std::vector<float> power;   // frames × kSpectrumBins
    std::vector<float> levelDb; // each frame's power, dB relative to a full-scale sine
};
Spectrogram spectrogram(std::span<const float> sound);

// Mel band energies (frames × kMelBands) with every band's frequencies multiplied by `warp`:
// a warp of 1.3 reads the band a model voice has at 1 kHz at 1.3 kHz.
std::vector<float> melBands(const Spectrogram& spectra, double warp);

// Which frames hold voice: their level stands clear of the sound's own background (the
// quietest tenth of its frames), which a classroom always has.
struct VoiceFrames
{
    std::vector<bool> voiced;
    double floorDb = -100; // the background's level
    double voiceDb = -100; // the median level of voiced frames
    // The voice's power over the background's, the background taken away from the voiced
    // frames first: in loud noise the frames picked as voiced are loud partly by chance, and
    // their level over the background alone would never read much below the voicing threshold.
    double snrDb = 0;
    int voicedCount = 0;
};
VoiceFrames findVoice(const Spectrogram& spectra);

// A child pauses as long as it likes between lines and phrases, and a model reading pauses as its
// rhythm says; neither tells anything about the words. The frames kept for a comparison are the
// voiced ones, with every pause between them shortened to kKeptPauseFrames (enough to keep the
// closure before a stop consonant). With `trim` the pauses before the first voiced frame and after
// the last go entirely.
inline constexpr int kKeptPauseFrames = 12;
std::vector<int> keptFrames(const VoiceFrames& voice, bool trim);

} // namespace yd::listening
