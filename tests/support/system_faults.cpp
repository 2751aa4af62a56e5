#include "support/system_faults.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTest>

#include <cmath>
#include <cstring>
#include <numbers>

#ifdef Q_OS_LINUX
#include <csignal>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace yd::test {

#ifdef Q_OS_LINUX

bool systemFaultsAvailable()
{
    return true;
}

bool limitFileSize(qint64 bytes)
{
    // Past the limit the system sends SIGXFSZ, which would end the process; ignored, the write
    // fails with EFBIG instead, which is what the program must cope with.
    if (std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR)
        return false;
    const rlimit limit{rlim_t(bytes), rlim_t(bytes)};
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    rlimit limit{};
    if (std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR || getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return;
    m_before = qint64(limit.rlim_cur);
    limit.rlim_cur = rlim_t(bytes);
    m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit limit{};
    if (!m_active || getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return;
    limit.rlim_cur = rlim_t(m_before);
    setrlimit(RLIMIT_FSIZE, &limit);
}

bool honourFilePermissions()
{
    if (geteuid() != 0)
        return true;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    // Root passes permission bits by these two; without them it is an owner like any other.
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        const unsigned bit = 1u << (cap % 32);
        data[cap / 32].effective &= ~bit;
        data[cap / 32].permitted &= ~bit;
        data[cap / 32].inheritable &= ~bit;
    }
    return syscall(SYS_capset, &header, data) == 0;
}

bool honourFilePermissionsAfterExec()
{
    if (geteuid() != 0)
        return true;
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        if (prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0)
            return false;
    }
    return honourFilePermissions();
}

bool setReadOnly(const QString& path, bool readOnly)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st
    {
    };
    if (stat(name.constData(), &st) != 0)
        return false;
    const mode_t writable = S_IWUSR | S_IWGRP | S_IWOTH;
    const mode_t mode = readOnly ? (st.st_mode & ~writable) : (st.st_mode | S_IWUSR);
    return chmod(name.constData(), mode & 07777) == 0;
}

bool makeFifo(const QString& path)
{
    return mkfifo(QFile::encodeName(path).constData(), 0644) == 0;
}

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    bool ok = false;
    const qint64 pages = fields.value(1).toLongLong(&ok);
    return ok ? pages * sysconf(_SC_PAGESIZE) : -1;
}

#else

bool systemFaultsAvailable()
{
    return false;
}

bool limitFileSize(qint64)
{
    return false;
}

// Only root passes permission bits on Linux; there is nothing to give up elsewhere.
bool honourFilePermissions()
{
    return true;
}

bool honourFilePermissionsAfterExec()
{
    return true;
}

bool setReadOnly(const QString&, bool)
{
    return false;
}

bool makeFifo(const QString&)
{
    return false;
}

qint64 residentBytes()
{
    return -1;
}

#endif

namespace {

QString serverScript()
{
    return qEnvironmentVariable("YD_TEST_AUDIO_SERVER");
}

bool runServerCommand(const QString& command)
{
    QProcess shell;
    shell.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    shell.setStandardOutputFile(QProcess::nullDevice());
    shell.start(QStringLiteral("bash"),
                {QStringLiteral("-c"), QStringLiteral("source \"$1\" && ") + command,
                 QStringLiteral("bash"), serverScript()});
    return shell.waitForFinished(30000) && shell.exitStatus() == QProcess::NormalExit &&
           shell.exitCode() == 0;
}

} // namespace

bool privateSoundServerAvailable()
{
    return !serverScript().isEmpty() && QFile::exists(serverScript()) &&
           QFile::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/pulse/pid"));
}

bool stopSoundServer()
{
    return privateSoundServerAvailable() && runServerCommand(QStringLiteral("stop_test_audio now"));
}

bool startSoundServer()
{
    return !serverScript().isEmpty() && runServerCommand(QStringLiteral("start_test_audio"));
}

namespace {

QStringList pacatArguments(const QString& direction, const QString& device)
{
    return {direction,
            QStringLiteral("--raw"),
            QStringLiteral("--format=float32le"),
            QStringLiteral("--rate=%1").arg(SinkListener::kRate),
            QStringLiteral("--channels=1"),
            QStringLiteral("--latency-msec=20"),
            QStringLiteral("--device=") + device};
}

} // namespace

SinkListener::~SinkListener()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool SinkListener::start(int timeoutMs)
{
    m_process.setStandardErrorFile(QProcess::nullDevice());
    m_process.start(QStringLiteral("pacat"),
                    pacatArguments(QStringLiteral("--record"), QStringLiteral("nullsink.monitor")));
    if (!m_process.waitForStarted(5000))
        return false;
    return QTest::qWaitFor([this] { return !samples().empty(); }, timeoutMs);
}

const std::vector<float>& SinkListener::samples()
{
    m_partial += m_process.readAllStandardOutput();
    const qsizetype whole = m_partial.size() / qsizetype(sizeof(float));
    // Nothing new may have come: an empty vector's data() is null, and memcpy may not be given
    // a null pointer even for no bytes.
    if (whole == 0)
        return m_samples;
    const size_t first = m_samples.size();
    m_samples.resize(first + size_t(whole));
    std::memcpy(m_samples.data() + first, m_partial.constData(), size_t(whole) * sizeof(float));
    m_partial.remove(0, whole * qsizetype(sizeof(float)));
    return m_samples;
}

SinkTone::SinkTone()
{
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setStandardErrorFile(QProcess::nullDevice());
    m_process.start(QStringLiteral("pacat"),
                    pacatArguments(QStringLiteral("--playback"), QStringLiteral("nullsink")));
    m_process.waitForStarted(5000);
}

SinkTone::SinkTone(double frequencyHz, double seconds, double amplitude) : SinkTone()
{
    play(frequencyHz, seconds, amplitude);
}

void SinkTone::play(double frequencyHz, double seconds, double amplitude)
{
    const auto frames = qsizetype(std::lround(seconds * SinkListener::kRate));
    QByteArray bytes(frames * qsizetype(sizeof(float)), Qt::Uninitialized);
    for (qsizetype i = 0; i < frames; ++i) {
        const auto sample = float(amplitude * std::sin(2 * std::numbers::pi * frequencyHz *
                                                       double(i) / SinkListener::kRate));
        std::memcpy(bytes.data() + i * qsizetype(sizeof(float)), &sample, sizeof(float));
    }
    m_process.write(bytes);
}

SinkTone::~SinkTone()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

} // namespace yd::test
