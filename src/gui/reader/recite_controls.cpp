#include "gui/reader/recite_controls.h"

#include "core/lesson/reader_model.h"
#include "gui/common/design_layout.h"
#include "gui/common/key_binding.h"
#include "gui/common/look.h"
#include "gui/common/notice.h"
#include "gui/reader/practice_row.h"
#include "gui/reader/reader_labels.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace yd {

namespace {

// The star above a tile of the board, in the free strip between the verse and the board.
constexpr int kStarHeight = 420;

QRect starTwips(const QRect& tile)
{
    return QRect(tile.left(), tile.top() - kStarHeight - 20, tile.width(), kStarHeight);
}

} // namespace

const std::array<ReciteControls::Key, 6>& ReciteControls::keys()
{
    static const std::array<Key, 6> table{{
        {"F8", "背诵：看全文 → 首字提示 → 全隐藏 → 看全文"},
        {"F5", "文字藏起来时：背一背，先背，再听自己，再听范读；背的时候再按一下就背完"},
        {"H", "按住时偷看藏起来的字（也可以按住那一行）"},
        {"B", "背会"},
        {"Shift+B", "再练练"},
        {"F12", "提示音 开 / 关"},
    }};
    return table;
}

ReciteControls::ReciteControls(ReaderModel& model, const Parts& parts)
    : QObject(parts.window), m_model(model), m_parts(parts)
{
    QWidget* window = parts.window;
    auto button = [&](const QString& name, const QString& caption, const QString& tip) {
        auto* b = new QPushButton(caption, window);
        b->setObjectName(name);
        b->setAccessibleName(caption);
        b->setToolTip(tip);
        return b;
    };
    m_level = button(u"cmdRecite"_s, u"背诵"_s, u"把字藏起来背一背：首字提示、全隐藏（F8）"_s);
    m_ok = button(u"cmdRecited"_s, u"背会"_s, u"这首背会了（B）"_s);
    m_again = button(u"cmdReciteAgain"_s, u"再练练"_s, u"还要再练练（Shift+B）"_s);
    for (int i = 0; i < int(m_stars.size()); ++i) {
        auto* star = new QLabel(u"★"_s, window);
        star->setObjectName(u"lblStar_%1"_s.arg(i + 1));
        star->setAlignment(Qt::AlignCenter);
        star->setFont(designFont(u"黑体"_s, 15.75));
        setTextColour(star, QColor(230, 160, 0));
        star->setAttribute(Qt::WA_TransparentForMouseEvents);
        parts.layout->place(star, starTwips(statusTileTwips(i)));
        star->hide();
        m_stars[size_t(i)] = star;
    }

    connect(m_level, &QPushButton::clicked, this, [this] { m_model.stepHidingLevel(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { markRecited(true); });
    connect(m_again, &QPushButton::clicked, this, [this] { markRecited(false); });
    using keys::Action;
    bindKeys(window, Action::ReaderHide, [this] { m_level->click(); });
    bindKeys(window, Action::ReaderRecited, [this] {
        if (m_ok->isVisible())
            m_ok->click();
    });
    bindKeys(window, Action::ReaderReciteAgain, [this] {
        if (m_again->isVisible())
            m_again->click();
    });
    bindKeys(window, Action::ReaderCues, [this] {
        m_model.setCuesOn(!m_model.cuesOn());
        m_parts.notice->showMessage(m_model.cuesOn() ? u"提示音：开"_s : u"提示音：关"_s);
    });
    // H is held, not pressed: a shortcut hears no release.
    window->installEventFilter(this);
    for (QWidget* child : window->findChildren<QWidget*>())
        child->installEventFilter(this);

    // The window calls showHiding() and showStars() once it shows a piece and the board.
    connect(&m_model, &ReaderModel::hidingChanged, this, &ReciteControls::showHiding);
    connect(&m_model, &ReaderModel::practiceChanged, this, &ReciteControls::showMarks);
}

void ReciteControls::showHiding()
{
    const HidingLevel level = m_model.hidingLevel();
    const bool hiding = level != HidingLevel::Full;
    m_level->setText(hiding ? hidingCaption(level) : u"背诵"_s);
    m_level->setAccessibleName(m_level->text());
    QPalette palette = m_level->palette();
    palette.setColor(QPalette::Button,
                     hiding ? highlight::model
                            : QApplication::palette(m_level).color(QPalette::Button));
    m_level->setPalette(palette);
    m_parts.practice->setText(hiding ? u"背一背"_s : u"跟读"_s);
    m_parts.practice->setAccessibleName(m_parts.practice->text());
    // The model reading of a recitation shows the text: the child sees what it missed.
    const HidingLevel shown = m_model.showsRecitationModel() ? HidingLevel::Full : level;
    for (size_t i = 1; i < m_parts.verse.size(); ++i) {
        auto* line = static_cast<VerseLabel*>(m_parts.verse[i]);
        line->setShown(shown == HidingLevel::Full ? QList<bool>{}
                                                  : shownCharacters(line->text(), shown));
    }
    showMarks();
}

void ReciteControls::showMarks()
{
    const EchoPractice& practice = m_model.practice();
    const bool afterAttempt =
        practice.isRecitation() && practice.phase() == EchoPractice::Phase::Done;
    const bool shown = m_model.pieceView() == ReaderModel::PieceView::Shown &&
                       (m_model.hidingLevel() != HidingLevel::Full || afterAttempt);
    m_ok->setVisible(shown);
    m_again->setVisible(shown);
}

void ReciteControls::placeStars(int pieces)
{
    for (int i = 0; i < int(m_stars.size()); ++i)
        m_parts.layout->setBox(m_stars[size_t(i)], starTwips(statusTileTwips(i, pieces)));
}

void ReciteControls::showStars()
{
    const auto& recited = m_model.recitedPieces();
    for (size_t i = 0; i < m_stars.size(); ++i)
        m_stars[i]->setVisible(recited[i + 1]);
}

void ReciteControls::markRecited(bool ok)
{
    if (!m_model.markRecited(ok) && !m_toldJournal) {
        m_toldJournal = true;
        m_parts.notice->showMessage(u"没能写进成长记录，这次的背诵只在这里显示。"_s);
    }
}

bool ReciteControls::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (!keys::rowOf(keys::Action::ReaderPeek).keys.contains(QKeySequence(key->keyCombination())))
        return false;
    if (!key->isAutoRepeat()) {
        m_peeking = type == QEvent::KeyPress;
        for (size_t i = 1; i < m_parts.verse.size(); ++i)
            static_cast<VerseLabel*>(m_parts.verse[i])->setPeeking(m_peeking);
    }
    return true;
}

} // namespace yd
