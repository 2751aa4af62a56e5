#include "gui/common/file_chooser.h"

#include <QFileDialog>

namespace yd {

QString DialogFileChooser::fileToWrite(QWidget* parent, const QString& caption,
                                       const QString& suggested, const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, caption, suggested, filter);
}

QString DialogFileChooser::fileToRead(QWidget* parent, const QString& caption,
                                      const QString& folder, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

} // namespace yd
