#include "gui/app/app_controller.h"

#include "core/app/key_table.h"
#include "core/app/player_settings.h"
#include "core/common/sound_streams.h"
#include "core/reader/media_player.h"
#include "core/reader/practice_devices.h"
#include "core/roster/class_roster.h"
#include "gui/common/file_chooser.h"
#include "gui/common/notice.h"
#include "gui/home/home_window.h"
#include "gui/home/roster_editor.h"
#include "gui/progress/class_page.h"
#include "gui/progress/growth_window.h"
#include "gui/reader/reader_window.h"
#include "gui/recorder/recorder_window.h"
#include "gui/studio/studio_window.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QStandardPaths>
#include <QTimer>

namespace yd {

namespace {

// The reader's name in the studio is the teacher's, kept for the next sitting.
const QString kStudioSection = QStringLiteral("Studio");
const QString kReaderKey = QStringLiteral("Reader");

QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

template <typename Base, typename Made> Base& givenOr(Base* given, std::unique_ptr<Base>& own)
{
    if (given)
        return *given;
    own = std::make_unique<Made>();
    return *own;
}

} // namespace

AppController::AppController(Session& session, AppServices services, QObject* parent)
    : QObject(parent), m_session(session), m_services(services), m_history(session.folder()),
      m_readerModel(
          session, services.player, services.settings,
          givenOr<PracticeAudio, QtPracticeAudio>(services.practiceAudio, m_ownPracticeAudio),
          givenOr<PracticeClock, QtPracticeClock>(services.practiceClock, m_ownPracticeClock)),
      m_studio(
          session.folder(), services.practiceAudio ? *services.practiceAudio : *m_ownPracticeAudio,
          services.practiceClock ? *services.practiceClock : *m_ownPracticeClock, services.player),
      m_capture(services.capture), m_reportFolder(documentsFolder())
{
    if (!m_services.files) {
        m_ownFiles = std::make_unique<DialogFileChooser>();
        m_services.files = m_ownFiles.get();
    }
    m_readerModel.setHistory(&m_history);
    m_cues = CueSounds::load(QStringLiteral(":/cues"));
    m_readerModel.setCues(&m_cues);
    qApp->installEventFilter(this);
    if (SoundSystem* sound = services.sound) {
        connect(sound, &SoundSystem::serverLost, this,
                [this] { showSoundNotice(soundServerLostNotice()); });
        connect(sound, &SoundSystem::serverBack, this,
                [this] { showSoundNotice(soundServerBackNotice()); });
    }
}

AppController::~AppController()
{
    delete m_studioWindow;
    delete m_growth;
    delete m_recorder;
    delete m_reader;
    delete m_home;
}

void AppController::start()
{
    loadHome(false);
}

void AppController::loadHome(bool modal)
{
    auto* home = new form0(m_session, *m_services.files, m_reportFolder);
    m_home = home;
    connect(home, &form0::groupChosen, this, &AppController::OpenGroup);
    connect(home, &form0::exitRequested, this, &AppController::Exit);
    connect(home, &form0::closedByUser, this, &AppController::windowClosedByUser);
    connect(home, &form0::growthRequested, this, &AppController::openGrowth);
    connect(home, &form0::rosterRequested, this, &AppController::openRoster);
    connect(home, &form0::classPageRequested, this, &AppController::openClassPage);
    if (modal)
        home->setWindowModality(Qt::ApplicationModal);
    home->Form_Load();
    home->showMaximized();
}

void AppController::OpenGroup(const QString& code)
{
    if (const std::optional<GroupCode> group = GroupCode::fromText(code))
        openReader(*group, 0);
}

void AppController::openReader(GroupCode group, int piece, std::optional<HidingLevel> hiding)
{
    if (m_growth)
        m_growth->close();
    m_session.state().flag = group;
    // Opened before the window is built, and before the home window is closed (hiding a
    // maximized modal window took 4 to 7 ms): the narration starts at once, and the window,
    // built while it starts, shows what the opening found.
    if (piece > 0)
        m_readerModel.openAt(piece);
    else
        m_readerModel.open();
    if (hiding)
        m_readerModel.setHidingLevel(*hiding);
    QPointer<form0> leaving = m_home;
    if (m_home) {
        m_home->unload();
        m_home = nullptr;
    }
    auto* reader = new lwdy(m_readerModel, m_services.player, m_services.settings);
    m_reader = reader;
    connect(reader, &lwdy::returnHomeRequested, this, &AppController::ReturnHome);
    connect(reader, &lwdy::recordRequested, this, &AppController::openRecorder);
    connect(reader, &lwdy::studioRequested, this, &AppController::openStudio);
    connect(reader, &lwdy::closedByUser, this, &AppController::windowClosedByUser);
    reader->setWindowModality(Qt::ApplicationModal);
    reader->Form_Load();
    reader->showMaximized();
    // The home window's native window and backing store go once the narration has started, and
    // before the reader's first paint takes a backing store of its own: the two never stand
    // side by side in memory, and the child hears the piece no later for it.
    if (leaving)
        leaving->releaseWindow();
}

void AppController::openRoster()
{
    if (!m_home)
        return;
    // A child of the home window, modal over it: it goes when the home window goes.
    auto* editor = new RosterEditor(
        m_session.folder(), m_services.settings, *m_services.files,
        [this] { return m_services.clock.now(); }, m_home);
    QPointer<form0> home = m_home;
    // The child on show keeps being chosen under the new name.
    connect(editor, &RosterEditor::childRenamed, this,
            [this](const Player& from, const Player& to) {
                if (m_session.state().player == from)
                    m_session.state().player = to;
            });
    connect(editor, &RosterEditor::rosterChanged, this, [home] {
        if (home)
            home->refreshPlayers();
    });
    connect(editor, &RosterEditor::avatarChanged, this, [home] {
        if (home)
            home->refreshPlayers();
    });
    editor->show();
    editor->raise();
    editor->activateWindow();
}

void AppController::openClassPage()
{
    if (!m_home)
        return;
    auto* page = new ClassPage(m_session.folder(), ClassRoster(m_session.folder()).children(),
                               m_session.state().BookName, m_services.clock, m_services.launcher,
                               m_reportFolder, m_home);
    // The reader takes over once the click that asked for it has been handled: the page goes
    // with the home window, and must not go while it is still in its own mouse handler.
    connect(page, &ClassPage::readerWanted, this,
            [this, page](const Player& player, Volume volume, int group, int piece) {
                page->hide();
                QTimer::singleShot(0, this, [this, player, volume, group, piece] {
                    openChildPiece(player, volume, group, piece);
                });
            });
    page->showMaximized();
    page->raise();
    page->activateWindow();
}

void AppController::openChildPiece(const Player& player, Volume volume, int group, int piece)
{
    m_session.SelectPlayer(player.name());
    m_session.SelectBook(volume);
    // The cell's piece may have any status: for this opening the reader walks 全部朗读, and the
    // list chosen on the home window comes back with 返回首页.
    if (!m_listBeforeReview)
        m_listBeforeReview = m_session.state().TextGroupFlag;
    m_session.state().TextGroupFlag = kFilterAll;
    if (const std::optional<GroupCode> code = GroupCode::fromNumber(group))
        openReader(*code, piece);
}

void AppController::openGrowth()
{
    if (!m_home)
        return;
    if (!m_growth) {
        // A child of the home window, modal over it: it goes when the home window goes.
        auto* page = new GrowthWindow(m_session, m_services.player, m_reportFolder, m_home);
        m_growth = page;
        connect(page, &GrowthWindow::reviewChosen, this, &AppController::openReview);
        page->Form_Load();
    }
    m_growth->showMaximized();
    m_growth->raise();
    m_growth->activateWindow();
}

void AppController::openReview(int group, int piece, bool recite)
{
    // Review is of pieces the child knows: for this opening the reader walks the 已会朗读 list,
    // which holds the piece; a recited piece may be of any reading status, so its review walks
    // them all. The list chosen on the home window comes back with it.
    if (!m_listBeforeReview)
        m_listBeforeReview = m_session.state().TextGroupFlag;
    m_session.state().TextGroupFlag = recite ? kFilterAll : kStatusKnown;
    if (const std::optional<GroupCode> code = GroupCode::fromNumber(group))
        openReader(*code, piece,
                   recite ? std::optional(HidingLevel::FirstCharacters) : std::nullopt);
}

void AppController::ReturnHome()
{
    if (m_reader) {
        m_reader->unload();
        m_reader = nullptr;
    }
    if (m_listBeforeReview) {
        m_session.state().TextGroupFlag = *m_listBeforeReview;
        m_listBeforeReview.reset();
    }
    loadHome(true);
}

void AppController::Exit()
{
    emit quitRequested();
}

void AppController::openRecorder()
{
    if (!m_recorder) {
        // The piece number is asked for at the moment of saving: the reader may have moved on
        // while the recorder was hidden.
        auto wavNo = [this] {
            return m_reader ? m_readerModel.state().WavNo : std::nullopt;
        };
        auto* recorder = new newrecorder(m_capture, m_services.clock, m_services.settings,
                                         m_session.state(), m_session.folder(), wavNo);
        recorder->recorder().setHistory(&m_history);
        m_recorder = recorder;
        connect(recorder, &newrecorder::unloaded, this, [this, recorder] {
            if (m_recorder == recorder)
                m_recorder = nullptr;
        });
        recorder->setWindowModality(Qt::ApplicationModal);
        recorder->Form_Load(m_reader ? m_reader->frameGeometry() : QRect(),
                            m_reader ? m_reader->layoutScale() : 1.0);
    }
    m_recorder->show();
    m_recorder->raise();
    m_recorder->activateWindow();
    emit recorderRequested();
}

void AppController::openStudio()
{
    if (!m_reader || m_studioWindow)
        return;
    const SessionState& s = m_session.state();
    m_studio.setReaderName(m_services.settings.value(kSettingsApp, kStudioSection, kReaderKey, {}));
    m_studio.open(s.BookName, m_readerModel.state().WavNo.value_or(0));
    auto* window = new StudioWindow(m_studio, *m_services.files, m_reportFolder);
    m_studioWindow = window;
    connect(window, &StudioWindow::closed, this, [this] {
        m_services.settings.setValue(kSettingsApp, kStudioSection, kReaderKey,
                                     m_studio.readerName());
        m_studio.close();
        // The clicker's keys go to the reader again.
        if (m_reader) {
            m_reader->raise();
            m_reader->activateWindow();
        }
    });
    window->setWindowModality(Qt::ApplicationModal);
    window->Form_Load();
    window->showMaximized();
    window->raise();
    window->activateWindow();
}

void AppController::showSoundNotice(const QString& text)
{
    const QList<QWidget*> inFront{QApplication::activeModalWidget(), m_recorder, m_growth, m_reader,
                                  m_home};
    for (QWidget* window : inFront) {
        if (!window || !window->isVisible())
            continue;
        if (Notice* notice = Notice::of(window)) {
            notice->showMessage(text);
            return;
        }
    }
}

void AppController::openGuide()
{
    m_services.launcher.openPage(m_session.productPageUrl());
}

bool AppController::eventFilter(QObject* watched, QEvent* event)
{
    // Widgets only: the native window passes each key on to its widget, and the guide opens
    // once per press.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        const auto* press = static_cast<const QKeyEvent*>(event);
        if (keys::rowOf(keys::Action::Guide).keys.contains(QKeySequence(press->keyCombination()))) {
            if (!press->isAutoRepeat())
                openGuide();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void AppController::windowClosedByUser()
{
    // Home and reader never stand side by side, so the window closing is the last one.
    m_services.player.setUrl(QString());
    emit quitRequested();
}

} // namespace yd
