#pragma once

#include <QByteArray>

#include <functional>

struct pa_context;
struct pa_mainloop_api;
struct pa_threaded_mainloop;
struct pa_time_event;

namespace yd {

// The client library's main loop runs on a thread of its own, and every call into the library
// is made with its lock held; callbacks run on that thread with the lock held too. The lock may
// be taken again by its holder, but waiting on the loop then never wakes: nothing that waits is
// called with it held twice.
class LoopLock
{
public:
    explicit LoopLock(pa_threaded_mainloop* loop);
    ~LoopLock();
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

private:
    pa_threaded_mainloop* m_loop;
};

// The one connection to the PulseAudio sound server that every stream of the program shares,
// made again whenever it fails: at once when a stream is asked for, and otherwise every half
// second while a server that was reached is gone. Only its first connection may start a server
// (where the system has the client library start one); one that went away is the desktop's to
// bring back, with its own settings.
class PulseLink
{
public:
    // Told, on the loop's thread, when a server that was reached has gone (true) and when it
    // has been reached again (false).
    using Report = std::function<void(bool lost)>;

    PulseLink(QByteArray clientName, Report report);
    ~PulseLink();
    PulseLink(const PulseLink&) = delete;
    PulseLink& operator=(const PulseLink&) = delete;

    pa_threaded_mainloop* loop() const { return m_loop; }

    // With the loop locked once, on any thread but the loop's: the connection once it is
    // ready. One that failed is made again at once rather than at the next try; null when the
    // server does not answer in time.
    pa_context* readyContext();

    // With the loop locked once, on any thread but the loop's: waits until done() holds or the
    // time is up, and says whether it holds. Whatever done() depends on must signal the loop.
    bool waitFor(const std::function<bool()>& done, int timeoutMs);

    // How long a request waits for the server to answer (connecting, opening a stream). A
    // server that is there answers within milliseconds; one that is gone refuses at once.
    static constexpr int kAnswerTimeoutMs = 1000;

private:
    int contextState() const;
    void dropContext();
    void connect();
    static void onContextState(pa_context* context, void* user);
    void scheduleRetry();
    void cancelRetry();

    QByteArray m_clientName;
    Report m_report;
    pa_threaded_mainloop* m_loop = nullptr;
    pa_mainloop_api* m_api = nullptr;
    pa_context* m_context = nullptr;
    pa_time_event* m_retry = nullptr;
    bool m_attempted = false;
    bool m_everReady = false;
    bool m_lost = false;
};

} // namespace yd
