#pragma once

#include <QObject>
#include <QString>

#include <array>

class QLabel;
class QPushButton;
class QWidget;

namespace yd {

class DesignLayout;
class Notice;
class ReaderModel;

// Learning a piece by heart at the reader: 背诵 steps the hiding level, the verse hides behind
// place-holders, H or a press peeks, 背会 and 再练练 judge a recitation, and the board stars the
// pieces recited. The reader window owns it and hands it the controls it works on.
class ReciteControls final : public QObject
{
    Q_OBJECT

public:
    struct Parts
    {
        QWidget* window = nullptr;
        DesignLayout* layout = nullptr;
        Notice* notice = nullptr;
        QPushButton* practice = nullptr; // 跟读, which is 背一背 while the text hides
        std::array<QLabel*, 13> verse{}; // VerseLabels: the heading, then lines 1..12
    };

    // The controls made here stand where the reader's table puts them; the stars follow the
    // board's tiles.
    ReciteControls(ReaderModel& model, const Parts& parts);

    // Every key of learning by heart, with what it does, in the order a guide lists them.
    struct Key
    {
        const char* key;
        const char* does;
    };
    static const std::array<Key, 6>& keys();

    // Mirrors the model: the level on the button and the verse, the marks, the stars.
    void showHiding();
    void showMarks();
    void showStars();
    // The stars over a board of this many tiles.
    void placeStars(int pieces);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void markRecited(bool ok);

    ReaderModel& m_model;
    Parts m_parts;
    QPushButton* m_level = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_again = nullptr;
    std::array<QLabel*, 45> m_stars{};
    bool m_peeking = false;
    bool m_toldJournal = false;
};

} // namespace yd
