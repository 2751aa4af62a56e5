#pragma once

#include "gui/common/file_chooser.h"

#include <QStringList>

namespace yd::test {

// Answers every file dialog with `answer` (empty: the teacher cancelled) and notes where each
// dialog would have started.
class FakeFileChooser final : public FileChooser
{
public:
    QString fileToWrite(QWidget*, const QString&, const QString& suggested, const QString&) override
    {
        suggestions.append(suggested);
        return answer;
    }
    QString fileToRead(QWidget*, const QString&, const QString& folder, const QString&) override
    {
        suggestions.append(folder);
        return answer;
    }
    QString answer;
    QStringList suggestions;
};

} // namespace yd::test
