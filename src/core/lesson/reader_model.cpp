#include "core/lesson/reader_model.h"

#include "core/app/platform.h"
#include "core/app/player_settings.h"
#include "core/app/session.h"
#include "core/common/numbers.h"
#include "core/common/records.h"
#include "core/common/text_file.h"
#include "core/progress/journal.h"
#include "core/reader/bookshelf.h"
#include "core/reader/media_player.h"
#include "core/reader/playback.h"
#include "core/reader/volume_text.h"
#include "core/voice/voice_overlay.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace yd {

namespace {

QList<int> pairLines(int pair)
{
    return pair >= 1 && pair <= 6 ? QList<int>{2 * pair - 1, 2 * pair} : QList<int>{};
}

} // namespace

ReaderModel::ReaderModel(const Session& session, MediaPlayer& player, SettingsStore& settings,
                         PracticeAudio& practiceAudio, PracticeClock& practiceClock,
                         QObject* parent)
    : QObject(parent), m_session(session), m_player(player), m_settings(settings),
      m_practice(player, practiceAudio, practiceClock)
{
    // The highlight follows the player's own word on which file sounds, never a guess by time.
    connect(&m_player, &MediaPlayer::itemStarted, this, [this](int index, const QString& path) {
        // The child's own recordings are nobody's model reading; practice plays only models.
        const bool model = practising() || m_state.VoiceFlag == kVoiceNarration;
        setSoundingVoice(!model                                            ? ModelVoice::None
                         : voice::isTeacherVoice(m_session.folder(), path) ? ModelVoice::Teacher
                                                                           : ModelVoice::Machine);
        onItemStarted(index);
    });
    connect(&m_player, &MediaPlayer::stateChanged, this, [this](MediaPlayer::State state) {
        if (state == MediaPlayer::State::Stopped) {
            setSoundingPair(0);
            setSoundingVoice(ModelVoice::None);
        }
    });
    connect(&m_practice, &EchoPractice::changed, this, [this] {
        setSoundingPair(m_soundingPair);
        emit practiceChanged();
        if (const bool model = showsRecitationModel(); model != m_showedModel) {
            m_showedModel = model;
            emit hidingChanged();
        }
    });
    connect(&m_practice, &EchoPractice::levelChanged, this, &ReaderModel::practiceLevelChanged);
    connect(&m_practice, &EchoPractice::notice, this, &ReaderModel::notice);
}

const LineGroup* ReaderModel::lineGroup() const
{
    return m_state.TextFlag ? &lineGroupFor(*m_state.TextFlag) : nullptr;
}

QList<LineLayout> ReaderModel::lineLayouts() const
{
    if (!m_state.TextFlag)
        return {};
    const QStringList lines =
        m_state.PieceFields.size() == kFieldsPerPiece ? m_state.PieceFields.mid(2) : QStringList();
    if (lines.isEmpty())
        return lineGroupFor(*m_state.TextFlag).lines;
    return lineLayoutsFor(*m_state.TextFlag, lines, m_session.state().BookName.book());
}

Volume ReaderModel::volume() const
{
    return m_session.state().BookName;
}

QString ReaderModel::volumeCaption() const
{
    return volumeName(m_session.folder(), m_session.state().BookName);
}

const QString& ReaderModel::playerCaption() const
{
    return m_session.state().player.name();
}

QString ReaderModel::avatarFile() const
{
    const AppFolder& folder = m_session.folder();
    const QString& name = m_session.state().player.name();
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
    if (m_view != PieceView::Shown || m_state.PieceFields.size() < kFieldsPerPiece ||
        !m_state.TextFlag)
        return std::nullopt;
    return yd::longLineFontSize(*m_state.TextFlag, m_state.PieceFields.at(12));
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
    if (!m_state.TextFlag)
        return {};
    return m_session.folder()
        .statusFile(s.BookName, s.player.name(), *m_state.TextFlag)
        .value_or(QString());
}

std::optional<PieceAddress> ReaderModel::shownAddress() const
{
    if (!m_state.WavNo || !m_state.TextFlag)
        return std::nullopt;
    return PieceAddress{m_session.state().BookName, *m_state.WavNo, *m_state.TextFlag};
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
    stopPractice();
    const SessionState& s = m_session.state();
    m_toldNoPinyin = false;
    m_openingNotice.clear();
    m_opening = true;
    // Read when pinyin is first shown in this opening: most openings never show it.
    m_companion.reset();
    loadOptions();
    // The volume's shape is read once an opening: which pieces it has, and their lengths.
    m_shape = volumeShape(m_session.folder(), s.BookName);
    // A volume that cannot be read lists every piece, so the loader can say it cannot read it.
    if (m_shape.isEmpty())
        m_shape = QList<int>(kPiecesPerVolume, kMaxVerseLines);
    m_state.PiecesPerVolume = int(m_shape.size());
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
    loadRecited();
    m_opening = false;
    emit opened();
}

void ReaderModel::buildPieceList()
{
    BuildPieceList(m_state.navigation, readStatusFile(statusFile()),
                   m_session.state().TextGroupFlag, piecesInGroup());
}

void ReaderModel::loadPieceText()
{
    const int n = m_state.navigation.CurrentPiece;
    if (n <= 0) {
        // No piece passes the filter: show none rather than one that does not belong.
        m_view = PieceView::EmptyList;
    } else {
        const PieceText piece = readPiece(m_session.folder(), m_session.state().BookName, n);
        if (piece.outcome == PieceText::Outcome::Loaded) {
            m_view = PieceView::Shown;
            m_state.PieceFields = piece.fields;
            m_state.LineCount = piece.lineCount;
            m_state.WavNo = pieceFromText(piece.fields.at(0));
        } else {
            m_view = PieceView::Unreadable;
        }
    }
    if (m_view != PieceView::Shown) {
        m_state.PieceFields.clear();
        m_state.WavNo.reset();
        m_state.LineCount = 0;
    }
    // The narration first: the pinyin over the characters is only drawn.
    playCurrentPiece();
    loadPinyin();
}

void ReaderModel::loadOptions()
{
    const Player& name = m_session.state().player;
    auto read = [&](QStringView option) {
        return m_settings.value(kSettingsApp, kPracticeSection, practiceOptionKey(name, option),
                                u"0"_s) == u"1";
    };
    m_slow = read(u"Slow");
    m_pinyinShown = read(u"Pinyin");
    m_hiding = hidingLevelFromText(m_settings.value(kSettingsApp, kPracticeSection,
                                                    practiceOptionKey(name, u"Hiding"), u"0"_s));
    m_practice.setCuesOn(m_settings.value(kSettingsApp, kPracticeSection, u"Cues"_s, u"1"_s) !=
                         u"0");
    // The player outlives the reader and may still have the last child's speed.
    if (const double tempo = m_slow ? kSlowTempo : 1.0; m_player.tempo() != tempo)
        m_player.setTempo(tempo);
}

void ReaderModel::setSlowVoice(bool slow)
{
    if (slow == m_slow)
        return;
    m_slow = slow;
    m_settings.setValue(kSettingsApp, kPracticeSection,
                        practiceOptionKey(m_session.state().player, u"Slow"),
                        slow ? u"1"_s : u"0"_s);
    m_player.setTempo(slow ? kSlowTempo : 1.0);
    emit optionsChanged();
    // Practice takes the new speed at its next narration.
    if (!practising())
        playCurrentPiece();
}

void ReaderModel::setShowPinyin(bool shown)
{
    if (shown == m_pinyinShown)
        return;
    m_pinyinShown = shown;
    m_settings.setValue(kSettingsApp, kPracticeSection,
                        practiceOptionKey(m_session.state().player, u"Pinyin"),
                        shown ? u"1"_s : u"0"_s);
    loadPinyin();
    emit optionsChanged();
}

void ReaderModel::setHidingLevel(HidingLevel level)
{
    if (level == m_hiding)
        return;
    m_hiding = level;
    m_settings.setValue(kSettingsApp, kPracticeSection,
                        practiceOptionKey(m_session.state().player, u"Hiding"),
                        hidingLevelText(level));
    emit hidingChanged();
}

void ReaderModel::stepHidingLevel()
{
    setHidingLevel(nextHidingLevel(m_hiding));
}

bool ReaderModel::showsRecitationModel() const
{
    return m_practice.reciting() && m_practice.phase() == EchoPractice::Phase::Model;
}

void ReaderModel::setCuesOn(bool on)
{
    if (on == cuesOn())
        return;
    m_practice.setCuesOn(on);
    m_settings.setValue(kSettingsApp, kPracticeSection, u"Cues"_s, on ? u"1"_s : u"0"_s);
    emit optionsChanged();
}

bool ReaderModel::markRecited(bool ok)
{
    const int piece = m_state.navigation.CurrentPiece;
    if (m_view != PieceView::Shown || piece < 1 || piece > kPiecesPerVolume)
        return true;
    // A recitation still sounding is over once a grown-up has judged it.
    stopPractice();
    m_recited[size_t(piece)] = ok;
    emit boardChanged();
    if (ok && m_cues)
        m_practice.playCue(m_cues->celebrate);
    const SessionState& s = m_session.state();
    if (!m_history || !m_state.TextFlag)
        return false;
    return m_history->recited(s.player.name(), m_session.clock().now(),
                              PieceAddress{s.BookName, piece, *m_state.TextFlag}, ok);
}

void ReaderModel::loadRecited()
{
    m_recited.fill(false);
    const SessionState& s = m_session.state();
    const std::optional<QString> relative = AppFolder::journalName(s.player.name());
    if (!relative || !m_state.TextFlag)
        return;
    const Volume volume = s.BookName;
    const int group = m_state.TextFlag->number();
    const Journal journal =
        readJournal(m_session.folder().file(*relative), journalTime(m_session.clock().now()));
    for (const JournalEntry& e : journal.entries) {
        if (e.event == JournalEvent::Recite && e.volume == volume && e.group == group)
            m_recited[size_t(e.piece)] = e.recitedOk;
    }
}

void ReaderModel::loadPinyin()
{
    m_pinyin.clear();
    if (!m_pinyinShown || m_view != PieceView::Shown)
        return;
    QString why;
    if (!m_companion)
        m_companion =
            PinyinCompanion::load(m_session.folder().companionFile(m_session.state().BookName));
    const std::optional<QStringList> piece =
        m_state.WavNo ? m_companion->piece(*m_state.WavNo) : std::optional<QStringList>();
    if (m_companion->outcome() == PinyinCompanion::Outcome::Missing) {
        why = u"这册课文没有配拼音（自己导入的课文不带拼音），所以不显示拼音。"_s;
    } else if (!piece || piece->size() < 1 + m_state.LineCount) {
        why = u"这首课文的拼音没能读出来，所以不显示拼音。"_s;
    } else {
        for (int field = 1; field < kFieldsPerPiece && why.isEmpty(); ++field) {
            // A shorter piece has nothing above the lines it lacks.
            if (field > 1 + m_state.LineCount) {
                m_pinyin.append(QStringList());
                continue;
            }
            const std::optional<QStringList> above =
                pinyinAbove(m_state.PieceFields.at(field), piece->at(field - 1));
            if (above)
                m_pinyin.append(*above);
            else
                why = u"这首课文的拼音和课文对不上，所以不显示拼音。"_s;
        }
    }
    if (!why.isEmpty()) {
        m_pinyin.clear();
        // Said once per opening: stepping through an unpinyined volume must not nag.
        if (!m_toldNoPinyin) {
            m_toldNoPinyin = true;
            if (m_opening)
                m_openingNotice = why;
            emit notice(why);
        }
    }
}

void ReaderModel::togglePractice()
{
    if (m_practice.reciting() && m_practice.phase() == EchoPractice::Phase::YourTurn) {
        m_practice.finishTurn();
        return;
    }
    if (practising()) {
        stopPractice();
        return;
    }
    const std::optional<PieceAddress> address = shownAddress();
    if (!canPractise() || !address)
        return;
    m_playedPairs.clear();
    setSoundingPair(0);
    const PracticeInputs inputs{m_session.folder(), m_session.state().player, *address, m_history,
                                m_state.LineCount};
    if (m_hiding == HidingLevel::Full)
        m_practice.start(inputs);
    else
        m_practice.startRecitation(inputs);
}

void ReaderModel::stopPractice()
{
    if (m_practice.phase() == EchoPractice::Phase::Idle)
        return;
    m_practice.stop();
}

void ReaderModel::onItemStarted(int index)
{
    if (practising())
        return;
    setSoundingPair(m_playedPairs.value(index));
}

void ReaderModel::setSoundingPair(int pair)
{
    m_soundingPair = pair;
    LitLines lit;
    if (practising()) {
        lit = {m_practice.highlightedLines(), m_practice.highlight()};
        if (lit.lines.isEmpty())
            lit.colour = EchoPractice::Highlight::None;
    } else if (pair > 0) {
        lit = {pairLines(pair), EchoPractice::Highlight::Model};
    }
    if (lit == m_lit)
        return;
    m_lit = lit;
    emit litLinesChanged();
}

void ReaderModel::setSoundingVoice(ModelVoice voice)
{
    if (voice == m_soundingVoice)
        return;
    m_soundingVoice = voice;
    emit soundingVoiceChanged();
}

ReaderModel::LitLines ReaderModel::litLines() const
{
    return m_lit;
}

PieceSet ReaderModel::piecesInGroup() const
{
    return m_state.TextFlag ? piecesWithGroup(m_shape, *m_state.TextFlag) : PieceSet{};
}

void ReaderModel::showBoard()
{
    m_board = statusBoard(readStatusFile(statusFile()), piecesInGroup(), int(m_shape.size()));
}

void ReaderModel::playCurrentPiece()
{
    stopPractice();
    const SessionState& s = m_session.state();
    const std::optional<PieceAddress> address = shownAddress();
    const PlayPlan plan = address ? planPlayback({m_session.folder(), s.player, *address, s.flag,
                                                  m_state.VoiceFlag, m_state.LineCount})
                                  : PlayPlan{};
    // The queue plays the group's pairs in order; a single file is the group's one pair.
    m_playedPairs = plan.kind == PlayPlan::Kind::Nothing || !m_state.TextFlag
                        ? QList<int>{}
                        : pairsFor(*m_state.TextFlag, m_state.LineCount);
    setSoundingPair(0);
    startPlayback(m_player, plan);
}

void ReaderModel::stopPlayback()
{
    stopPractice();
    m_player.setUrl(QString());
    setSoundingPair(0);
}

void ReaderModel::stepBack()
{
    if (!m_state.navigation.stepBack())
        return;
    m_state.WavNo = m_state.navigation.CurrentPiece;
    loadPieceText();
    emit pieceChanged();
}

void ReaderModel::stepForward()
{
    stopPlayback();
    if (!m_state.navigation.stepForward())
        return;
    m_state.WavNo = m_state.navigation.CurrentPiece;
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
        // A child without a history gets one now, while the status file still carries the date
        // of its last change: the history of what the child knew starts there, not today.
        if (m_history)
            m_history->beforeMarking(m_session.state().player.name(), m_session.clock().now());
        // Another book's status folder is made at its first marking; the primer's comes with
        // the program.
        if (!m_session.state().BookName.isPrimer())
            QDir().mkpath(QFileInfo(path).absolutePath());
        // On failure the file keeps the old status, and so does everything shown: the piece
        // stays and the board is not recoloured.
        if (const WriteResult written = markPiece(path, piece, code); !written)
            return written;
        noteMarking(piece, before, code);
    }
    buildPieceList();
    loadPieceText();
    showBoard();
    emit pieceChanged();
    emit boardChanged();
    return {};
}

void ReaderModel::noteMarking(int piece, std::optional<int> before, int code)
{
    const SessionState& s = m_session.state();
    if (!m_history || !m_state.TextFlag)
        return;
    m_history->marked(s.player.name(), m_session.clock().now(),
                      PieceAddress{s.BookName, piece, *m_state.TextFlag}, before, code);
}

void ReaderModel::toggleVoice()
{
    m_state.VoiceFlag = m_state.VoiceFlag == kVoiceNarration ? kVoiceOwn : kVoiceNarration;
    emit voiceChanged();
    playCurrentPiece();
}

} // namespace yd
