#include "core/app/session.h"

#include "core/app/player_settings.h"
#include "core/common/codec.h"
#include "core/common/list_input.h"
#include "core/common/numbers.h"
#include "core/common/records.h"
#include "core/common/text_file.h"

#include <QFile>
#include <QFileInfo>

#include <utility>

namespace yd {

QStringList volumeListEntries()
{
    return {QStringLiteral("上卷"), QStringLiteral("下卷")};
}

QStringList statusListEntries()
{
    return {QStringLiteral("已会朗读"), QStringLiteral("正在朗读"), QStringLiteral("等待朗读"),
            QStringLiteral("全部朗读")};
}

Session::Session(Paths paths, Clock& clock, PageLauncher& launcher, SettingsStore* settings)
    : m_paths(std::move(paths)), m_clock(clock), m_launcher(launcher), m_settings(settings)
{}

QUrl Session::productPageUrl() const
{
    return QUrl::fromLocalFile(m_paths.folder.productPage());
}

QUrl Session::makerPageUrl() const
{
    return QUrl::fromLocalFile(m_paths.folder.makerPage());
}

void Session::DailyWebPage()
{
    const QString path = m_paths.folder.dailyFile();
    QString stored;
    if (const std::optional<QString> text = readGbkFile(path)) {
        ListInput input(*text);
        if (const std::optional<ListField> field = input.nextField())
            stored = field->text;
    }
    const QDate date = m_clock.today();
    const QString today = date.toString(QStringLiteral("MM-dd-yyyy"));
    if (stored == today || m_pageOpenedOn == date)
        return;
    // The date is recorded before the page opens, so a browser that hangs or fails cannot make
    // every later start open the page again that day. A date that cannot be stored is kept in
    // memory, so the page still opens only once in this run.
    (void)writeGbkFile(path, plainLine(today));
    m_pageOpenedOn = date;
    m_launcher.openPage(productPageUrl());
}

void Session::LoadPlayerRoster()
{
    const std::optional<QString> text = readGbkFile(m_paths.folder.rosterFile());
    if (!text) {
        rosterFallback();
        return;
    }
    m_playerCount = 0;
    ListInput input(*text);
    while (!input.atEnd()) {
        const std::optional<ListField> field = input.nextField();
        if (!field)
            break;
        if (m_playerCount >= kMaxPlayers) {
            rosterFallback();
            return;
        }
        m_playerNames[m_playerCount] = field->text;
        ++m_playerCount;
    }
}

void Session::rosterFallback()
{
    if (!m_paths.rosterFallbackFile.isEmpty()) {
        QByteArray old;
        QFile existing(m_paths.rosterFallbackFile);
        if (isRegularFile(m_paths.rosterFallbackFile) && existing.open(QIODevice::ReadOnly))
            old = existing.read(kMaxDataFileBytes);
        existing.close();
        const QString added =
            quotedRecord({numberedPlayerName(2)}) + quotedRecord({numberedPlayerName(1)});
        // Nothing reads this file; a failure to append costs nothing.
        if (const std::optional<QByteArray> bytes = encodeGbk(added))
            (void)writeFileAtomically(m_paths.rosterFallbackFile, old + *bytes);
    }
    m_playerNames[2] = numberedPlayerName(2);
    m_playerNames[3] = numberedPlayerName(1);
    m_playerCount = 4;
}

QStringList Session::playerListEntries() const
{
    QStringList entries;
    for (int i = m_playerCount - 1; i >= 0; --i)
        entries.append(m_playerNames[i]);
    return entries;
}

void Session::EnsureStateFile()
{
    const QString path = m_paths.folder.stateFile();
    if (QFileInfo::exists(path))
        return;
    m_stateWrite = writeGbkFile(path, QStringLiteral("1,1,0\r\n"));
}

void Session::ReadStateFile()
{
    // After a failed write the file is older than the choices in memory; it is not read again
    // until a write has brought it up to date.
    std::optional<QString> text;
    if (m_stateWrite)
        text = readGbkFile(m_paths.folder.stateFile());
    if (!text) {
        if (m_state.UserNo.isEmpty()) {
            m_state.UserNo = QStringLiteral("1");
            m_state.userNoIsNumber = true;
            m_state.TextGroupFlag = 0;
            m_state.BookName = rememberedVolume().value_or(Volume::Upper);
        }
        return;
    }
    ListInput input(*text);
    // A field that could never be written back (bytes that were not GBK, or a character GBK
    // lacks in a file an editor saved as UTF-8) would make every later choice fail to be
    // stored: it counts as missing.
    const auto next = [&input]() -> std::optional<ListField> {
        std::optional<ListField> field = input.nextField();
        if (field && (field->text.contains(QChar::ReplacementCharacter) || !encodeGbk(field->text)))
            return std::nullopt;
        return field;
    };

    // A field that is missing takes its default, so a truncated file behaves like a fresh one.
    m_state.UserNo = QStringLiteral("1");
    m_state.userNoIsNumber = true;
    if (const std::optional<ListField> f = next()) {
        const std::optional<qint64> n = f->quoted ? std::nullopt : parseWholeNumber(f->text);
        m_state.userNoIsNumber = n.has_value();
        m_state.UserNo = n ? QString::number(*n) : f->text;
    }

    // Only 上卷 and 下卷 exist: any other volume is read as a missing one.
    m_primerVolume = Volume::Upper;
    if (const std::optional<ListField> f = next())
        m_primerVolume = primerVolumeFromText(f->text).value_or(Volume::Upper);
    m_state.BookName = rememberedVolume().value_or(m_primerVolume);

    m_state.TextGroupFlag = 0;
    if (const std::optional<ListField> f = next()) {
        const std::optional<qint64> n = parseWholeNumber(f->text);
        if (n && *n >= INT16_MIN && *n <= INT16_MAX)
            m_state.TextGroupFlag = static_cast<qint16>(*n);
    }
}

WriteResult Session::WriteStateFile()
{
    // The primer's volume as chosen now, or the one it had while another book is chosen.
    if (m_state.BookName.isPrimer())
        m_primerVolume = m_state.BookName;
    const QString record =
        m_state.userNoIsNumber
            ? quotedRecord({m_state.UserNo.toLongLong(), m_primerVolume.numberText(),
                            qint64{m_state.TextGroupFlag}})
            : quotedRecord(
                  {m_state.UserNo, m_primerVolume.numberText(), qint64{m_state.TextGroupFlag}});
    // Every choice on the home window writes the file, and its opening makes the saved choices
    // again: a file that already says this is not written over.
    m_stateWrite = updateGbkFile(m_paths.folder.stateFile(), record);
    return m_stateWrite;
}

Player Session::storedPlayer() const
{
    if (m_settings) {
        const std::optional<Player> remembered =
            Player::fromText(rememberedPlayerName(*m_settings));
        if (remembered) {
            for (int i = 0; i < m_playerCount; ++i) {
                if (Player::fromText(m_playerNames[i]) == remembered)
                    return *remembered;
            }
        }
    }
    return Player::numbered(m_state.UserNo == u"1" ? 1 : 2);
}

bool Session::SelectPlayer(const QString& entryText)
{
    ReadStateFile();
    const std::optional<Player> chosen = Player::fromText(entryText);
    if (chosen) {
        m_state.player = *chosen;
        // The state file has room for a number only; the numbered players are told by it alone.
        if (const std::optional<int> number = chosen->number()) {
            m_state.UserNo = QString::number(*number);
            m_state.userNoIsNumber = false;
        }
        if (m_settings)
            rememberPlayerName(*m_settings, chosen->number() ? QString() : chosen->name());
    }
    WriteStateFile();
    return chosen.has_value();
}

void Session::SelectStatusList(const QString& entryText)
{
    ReadStateFile();
    const qsizetype index = statusListEntries().indexOf(entryText);
    if (index >= 0)
        m_state.TextGroupFlag = static_cast<qint16>(index);
    WriteStateFile();
}

void Session::SelectVolume(Volume volume)
{
    ReadStateFile();
    // The list holds the volumes of the book shown; a volume of another book is the shelf's.
    if (volume.book() == m_state.BookName.book())
        choose(volume);
    WriteStateFile();
}

void Session::SelectBook(Volume volume)
{
    ReadStateFile();
    choose(volume);
    WriteStateFile();
}

void Session::choose(Volume volume)
{
    m_state.BookName = volume;
    if (volume.isPrimer())
        m_primerVolume = volume;
    if (m_settings)
        rememberVolume(*m_settings, volume.isPrimer() ? std::nullopt : std::optional(volume));
}

std::optional<Volume> Session::rememberedVolume() const
{
    // Without a store the choice lasts the run.
    if (!m_settings)
        return m_state.BookName.isPrimer() ? std::nullopt : std::optional(m_state.BookName);
    return yd::rememberedVolume(*m_settings);
}

QString Session::avatarPath(const QString& extension) const
{
    return m_paths.folder.avatarFile(m_state.player.name(), extension).value_or(QString());
}

} // namespace yd
