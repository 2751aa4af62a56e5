#include "home/home_window.h"

#include "app/app_controller.h"

#include <QCloseEvent>

namespace yd {

form0::form0(AppController& app, QWidget* parent) : QWidget(parent), m_app(app) {}

void form0::Form_Load() {}

void form0::unload()
{
    m_unloading = true;
    close();
    deleteLater();
}

void form0::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (!m_unloading) {
        deleteLater();
        m_app.windowClosedByUser();
    }
}

} // namespace yd
