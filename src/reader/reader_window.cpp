#include "reader/reader_window.h"

#include "app/app_controller.h"

#include <QCloseEvent>

namespace yd {

lwdy::lwdy(AppController& app, QWidget* parent) : QWidget(parent), m_app(app) {}

void lwdy::Form_Load() {}

void lwdy::unload()
{
    m_unloading = true;
    close();
    deleteLater();
}

void lwdy::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (!m_unloading) {
        deleteLater();
        m_app.windowClosedByUser();
    }
}

} // namespace yd
