#pragma once

#include "core/common/app_folder.h"
#include "core/common/piece_address.h"

#include <QFrame>
#include <QList>

class QLabel;
class QPushButton;

namespace yd {

class DesignLayout;

// The bookshelf over the home window: a row a book, in shelf order, each with a button a
// volume that tells how many of its pieces the chosen child knows. Up and Down (or Left and
// Right) walk the volumes, Enter or a click chooses one, Escape leaves the choice as it was. A
// book whose folder could not be read is named with the reason and offers nothing.
class ShelfPanel final : public QFrame
{
    Q_OBJECT

public:
    ShelfPanel(QWidget* window, DesignLayout& layout);

    // Reads the shelf of the folder for the child and shows it standing on `current`.
    void open(const AppFolder& folder, const QString& playerName, Volume current);
    void close();
    // The volume the keys stand on.
    std::optional<Volume> standingOn() const;

signals:
    void chosen(Volume volume);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void clear();
    void standOn(int index);

    DesignLayout& m_layout;
    QLabel* lblShelfTitle = nullptr;
    QList<QWidget*> m_rows;
    QList<QPushButton*> m_chips;
    QList<Volume> m_volumes;
    int m_index = -1;
};

} // namespace yd
