#include "app/app_controller.h"

#include "home/home_window.h"
#include "reader/media_player.h"
#include "reader/reader_window.h"

namespace yd {

AppController::AppController(Session& session, AppServices services, QObject* parent)
    : QObject(parent), m_session(session), m_services(services)
{}

AppController::~AppController()
{
    delete m_reader;
    delete m_home;
}

void AppController::start()
{
    loadHome(false);
}

void AppController::loadHome(bool modal)
{
    auto* home = new form0(*this);
    m_home = home;
    if (modal)
        home->setWindowModality(Qt::ApplicationModal);
    home->Form_Load();
    home->showMaximized();
}

void AppController::OpenGroup(const QString& code)
{
    if (m_home) {
        m_home->unload();
        m_home = nullptr;
    }
    m_session.state().flag = code;
    auto* reader = new lwdy(*this);
    m_reader = reader;
    reader->setWindowModality(Qt::ApplicationModal);
    reader->Form_Load();
    reader->showMaximized();
}

void AppController::ReturnHome()
{
    if (m_reader) {
        m_reader->unload();
        m_reader = nullptr;
    }
    loadHome(true);
}

void AppController::Exit()
{
    emit quitRequested();
}

void AppController::openRecorder()
{
    emit recorderRequested();
}

void AppController::windowClosedByUser()
{
    // Home and reader never stand side by side, so the window closing is the last one.
    m_services.player.setUrl(QString());
    emit quitRequested();
}

} // namespace yd
