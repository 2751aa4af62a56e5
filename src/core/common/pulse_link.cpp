#include "core/common/pulse_link.h"

#include <QDebug>

#include <pulse/pulseaudio.h>

namespace yd {

namespace {

// While a server that was there is gone, it is tried this often: the notice that the sound is
// back comes at most this long after the server.
constexpr int kRetryMs = 500;
// A machine where no server was ever reached is tried less often.
constexpr int kFirstContactRetryMs = 2000;

timeval fromNow(int ms)
{
    timeval when{};
    pa_timeval_add(pa_gettimeofday(&when), pa_usec_t(ms) * PA_USEC_PER_MSEC);
    return when;
}

} // namespace

LoopLock::LoopLock(pa_threaded_mainloop* loop) : m_loop(loop)
{
    pa_threaded_mainloop_lock(loop);
}

LoopLock::~LoopLock()
{
    pa_threaded_mainloop_unlock(m_loop);
}

PulseLink::PulseLink(QByteArray clientName, Report report)
    : m_clientName(std::move(clientName)), m_report(std::move(report))
{
    m_loop = pa_threaded_mainloop_new();
    pa_threaded_mainloop_set_name(m_loop, "sound server");
    m_api = pa_threaded_mainloop_get_api(m_loop);
    LoopLock lock(m_loop);
    if (pa_threaded_mainloop_start(m_loop) < 0)
        qWarning() << "the sound server's client thread did not start";
    // Started now and answered on the loop's thread: the first narration finds it ready.
    connect();
}

PulseLink::~PulseLink()
{
    {
        LoopLock lock(m_loop);
        cancelRetry();
        dropContext();
    }
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
}

pa_context* PulseLink::readyContext()
{
    if (contextState() == PA_CONTEXT_READY)
        return m_context;
    if (!PA_CONTEXT_IS_GOOD(pa_context_state_t(contextState())))
        connect();
    waitFor(
        [this] {
            const auto state = pa_context_state_t(contextState());
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        },
        kAnswerTimeoutMs);
    return contextState() == PA_CONTEXT_READY ? m_context : nullptr;
}

bool PulseLink::waitFor(const std::function<bool()>& done, int timeoutMs)
{
    if (done())
        return true;
    if (pa_threaded_mainloop_in_thread(m_loop))
        return false;
    struct Alarm
    {
        pa_threaded_mainloop* loop;
        bool rang = false;
    } alarm{m_loop};
    const timeval when = fromNow(timeoutMs);
    pa_time_event* timer = m_api->time_new(
        m_api, &when,
        [](pa_mainloop_api*, pa_time_event*, const timeval*, void* user) {
            auto* ringing = static_cast<Alarm*>(user);
            ringing->rang = true;
            pa_threaded_mainloop_signal(ringing->loop, 0);
        },
        &alarm);
    while (!done() && !alarm.rang)
        pa_threaded_mainloop_wait(m_loop);
    m_api->time_free(timer);
    return done();
}

int PulseLink::contextState() const
{
    return m_context ? pa_context_get_state(m_context) : PA_CONTEXT_FAILED;
}

void PulseLink::dropContext()
{
    if (!m_context)
        return;
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    m_context = nullptr;
}

// Never inside the context's own callback: the old context is let go here.
void PulseLink::connect()
{
    cancelRetry();
    dropContext();
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, m_clientName.constData());
    m_context = pa_context_new_with_proplist(m_api, m_clientName.constData(), properties);
    pa_proplist_free(properties);
    if (!m_context) {
        scheduleRetry();
        return;
    }
    pa_context_set_state_callback(m_context, &PulseLink::onContextState, this);
    // The first connection of the run may start a server where the system is set up to start
    // one for its first client, as any program's would. Later ones never do: a server that went
    // away is brought back by whatever manages it, and one started here with its own settings
    // could take the place of the one being restarted.
    const auto flags = m_attempted ? PA_CONTEXT_NOAUTOSPAWN : PA_CONTEXT_NOFLAGS;
    m_attempted = true;
    // A failure to connect comes through the state callback as well.
    pa_context_connect(m_context, nullptr, flags, nullptr);
}

void PulseLink::onContextState(pa_context* context, void* user)
{
    auto* link = static_cast<PulseLink*>(user);
    if (context != link->m_context)
        return;
    const pa_context_state_t state = pa_context_get_state(context);
    if (state == PA_CONTEXT_READY) {
        link->m_everReady = true;
        if (link->m_lost) {
            link->m_lost = false;
            link->m_report(false);
        }
    } else if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) {
        if (link->m_everReady && !link->m_lost) {
            link->m_lost = true;
            link->m_report(true);
        }
        link->scheduleRetry();
    }
    pa_threaded_mainloop_signal(link->m_loop, 0);
}

void PulseLink::scheduleRetry()
{
    if (m_retry)
        return;
    const timeval when = fromNow(m_everReady ? kRetryMs : kFirstContactRetryMs);
    m_retry = m_api->time_new(
        m_api, &when,
        [](pa_mainloop_api*, pa_time_event*, const timeval*, void* user) {
            auto* link = static_cast<PulseLink*>(user);
            link->cancelRetry();
            if (!PA_CONTEXT_IS_GOOD(pa_context_state_t(link->contextState())))
                link->connect();
        },
        this);
}

void PulseLink::cancelRetry()
{
    if (!m_retry)
        return;
    m_api->time_free(m_retry);
    m_retry = nullptr;
}

} // namespace yd
