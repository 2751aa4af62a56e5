#include "reader/reader_model.h"

#include "app/session.h"
#include "common/numbers.h"
#include "common/text_file.h"
#include "progress/journal.h"
#include "reader/media_player.h"
#include "reader/playback.h"
#include "reader/volume_text.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace yd {

ReaderModel::ReaderModel(const Session& session, MediaPlayer& player, QObject* parent)
    : QObject(parent), m_session(session), m_player(player)
{}

const LineGroup* ReaderModel::lineGroup() const
{
    return findLineGroup(m_state.TextFlag);
}

QString ReaderModel::volumeCaption() const
{
    return parseWholeNumber(m_session.state().BookName) == 1 ? u"上卷"_s : u"下卷"_s;
}

const QString& ReaderModel::playerCaption() const
{
    return m_session.state().username;
}

QString ReaderModel::avatarFile() const
{
    const AppFolder& folder = m_session.folder();
    const QString& name = m_session.state().username;
    const QString bmp = folder.avatarFile(name, u".bmp"_s).value_or(QString());
    if (!bmp.isEmpty() && QFileInfo::exists(bmp))
        return bmp;
    return folder.avatarFile(name, u".jpg"_s).value_or(QString());
}

std::optional<int> ReaderModel::filteredStatus() const
{
    const int filter = m_session.state().TextGroupFlag;
    if (filter == kStatusKnown || filter == kStatusLearning || filter == kStatusWaiting)
        return filter;
    return std::nullopt;
}

bool ReaderModel::recordable() const
{
    const LineGroup* group = lineGroup();
    return !group || group->recordable;
}

std::optional<int> ReaderModel::longLineFontSize() const
{
    if (m_view != PieceView::Shown || m_state.PieceFields.size() < kFieldsPerPiece)
        return std::nullopt;
    return yd::longLineFontSize(m_state.TextFlag, m_state.PieceFields.at(12));
}

std::optional<QColor> ReaderModel::pieceNumberColour() const
{
    const PieceNavigation& nav = m_state.navigation;
    const int piece = nav.CurrentPiece;
    if (piece < 0 || piece > kPiecesPerVolume)
        return std::nullopt;
    return statusColour(nav.PieceStatus[piece]);
}

QString ReaderModel::voiceCaption() const
{
    return m_state.VoiceFlag == kVoiceNarration ? u"系统朗读"_s : u"我的朗读"_s;
}

QString ReaderModel::statusFile() const
{
    const SessionState& s = m_session.state();
    return m_session.folder()
        .statusFile(s.BookName, s.username, m_state.TextFlag)
        .value_or(QString());
}

void ReaderModel::open()
{
    openStandingOn(0);
}

void ReaderModel::openAt(int piece)
{
    openStandingOn(piece);
}

void ReaderModel::openStandingOn(int piece)
{
    const SessionState& s = m_session.state();
    m_state.PiecesPerVolume = kPiecesPerVolume;
    // Every opening starts with the narration.
    m_state.VoiceFlag = kVoiceNarration;
    m_state.TextFlag = s.flag;
    buildPieceList();
    PieceNavigation& nav = m_state.navigation;
    for (int pos = 0; piece > 0 && pos < nav.PieceCount; ++pos) {
        if (nav.PieceList[pos] == piece) {
            nav.PiecePos = pos;
            nav.CurrentPiece = piece;
            break;
        }
    }
    loadPieceText();
    showBoard();
    emit opened();
}

void ReaderModel::buildPieceList()
{
    BuildPieceList(m_state.navigation, readStatusFile(statusFile()),
                   m_session.state().TextGroupFlag);
}

void ReaderModel::loadPieceText()
{
    const int n = m_state.navigation.CurrentPiece;
    if (n <= 0) {
        // No piece passes the filter: show none rather than one that does not belong.
        m_view = PieceView::EmptyList;
    } else {
        const std::optional<QString> volume =
            m_session.folder().volumeFile(m_session.state().BookName);
        const PieceText piece =
            volume ? readPiece(*volume, n) : PieceText{PieceText::Outcome::Unreadable, {}};
        if (piece.outcome == PieceText::Outcome::Loaded) {
            m_view = PieceView::Shown;
            m_state.PieceFields = piece.fields;
            m_state.WavNo = piece.fields.at(0);
        } else {
            m_view = PieceView::Unreadable;
        }
    }
    if (m_view != PieceView::Shown) {
        m_state.PieceFields.clear();
        m_state.WavNo.clear();
    }
    playCurrentPiece();
}

void ReaderModel::showBoard()
{
    m_board = statusBoard(readStatusFile(statusFile()));
}

void ReaderModel::playCurrentPiece()
{
    const SessionState& s = m_session.state();
    const PlaybackInputs inputs{m_session.folder(), s.BookName,    s.UserNo,         s.flag,
                                m_state.TextFlag,   m_state.WavNo, m_state.VoiceFlag};
    startPlayback(m_player, planPlayback(inputs));
}

void ReaderModel::stopPlayback()
{
    m_player.setUrl(QString());
}

void ReaderModel::stepBack()
{
    if (!m_state.navigation.stepBack())
        return;
    m_state.WavNo = QString::number(m_state.navigation.CurrentPiece);
    loadPieceText();
    emit pieceChanged();
}

void ReaderModel::stepForward()
{
    stopPlayback();
    if (!m_state.navigation.stepForward())
        return;
    m_state.WavNo = QString::number(m_state.navigation.CurrentPiece);
    loadPieceText();
    emit pieceChanged();
}

WriteResult ReaderModel::mark(int code)
{
    stopPlayback();
    const QString path = statusFile();
    const int piece = m_state.navigation.CurrentPiece;
    if (!path.isEmpty() && piece >= 1 && piece <= kPiecesPerVolume) {
        const std::optional<int> before =
            isRegularFile(path) ? std::optional<int>(readStatusFile(path)[piece]) : std::nullopt;
        // A child without a journal gets one now, while the status file still carries the date
        // of its last change: the history of what the child knew starts there, not today.
        (void)startJournal(m_session.folder().root(), m_session.state().username,
                           journalTime(m_session.clock().now()));
        // On failure the file keeps the old status, and so does everything shown: the piece
        // stays and the board is not recoloured.
        if (const WriteResult written = markPiece(path, piece, code); !written)
            return written;
        journalMarking(piece, before, code);
    }
    buildPieceList();
    loadPieceText();
    showBoard();
    emit pieceChanged();
    emit boardChanged();
    return {};
}

void ReaderModel::journalMarking(int piece, std::optional<int> before, int code)
{
    const SessionState& s = m_session.state();
    const std::optional<int> volume = parseWholeNumberAs<int>(s.BookName);
    const std::optional<int> group = parseWholeNumberAs<int>(m_state.TextFlag);
    if (!volume || !group)
        return;
    // A journal that cannot be written loses this line and nothing else.
    (void)appendJournalEntry(
        m_session.folder().root(), s.username,
        markEntry(journalTime(m_session.clock().now()), *volume, *group, piece, before, code));
}

void ReaderModel::toggleVoice()
{
    m_state.VoiceFlag = m_state.VoiceFlag == kVoiceNarration ? kVoiceOwn : kVoiceNarration;
    emit voiceChanged();
    playCurrentPiece();
}

} // namespace yd
