#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

namespace yd::bench {

// Records what the sound server's sink plays, from its monitor, straight through libpulse: each
// block is stamped the moment the server hands it over. It asks for 1 ms blocks without asking
// the server for a shorter latency, so the sink keeps the pace the streams playing on it set;
// a recorder that asked for its own latency would hurry the sink and flatter every player.
class MonitorTap
{
public:
    static constexpr int kRate = 48000;

    explicit MonitorTap(std::string source = "nullsink.monitor");
    ~MonitorTap();
    MonitorTap(const MonitorTap&) = delete;
    MonitorTap& operator=(const MonitorTap&) = delete;

    // True once blocks are arriving.
    bool start(int timeoutMs = 5000);
    std::string error() const;

    // Samples so far (mono, -1..1): a position to search from.
    int64_t sampleCount() const;
    // The steady-clock time (ns) at which the block holding the first sample at or after `from`
    // whose level reaches `level` arrived; -1 if none has yet.
    int64_t firstSoundNs(int64_t from, float level) const;
    // The longest run of samples below `level` between the first and last sample at or above it
    // after `from`, in ms; runs of two samples or fewer (a sine crossing zero) do not count.
    double longestSilenceMs(int64_t from, float level) const;
    // Sound from `from` on, for writing out.
    std::vector<float> samples(int64_t from) const;

private:
    static void onState(pa_context* context, void* self);
    static void onStreamState(pa_stream* stream, void* self);
    static void onRead(pa_stream* stream, size_t bytes, void* self);

    std::string m_source;
    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    mutable std::mutex m_mutex;
    std::vector<float> m_samples;
    struct Block
    {
        int64_t firstSample;
        int64_t arrivalNs;
    };
    std::vector<Block> m_blocks;
    std::string m_error;
};

int64_t steadyNowNs();

// The floor under any player on this server: a bare libpulse stream, on a context connected
// beforehand, that asks for a `targetMs` buffer and is given a loud tone whenever the server
// asks for data. Returns the ms from the connect call until the tone shows on `monitor`, or
// -1 on failure. What a new stream costs before it is heard, with nothing of Qt's in the way.
double bareStreamToMonitorMs(const MonitorTap& monitor, int targetMs);

} // namespace yd::bench
