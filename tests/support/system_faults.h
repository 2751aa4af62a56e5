#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <vector>

namespace yd::test {

// Faults of the system that a test brings about on purpose: a file-size limit, files that even
// the administrator may not write, a pipe where a file should be, the sound server going away.
// The only part of the tests that speaks to the operating system directly.
//
// File-size limits, root's capabilities, permission bits and named pipes are Linux facilities:
// elsewhere (Windows) the functions below fail, and a test that needs them says so and skips.
bool systemFaultsAvailable();

#define YD_SKIP_WITHOUT_SYSTEM_FAULTS()                                                            \
    do {                                                                                           \
        if (!yd::test::systemFaultsAvailable())                                                    \
            QSKIP("this fault is brought about with Linux facilities (a file-size limit, "         \
                  "permission bits, named pipes) that this system lacks");                         \
    } while (false)

// From now on no file of this process may grow past `bytes`; a write beyond the limit fails
// (instead of ending the process) as it would on a full disk.
bool limitFileSize(qint64 bytes);

// For as long as it lives, no file of this process may grow past `bytes`, as on a full disk; the
// limit is lifted again when it goes (only the soft limit is lowered).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool active() const { return m_active; }

private:
    bool m_active = false;
    qint64 m_before = 0;
};

// Makes file permissions bind this process even when it runs as root, so that a read-only file
// or folder is read-only to it. Nothing to do for an ordinary user.
bool honourFilePermissions();

// For a child process, between fork and exec: permissions bind the program it starts even when
// that runs as root (root regains its capabilities at exec unless they leave its bounding set).
// Only calls that are safe there.
bool honourFilePermissionsAfterExec();

// Sets a file's or folder's permission bits to read-only (true) or back to owner-writable.
bool setReadOnly(const QString& path, bool readOnly);

// A named pipe at path: opening it for reading blocks until some process writes.
bool makeFifo(const QString& path);

// The memory this process holds in RAM now, in bytes; -1 when unknown.
qint64 residentBytes();

// The private sound server of scripts/test (its PID in $XDG_RUNTIME_DIR/pulse/pid). Only when
// YD_TEST_AUDIO_SERVER names scripts/common.sh, which scripts/test exports: a developer's own
// server is never touched.
bool privateSoundServerAvailable();
// Ends the server at once (SIGKILL), as a crash would, and waits until it is gone.
bool stopSoundServer();
// Starts it again as scripts/test did and waits until it answers.
bool startSoundServer();

// Records what the private server's null sink plays (mono float at kRate) through a client of
// its own, the server's `pacat`: what it hears depends neither on the program's connection to
// the server nor on Qt's, which may both be gone after the server went away.
class SinkListener
{
public:
    static constexpr int kRate = 48000;

    SinkListener() = default;
    ~SinkListener();
    SinkListener(const SinkListener&) = delete;
    SinkListener& operator=(const SinkListener&) = delete;

    // True once sound arrives.
    bool start(int timeoutMs = 5000);
    // Everything recorded so far.
    const std::vector<float>& samples();
    qint64 sampleCount() { return qint64(samples().size()); }

private:
    QProcess m_process;
    QByteArray m_partial;
    std::vector<float> m_samples;
};

// Plays a sine into the null sink through a client of its own, as SinkListener listens: a child
// at the test microphone (which records the sink) when the program's sound cannot be trusted.
class SinkTone
{
public:
    // Connected, silent until play(): a child who speaks on cue, however slowly a busy machine
    // starts a process.
    SinkTone();
    SinkTone(double frequencyHz, double seconds, double amplitude = 0.37);
    ~SinkTone();

    void play(double frequencyHz, double seconds, double amplitude = 0.37);

    SinkTone(const SinkTone&) = delete;
    SinkTone& operator=(const SinkTone&) = delete;

private:
    QProcess m_process;
};

} // namespace yd::test
