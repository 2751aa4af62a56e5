#pragma once

#include <QString>

class QWidget;

namespace yd {

// Where a teacher picks a file to write or to read: the system's file dialog in the program, a
// stand-in in the tests. Both return an empty path when nothing was chosen.
class FileChooser
{
public:
    virtual ~FileChooser() = default;
    // A file to write, starting at `suggested` (a full path); the dialog asks before an
    // existing file is replaced.
    virtual QString fileToWrite(QWidget* parent, const QString& caption, const QString& suggested,
                                const QString& filter) = 0;
    virtual QString fileToRead(QWidget* parent, const QString& caption, const QString& folder,
                               const QString& filter) = 0;
};

class DialogFileChooser final : public FileChooser
{
public:
    QString fileToWrite(QWidget* parent, const QString& caption, const QString& suggested,
                        const QString& filter) override;
    QString fileToRead(QWidget* parent, const QString& caption, const QString& folder,
                       const QString& filter) override;
};

} // namespace yd
