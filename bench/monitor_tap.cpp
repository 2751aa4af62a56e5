#include "monitor_tap.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace yd::bench {

int64_t steadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

MonitorTap::MonitorTap(std::string source) : m_source(std::move(source)) {}

MonitorTap::~MonitorTap()
{
    if (!m_loop)
        return;
    pa_threaded_mainloop_lock(m_loop);
    if (m_stream) {
        pa_stream_set_read_callback(m_stream, nullptr, nullptr);
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
    }
    if (m_context) {
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
    }
    pa_threaded_mainloop_unlock(m_loop);
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
}

void MonitorTap::onState(pa_context*, void* self)
{
    pa_threaded_mainloop_signal(static_cast<MonitorTap*>(self)->m_loop, 0);
}

void MonitorTap::onStreamState(pa_stream*, void* self)
{
    pa_threaded_mainloop_signal(static_cast<MonitorTap*>(self)->m_loop, 0);
}

void MonitorTap::onRead(pa_stream* stream, size_t, void* self)
{
    auto* tap = static_cast<MonitorTap*>(self);
    const int64_t now = steadyNowNs();
    const void* data = nullptr;
    size_t bytes = 0;
    while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &data, &bytes) == 0) {
        if (bytes == 0)
            break;
        std::lock_guard lock(tap->m_mutex);
        const auto count = static_cast<int64_t>(bytes / 2);
        tap->m_blocks.push_back({static_cast<int64_t>(tap->m_samples.size()), now});
        const auto* in = static_cast<const int16_t*>(data);
        for (int64_t i = 0; i < count; ++i)
            tap->m_samples.push_back(data ? static_cast<float>(in[i]) / 32768.0f : 0.0f);
        pa_stream_drop(stream);
    }
}

bool MonitorTap::start(int timeoutMs)
{
    m_loop = pa_threaded_mainloop_new();
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "monitor tap");
    pa_context_set_state_callback(m_context, &MonitorTap::onState, this);
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) {
        m_error = "cannot connect to the sound server";
        return false;
    }
    pa_threaded_mainloop_lock(m_loop);
    pa_threaded_mainloop_start(m_loop);
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(m_context);
        if (state == PA_CONTEXT_READY)
            break;
        if (!PA_CONTEXT_IS_GOOD(state)) {
            pa_threaded_mainloop_unlock(m_loop);
            m_error = "the sound server refused the connection";
            return false;
        }
        pa_threaded_mainloop_wait(m_loop);
    }
    const pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 1};
    m_stream = pa_stream_new(m_context, "monitor tap", &spec, nullptr);
    pa_stream_set_state_callback(m_stream, &MonitorTap::onStreamState, this);
    pa_stream_set_read_callback(m_stream, &MonitorTap::onRead, this);
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(-1);
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = kRate * 2 / 1000; // 1 ms
    // No PA_STREAM_ADJUST_LATENCY: the fragment size alone does not set the source's latency.
    if (pa_stream_connect_record(m_stream, m_source.c_str(), &attr, PA_STREAM_NOFLAGS) < 0) {
        pa_threaded_mainloop_unlock(m_loop);
        m_error = "cannot record " + m_source;
        return false;
    }
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(m_stream);
        if (state == PA_STREAM_READY)
            break;
        if (!PA_STREAM_IS_GOOD(state)) {
            pa_threaded_mainloop_unlock(m_loop);
            m_error = "the sound server refused to record " + m_source;
            return false;
        }
        pa_threaded_mainloop_wait(m_loop);
    }
    pa_threaded_mainloop_unlock(m_loop);
    const int64_t deadline = steadyNowNs() + int64_t(timeoutMs) * 1000000;
    while (steadyNowNs() < deadline) {
        if (sampleCount() > 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    m_error = "no sound arrives from " + m_source;
    return false;
}

std::string MonitorTap::error() const
{
    return m_error;
}

int64_t MonitorTap::sampleCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int64_t>(m_samples.size());
}

int64_t MonitorTap::firstSoundNs(int64_t from, float level) const
{
    std::lock_guard lock(m_mutex);
    for (auto i = static_cast<size_t>(std::max<int64_t>(from, 0)); i < m_samples.size(); ++i) {
        if (std::fabs(m_samples[i]) < level)
            continue;
        const auto sample = static_cast<int64_t>(i);
        auto it = std::upper_bound(m_blocks.begin(), m_blocks.end(), sample,
                                   [](int64_t s, const Block& b) { return s < b.firstSample; });
        return it == m_blocks.begin() ? -1 : std::prev(it)->arrivalNs;
    }
    return -1;
}

double MonitorTap::longestSilenceMs(int64_t from, float level) const
{
    std::lock_guard lock(m_mutex);
    const auto begin = static_cast<size_t>(std::max<int64_t>(from, 0));
    size_t first = m_samples.size();
    size_t last = 0;
    for (size_t i = begin; i < m_samples.size(); ++i) {
        if (std::fabs(m_samples[i]) >= level) {
            first = std::min(first, i);
            last = i;
        }
    }
    if (first >= m_samples.size())
        return -1;
    size_t longest = 0;
    size_t run = 0;
    for (size_t i = first; i <= last; ++i) {
        run = std::fabs(m_samples[i]) < level ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest <= 2 ? 0.0 : double(longest) * 1000.0 / kRate;
}

std::vector<float> MonitorTap::samples(int64_t from) const
{
    std::lock_guard lock(m_mutex);
    const auto begin = static_cast<size_t>(std::clamp<int64_t>(from, 0, int64_t(m_samples.size())));
    return {m_samples.begin() + static_cast<std::ptrdiff_t>(begin), m_samples.end()};
}

namespace {

struct BareStream
{
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    int64_t toneLeft = 0; // samples
    int64_t phase = 0;

    static void signal(pa_context*, void* self)
    {
        pa_threaded_mainloop_signal(static_cast<BareStream*>(self)->loop, 0);
    }
    static void onWrite(pa_stream* stream, size_t bytes, void* self)
    {
        auto* bare = static_cast<BareStream*>(self);
        const auto count = std::min<int64_t>(int64_t(bytes / 2), bare->toneLeft);
        if (count <= 0)
            return;
        std::vector<int16_t> tone(static_cast<size_t>(count));
        for (auto& sample : tone)
            sample = int16_t(
                16000 * std::sin(2 * M_PI * 440.0 * double(bare->phase++) / MonitorTap::kRate));
        bare->toneLeft -= count;
        pa_stream_write(stream, tone.data(), tone.size() * 2, nullptr, 0, PA_SEEK_RELATIVE);
    }
};

} // namespace

double bareStreamToMonitorMs(const MonitorTap& monitor, int targetMs)
{
    BareStream bare;
    bare.loop = pa_threaded_mainloop_new();
    bare.context = pa_context_new(pa_threaded_mainloop_get_api(bare.loop), "bare stream");
    pa_context_set_state_callback(bare.context, &BareStream::signal, &bare);
    double result = -1;
    if (pa_context_connect(bare.context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) >= 0) {
        pa_threaded_mainloop_lock(bare.loop);
        pa_threaded_mainloop_start(bare.loop);
        while (PA_CONTEXT_IS_GOOD(pa_context_get_state(bare.context)) &&
               pa_context_get_state(bare.context) != PA_CONTEXT_READY)
            pa_threaded_mainloop_wait(bare.loop);
        if (pa_context_get_state(bare.context) == PA_CONTEXT_READY) {
            const pa_sample_spec spec{PA_SAMPLE_S16LE, MonitorTap::kRate, 1};
            // More than the buffer: the server starts a stream once its buffer is full.
            bare.toneLeft = int64_t(MonitorTap::kRate) * (targetMs + 300) / 1000;
            pa_buffer_attr attr{};
            attr.maxlength = static_cast<uint32_t>(-1);
            attr.tlength = static_cast<uint32_t>(MonitorTap::kRate * 2 * targetMs / 1000);
            attr.prebuf = static_cast<uint32_t>(-1);
            attr.minreq = static_cast<uint32_t>(-1);
            attr.fragsize = static_cast<uint32_t>(-1);
            const int64_t from = monitor.sampleCount();
            const int64_t start = steadyNowNs();
            bare.stream = pa_stream_new(bare.context, "bare stream", &spec, nullptr);
            pa_stream_set_write_callback(bare.stream, &BareStream::onWrite, &bare);
            const bool connected =
                pa_stream_connect_playback(bare.stream, nullptr, &attr, PA_STREAM_NOFLAGS, nullptr,
                                           nullptr) >= 0;
            pa_threaded_mainloop_unlock(bare.loop);
            const int64_t deadline = start + 2'000'000'000;
            int64_t heard = -1;
            while (connected && heard < 0 && steadyNowNs() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                heard = monitor.firstSoundNs(from, 0.01f);
            }
            if (heard >= 0)
                result = double(heard - start) / 1e6;
            std::this_thread::sleep_for(std::chrono::milliseconds(targetMs + 400));
            pa_threaded_mainloop_lock(bare.loop);
            pa_stream_set_write_callback(bare.stream, nullptr, nullptr);
            pa_stream_disconnect(bare.stream);
            pa_stream_unref(bare.stream);
        }
        pa_context_disconnect(bare.context);
        pa_threaded_mainloop_unlock(bare.loop);
        pa_threaded_mainloop_stop(bare.loop);
    }
    pa_context_unref(bare.context);
    pa_threaded_mainloop_free(bare.loop);
    return result;
}

} // namespace yd::bench
