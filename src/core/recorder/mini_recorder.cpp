#include "core/recorder/mini_recorder.h"

#include "core/common/numbers.h"
#include "core/common/sound_streams.h"

#include <QPointer>

#include <cmath>
#include <limits>
#include <optional>

namespace yd {

namespace {

const QString kApplication = QStringLiteral("AudioRecorder");
const QString kSection = QStringLiteral("StartUp");
const QString kRate = QStringLiteral("Rate");
const QString kChannels = QStringLiteral("Channels");
const QString kResolution = QStringLiteral("Resolution");
const QString kWaveFileName = QStringLiteral("WaveFileName");
const QString kWaveAutomaticSave = QStringLiteral("WaveAutomaticSave");
const QString kDefaultWaveFileName = QStringLiteral("C:\\Radio.wav");

const QString kLengthPrefix = QStringLiteral("长度:\r\n");
const QString kSeconds = QStringLiteral("秒");

constexpr qint64 kRecordingLimitSeconds = 30;

std::optional<bool> booleanValue(const QString& text)
{
    const QString t = text.trimmed();
    if (t.compare(u"True", Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(u"False", Qt::CaseInsensitive) == 0)
        return false;
    if (const std::optional<qint64> n = parseWholeNumber(t))
        return *n != 0;
    return std::nullopt;
}

// Seconds with two decimals from a count of milliseconds.
QString secondsText(qint64 ms)
{
    const qint64 hundredths = (ms + 5) / 10;
    return QStringLiteral("%1.%2").arg(hundredths / 100).arg(hundredths % 100, 2, 10, QChar(u'0'));
}

// The shown seconds to a whole number, halves to the even neighbour; 0 for anything else.
int wholeSeconds(const QString& text)
{
    const std::optional<double> value = parseDecimalNumber(text);
    if (!value)
        return 0;
    const double rounded = std::nearbyint(*value);
    if (rounded < std::numeric_limits<int>::min() || rounded > std::numeric_limits<int>::max())
        return 0;
    return int(rounded);
}

} // namespace

const QString MiniRecorder::kRecordCaption = QStringLiteral("录  音");
const QString MiniRecorder::kStopCaption = QStringLiteral("停  止");

const std::array<QString, MiniRecorder::kToolbarButtons>& MiniRecorder::toolbarKeys()
{
    static const std::array<QString, kToolbarButtons> keys{
        QStringLiteral("record"), QStringLiteral("stop"),  QStringLiteral("play"),
        QStringLiteral("save"),   QStringLiteral("clear"), QStringLiteral("exit")};
    return keys;
}

MiniRecorder::MiniRecorder(Mdl_Sub& capture, Clock& clock, SettingsStore& settings,
                           const SessionState& session, AppFolder folder,
                           std::function<std::optional<int>()> wavNo, QObject* parent)
    : QObject(parent), m_capture(capture), m_clock(clock), m_settings(settings), m_session(session),
      m_folder(std::move(folder)), m_wavNo(std::move(wavNo))
{
    // The device outlives this recorder; a later recorder takes the handler over.
    m_capture.device().setUnavailableHandler([self = QPointer<MiniRecorder>(this)] {
        if (self)
            emit self->notice(soundUnavailableNotice());
    });
}

void MiniRecorder::setLength(const QString& value)
{
    m_lengthText = kLengthPrefix + value;
}

void MiniRecorder::setToolbar(std::initializer_list<int> positions, bool enabled)
{
    for (int position : positions)
        m_toolbarEnabled.at(position - 1) = enabled;
}

void MiniRecorder::ReadSettings()
{
    auto read = [this](const QString& key, const QString& defaultText) {
        return m_settings.value(kApplication, kSection, key, defaultText);
    };
    // A value that is not a number, or a format that overflows, falls back to its default so
    // the recorder always asks the device for a format it can compute.
    qint32 rate = parseWholeNumberAs<qint32>(read(kRate, QStringLiteral("110025")))
                      .value_or(kDefaultCaptureRate);
    qint16 channels = parseWholeNumberAs<qint16>(read(kChannels, QStringLiteral("1")))
                          .value_or(kDefaultCaptureChannels);
    qint16 resolution = parseWholeNumberAs<qint16>(read(kResolution, QStringLiteral("16")))
                            .value_or(kDefaultCaptureResolution);
    const qint32 product = qint32(channels) * qint32(resolution);
    if (product < std::numeric_limits<qint16>::min() ||
        product > std::numeric_limits<qint16>::max()) {
        channels = kDefaultCaptureChannels;
        resolution = kDefaultCaptureResolution;
    }
    if (!captureFormat(rate, channels, resolution))
        rate = kDefaultCaptureRate;
    m_capture.CaptureRate = rate;
    m_capture.CaptureChannels = channels;
    m_capture.CaptureResolution = resolution;
    m_waveFileName = read(kWaveFileName, kDefaultWaveFileName);
    m_waveAutomaticSave =
        booleanValue(read(kWaveAutomaticSave, QStringLiteral("True"))).value_or(true);
}

void MiniRecorder::WriteSettings()
{
    auto write = [this](const QString& key, const QString& value) {
        m_settings.setValue(kApplication, kSection, key, value);
    };
    write(kRate, QString::number(m_capture.CaptureRate));
    write(kChannels, QString::number(m_capture.CaptureChannels));
    write(kResolution, QString::number(m_capture.CaptureResolution));
    write(kWaveFileName, m_waveFileName);
    write(kWaveAutomaticSave,
          m_waveAutomaticSave ? QStringLiteral("True") : QStringLiteral("False"));
}

void MiniRecorder::Form_Load()
{
    m_capture.OpenCapture();
    ReadSettings();
    m_isPlaying = false;
    m_capture.SetCaptureFormat();
    m_capture.RenamePending = false;
    setToolbar({2, 3, 4}, false);
    setLength(QStringLiteral("0.00秒"));
    emit changed();
}

void MiniRecorder::Form_Unload()
{
    m_timerEnabled = false;
    m_capture.CloseCapture();
    WriteSettings();
    m_capture.CompletePendingRename();
    emit changed();
}

void MiniRecorder::Command1_Click()
{
    if (m_command1Caption == kRecordCaption) {
        m_command1Caption = kStopCaption;
        ResetRecorder();
        StartRecording();
    } else {
        m_command1Caption = kRecordCaption;
        StopRecording();
        PlayRecording();
    }
    emit changed();
}

void MiniRecorder::Command2_Click()
{
    PlayRecording();
    emit changed();
}

void MiniRecorder::Command3_Click()
{
    const bool saved = SaveRecording();
    emit changed();
    if (saved)
        emit unloadRequested();
}

void MiniRecorder::Toolbar1_ButtonClick(const QString& key)
{
    if (key == u"record")
        StartRecording();
    else if (key == u"stop")
        StopRecording();
    else if (key == u"play")
        PlayRecording();
    else if (key == u"save")
        (void)SaveRecording();
    else if (key == u"clear")
        ResetRecorder();
    emit changed();
    if (key == u"exit")
        emit hideRequested();
}

void MiniRecorder::setSliderValue(int value)
{
    m_sliderValue = value;
}

bool MiniRecorder::SaveRecording()
{
    // The piece may have changed since the window opened; the path is taken now.
    const std::optional<QString> take = takeName();
    const WriteResult saved =
        !take ? WriteResult(WriteError{WriteError::Kind::Other, QStringLiteral("no piece to save")})
              : m_capture.SaveCapture(m_folder.file(*take));
    if (!saved)
        emit notice(saveFailureNotice(saved.error()));
    else
        noteSave();
    return saved.ok();
}

void MiniRecorder::noteSave()
{
    // Saving before anything was recorded stores silence: no reading to remember.
    if (!m_takeRecorded || !m_history)
        return;
    const std::optional<QString> take = takeName();
    if (!take)
        return;
    std::optional<int> length;
    if (m_takeMs && *m_takeMs <= std::numeric_limits<int>::max())
        length = int(*m_takeMs);
    m_history->tookTake(m_session.player.name(), m_clock.now(), History::Take::Recording,
                        PieceAddress{m_session.BookName, *m_wavNo(), *m_session.flag}, *take,
                        length);
}

std::optional<QString> MiniRecorder::takeName() const
{
    // A take belongs to one pair: the line group chosen at home names it.
    const std::optional<int> piece = m_wavNo ? m_wavNo() : std::nullopt;
    const std::optional<int> pair = m_session.flag ? m_session.flag->pair() : std::nullopt;
    if (!piece || !pair)
        return std::nullopt;
    return AppFolder::recordingName(m_session.BookName, m_session.player, *pair, *piece);
}

void MiniRecorder::StartRecording()
{
    m_capture.OpenCapture();
    m_capture.SetCaptureFormat();
    m_capture.StartRecord();
    m_takeRecorded = true;
    m_takeRunning = true;
    m_takeStartMs = m_clock.monotonicMs();
    m_takeMs.reset();
    setToolbar({2}, true);
    setToolbar({3, 4, 1}, false);
    m_tickStartMs = m_clock.monotonicMs();
    m_timerEnabled = true;
    m_sliderMin = 0;
    m_sliderMax = 12;
    setLength(QString::number(kRecordingLimitSeconds) + kSeconds);
}

void MiniRecorder::StopRecording()
{
    m_capture.StopCapture();
    if (m_takeRunning) {
        m_takeRunning = false;
        m_takeMs = m_clock.monotonicMs() - m_takeStartMs;
    }
    setToolbar({4, 3}, true);
    setToolbar({2}, false);
    if (m_capture.GetCapturePosition() == 0)
        m_sliderMax = 10;
    else if (!m_isPlaying)
        m_sliderMax = m_capture.GetCapturePosition();
    m_isPlaying = false;
    m_timerEnabled = false;
    setLength(m_elapsedText + kSeconds);
}

void MiniRecorder::PlayRecording()
{
    m_tickStartMs = m_clock.monotonicMs();
    m_sliderMin = 0;
    m_sliderMax = wholeSeconds(m_elapsedText);
    m_timerEnabled = true;
    m_capture.PlayCaptureFrom(m_sliderValue);
    m_isPlaying = true;
    setToolbar({2}, true);
    setToolbar({3}, false);
}

void MiniRecorder::ResetRecorder()
{
    m_sliderMax = 12;
    m_sliderValue = 0;
    setLength(QStringLiteral("0.00秒"));
    setToolbar({1}, true);
    setToolbar({2, 3, 4}, false);
    m_capture.OpenCapture();
    m_takeRecorded = false;
    m_takeRunning = false;
    m_takeMs.reset();
    ReadSettings();
    m_isPlaying = false;
    m_capture.SetCaptureFormat();
    m_capture.CompletePendingRename();
}

void MiniRecorder::Timer1_Timer()
{
    if (!m_timerEnabled)
        return;
    const qint64 ms = qMax<qint64>(0, m_clock.monotonicMs() - m_tickStartMs);
    m_elapsedText = secondsText(ms);
    const qint64 whole = ms / 1000;
    m_sliderValue = int(qMin<qint64>(whole, std::numeric_limits<int>::max()));
    if (whole >= kRecordingLimitSeconds) {
        // The automatic stop leaves the caption of Command1 as it is.
        StopRecording();
    } else if (m_isPlaying && m_sliderValue == m_sliderMax) {
        // The device plays on to the end by itself; the shown length becomes the elapsed text
        // the next playback sizes its slider from.
        m_timerEnabled = false;
        m_elapsedText = m_lengthText.mid(kLengthPrefix.size());
        m_elapsedText.chop(1);
    }
    emit changed();
}

} // namespace yd
