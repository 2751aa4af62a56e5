#include "gui/reader/reader_window.h"

#include "core/app/platform.h"
#include "core/common/numbers.h"
#include "core/common/records.h"
#include "core/common/sound_streams.h"
#include "core/common/text_file.h"
#include "core/common/units.h"
#include "core/lesson/reader_model.h"
#include "core/reader/line_groups.h"
#include "core/reader/media_player.h"
#include "core/reader/reading_status.h"
#include "core/reader/volume_text.h"
#include "gui/common/design_layout.h"
#include "gui/common/key_binding.h"
#include "gui/common/look.h"
#include "gui/common/notice.h"
#include "gui/common/placement.h"
#include "gui/common/window_layers.h"
#include "gui/reader/media_player_bar.h"
#include "gui/reader/practice_row.h"
#include "gui/reader/reader_labels.h"
#include "gui/reader/reader_layout.h"
#include "gui/reader/recite_controls.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace yd {

namespace {

const QString kTitle = u"韵对晨读"_s;

// How far the highlight band reaches past the lit lines' boxes.
constexpr int kBandMargin = 120;
// The verse column ends here; the avatar, the name and the buttons stand to the right.
constexpr int kTextColumnRight = 25000;
// Below the piece number's box (Label6 ends at 2055).
constexpr int kVerseAreaTop = 2070;

} // namespace

namespace {

// A stored placement value is taken as a number; anything else keeps its default.
int placementValue(const QString& text, int fallback)
{
    const std::optional<double> value = parseDecimalNumber(text);
    if (!value || *value < INT_MIN / 2 || *value > INT_MAX / 2)
        return fallback;
    return qRound(*value);
}

// A toggle that is on stands out in the practice colour, plain enough for a child to see from
// across the room which of 跟读, 慢速 and 拼音 are on.
void showToggle(QPushButton* toggle, bool on)
{
    toggle->setChecked(on);
    QPalette palette = toggle->palette();
    palette.setColor(QPalette::Button,
                     on ? highlight::model : QApplication::palette(toggle).color(QPalette::Button));
    toggle->setPalette(palette);
}

QString statusButtonName(int code)
{
    switch (code) {
    case kStatusKnown:
        return u"Command9"_s;
    case kStatusLearning:
        return u"Command10"_s;
    case kStatusWaiting:
        return u"Command12"_s;
    default:
        return {};
    }
}

} // namespace

lwdy::lwdy(ReaderModel& model, MediaPlayer& player, const SettingsStore& settings, QWidget* parent)
    : QWidget(parent), m_model(model), m_player(player), m_settings(settings)
{
    setObjectName(u"lwdy"_s);
    setAttribute(Qt::WA_DeleteOnClose, false);
    buildControls();
    connect(&m_model, &ReaderModel::opened, this, &lwdy::showOpening);
    connect(&m_model, &ReaderModel::pieceChanged, this, &lwdy::showPiece);
    connect(&m_model, &ReaderModel::boardChanged, this, &lwdy::ShowStatusBoard);
    connect(&m_model, &ReaderModel::voiceChanged, this,
            [this] { Command11->setText(m_model.voiceCaption()); });
    connect(&m_model, &ReaderModel::practiceChanged, this, &lwdy::showPractice);
    connect(&m_model, &ReaderModel::practiceLevelChanged, this,
            [this](double level) { m_levelBar->setLevel(level); });
    connect(&m_model, &ReaderModel::optionsChanged, this, &lwdy::showOptions);
    connect(&m_model, &ReaderModel::litLinesChanged, this, &lwdy::showLitLines);
    connect(&m_model, &ReaderModel::soundingVoiceChanged, this, &lwdy::showVoiceTag);
    connect(&m_model, &ReaderModel::notice, this,
            [this](const QString& text) { m_notice->showMessage(text); });
}

lwdy::~lwdy() = default;

std::optional<int> lwdy::wavNo() const
{
    return m_model.state().WavNo;
}

std::optional<GroupCode> lwdy::textFlag() const
{
    return m_model.state().TextFlag;
}

void lwdy::buildControls()
{
    resize(twipsToPixels(kReaderClientWidth), twipsToPixels(kReaderClientHeight));
    setWindowTitle(kTitle + u"  —  版权所有 © 2026 童声书房"_s);
    m_layout = new DesignLayout(this, kReaderExtent);

    auto label = [this](const QString& name) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return l;
    };
    auto button = [this](const QString& name, const QString& caption, const QString& tip) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAccessibleName(caption);
        if (!tip.isEmpty())
            b->setToolTip(tip);
        return b;
    };

    // The band beneath the pair that sounds, the lowest of all: every caption, picture and verse
    // line lies over it.
    lblBand = label(u"lblBand"_s);
    lblBand->setAutoFillBackground(true);
    lblBand->hide();

    Label1 = label(u"Label1"_s);
    setTextColour(Label1, colors::red);

    Label7 = label(u"Label7"_s);
    setTextColour(Label7, colors::red);

    Label2[0] = new VerseLabel(this);
    Label2[0]->setObjectName(u"Label2_0"_s);
    Label2[0]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextColour(Label2[0], colors::grey);

    Label3 = label(u"Label3"_s);
    Label3->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setTextColour(Label3, colors::darkBlue);

    Label6 = label(u"Label6"_s);
    Label6->setAlignment(Qt::AlignRight | Qt::AlignTop);
    Label6->setToolTip(u"课文编号"_s);
    setTextColour(Label6, colors::red);

    Image1 = label(u"Image1"_s);
    Image1->setScaledContents(true);
    // Read again at a new size, never stretched from the old one.
    m_layout->onRescale([this](qreal, qreal ratio) {
        if (!Image1->pixmap().isNull() &&
            m_avatarBox != (QSizeF(m_layout->toPixels(kReaderAvatarTwips).size()) * ratio).toSize())
            showAvatar();
    });

    Label9 = new NameLabel(this);
    Label9->setObjectName(u"Label9"_s);
    Label9->setAlignment(Qt::AlignCenter);
    setBackground(Label9, colors::white);

    Command11 = button(u"Command11"_s, u"系统朗读"_s, u"系统朗读 与 我的朗读 切换"_s);

    WindowsMediaPlayer1 = new MediaPlayerBar(m_player, this);
    WindowsMediaPlayer1->setObjectName(u"WindowsMediaPlayer1"_s);
    WindowsMediaPlayer1->setAccessibleName(u"播放器"_s);

    Command8 = button(u"Command8"_s, u"我要录音"_s, u"打开迷你录音机进行录音"_s);
    Command9 = button(u"Command9"_s, u"已会朗读"_s, u"将当前诗词转入 已会背诵 "_s);
    Command10 = button(u"Command10"_s, u"正在朗读"_s, u"将当前诗词转入 正在背诵"_s);
    Command12 = button(u"Command12"_s, u"等待朗读"_s, u"将当前诗词转入 等待背诵"_s);

    Label4 = label(u"Label4"_s);
    setBackground(Label4, colors::green);
    Label5 = label(u"Label5"_s);
    setBackground(Label5, colors::blue);
    Label8 = label(u"Label8"_s);
    setBackground(Label8, colors::red);

    Label10 = label(u"Label10"_s);
    Label11 = label(u"Label11"_s);
    Label12 = label(u"Label12"_s);
    for (QLabel* counter : {Label10, Label11, Label12}) {
        counter->setAlignment(Qt::AlignCenter);
        setBackground(counter, colors::white);
    }

    Command1 = button(u"Command1"_s, u"上一首"_s, {});
    Command2 = button(u"Command2"_s, u"下一首"_s, {});
    Command4 = button(u"Command4"_s, u"返回首页"_s, {});

    const QFont hei = designFont(u"黑体"_s, 15.75);
    for (int i = 0; i < kPiecesPerVolume; ++i) {
        QLabel* tile = label(u"Label13_%1"_s.arg(i));
        m_layout->place(tile, statusTileTwips(i));
        tile->setText(QString::number(i + 1));
        tile->setFont(hei);
        tile->setAlignment(Qt::AlignCenter);
        setTextColour(tile, colors::white);
        // Before the first colouring the board runs green, blue, red by thirds.
        setBackground(tile, i < 15 ? colors::green : i < 30 ? colors::blue : colors::red);
        Label13[i] = tile;
    }

    // The verse lines; a line group gives them place, size and colour.
    for (int i = 1; i <= 12; ++i) {
        Label2[i] = new VerseLabel(this);
        Label2[i]->setObjectName(u"Label2_%1"_s.arg(i));
        Label2[i]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setTextColour(Label2[i], colors::darkBlue);
    }

    lblNotice = label(u"lblNotice"_s);
    setTextColour(lblNotice, colors::red);
    lblNotice->hide();

    // A list with no piece says so in the verse area, with a hint where to go.
    lblEmpty = label(u"lblEmpty"_s);
    lblEmpty->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblEmpty->setText(u"这个列表里还没有课文。"_s);
    setTextColour(lblEmpty, colors::darkBlue);
    lblEmpty->hide();
    lblEmptyHint = label(u"lblEmptyHint"_s);
    lblEmptyHint->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblEmptyHint->setText(u"请点“返回首页”，换一个朗读列表。"_s);
    setTextColour(lblEmptyHint, colors::grey);
    lblEmptyHint->hide();

    buildPracticeRow();

    connect(Command1, &QPushButton::clicked, this, &lwdy::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &lwdy::Command2_Click);
    connect(Command4, &QPushButton::clicked, this, &lwdy::Command4_Click);
    connect(Command8, &QPushButton::clicked, this, &lwdy::Command8_Click);
    connect(Command11, &QPushButton::clicked, this, &lwdy::Command11_Click);
    connect(Command9, &QPushButton::clicked, this, [this] { markCurrentPiece(kStatusKnown); });
    connect(Command10, &QPushButton::clicked, this, [this] { markCurrentPiece(kStatusLearning); });
    connect(Command12, &QPushButton::clicked, this, [this] { markCurrentPiece(kStatusWaiting); });

    sinkDecorations(this);

    m_notice = new Notice(this, 26.25);
    m_layout->scaleFontOf(m_notice);
    m_layout->onRescale([this](qreal scale, qreal) {
        static_cast<MediaPlayerBar*>(WindowsMediaPlayer1)->setScale(scale);
    });
    addKeys();
    m_recite = new ReciteControls(m_model, {this, m_layout, m_notice, cmdPractice, Label2});
    placeControls(*m_layout, *this, readerPlacements());
    // The player outlives this window; the connection ends with it.
    connect(&m_player, &MediaPlayer::soundDeviceUnavailable, this,
            [this] { m_notice->showMessage(soundUnavailableNotice()); });
}

void lwdy::buildPracticeRow()
{
    // The free row below the status board: four toggles, the cue, the level bar and the marks.
    auto toggle = [&](const QString& name, const QString& caption, const QString& tip) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setCheckable(true);
        b->setAccessibleName(caption);
        b->setToolTip(tip);
        return b;
    };
    cmdPractice = toggle(u"cmdPractice"_s, u"跟读"_s, u"听一句，跟着说一句，再听自己（F5）"_s);
    cmdSlow = toggle(u"cmdSlow"_s, u"慢速"_s, u"范读放慢，音调不变（F6）"_s);
    cmdPinyin = toggle(u"cmdPinyin"_s, u"拼音"_s, u"在每个字上面标出拼音（F7）"_s);
    connect(cmdPractice, &QPushButton::clicked, this, [this] {
        m_model.togglePractice();
        showPractice();
    });
    connect(cmdSlow, &QPushButton::clicked, this,
            [this](bool checked) { m_model.setSlowVoice(checked); });
    connect(cmdPinyin, &QPushButton::clicked, this,
            [this](bool checked) { m_model.setShowPinyin(checked); });

    lblCue = new QLabel(this);
    lblCue->setObjectName(u"lblCue"_s);
    lblCue->setAlignment(Qt::AlignCenter);
    lblCue->setAutoFillBackground(true);
    lblCue->hide();

    m_levelBar = new LevelBar(this);
    m_levelBar->setObjectName(u"barLevel"_s);
    m_levelBar->setAccessibleName(u"话筒音量"_s);
    m_levelBar->hide();
}

void lwdy::showPractice()
{
    const EchoPractice& practice = m_model.practice();
    showToggle(cmdPractice, m_model.practising());
    cmdPractice->setEnabled(m_model.practising() || m_model.canPractise());
    QString cue;
    QColor ink = colors::darkBlue;
    QColor paper = palette().color(QPalette::Window);
    const QString place = practice.pairCount() > 1
                              ? u"（%1/%2）"_s.arg(practice.pairNumber()).arg(practice.pairCount())
                              : QString();
    switch (practice.phase()) {
    case EchoPractice::Phase::Model:
        cue = u"听一听"_s + place;
        break;
    case EchoPractice::Phase::Cue:
    case EchoPractice::Phase::YourTurn:
        cue = practice.isRecitation() ? practice.cue()
              : practice.canRecord()
                  ? u"%1  %2"_s.arg(practice.cue()).arg(practice.countdownSeconds())
                  : u"跟着说  %1"_s.arg(practice.countdownSeconds());
        ink = colors::white;
        paper = colors::red;
        break;
    case EchoPractice::Phase::Playback:
        cue = u"听听自己"_s;
        break;
    case EchoPractice::Phase::Retry:
        cue = practice.cue();
        ink = colors::darkBlue;
        paper = highlight::model;
        break;
    case EchoPractice::Phase::Done:
        cue = practice.isRecitation() ? u"背完了"_s : u"跟读完了"_s;
        break;
    case EchoPractice::Phase::Idle:
        break;
    }
    lblCue->setText(cue);
    setTextColour(lblCue, ink);
    setBackground(lblCue, paper);
    lblCue->setVisible(!cue.isEmpty());
    const bool listening =
        practice.phase() == EchoPractice::Phase::YourTurn && practice.canRecord();
    m_levelBar->setLevel(listening ? practice.level() : 0);
    m_levelBar->setVisible(listening);
}

void lwdy::showOptions()
{
    showToggle(cmdSlow, m_model.slowVoice());
    showToggle(cmdPinyin, m_model.showsPinyin());
    showPinyin();
}

void lwdy::showPinyin()
{
    const QList<QStringList>& pinyin = m_model.pinyin();
    for (int i = 0; i <= 12; ++i)
        static_cast<VerseLabel*>(Label2[i])->setPinyin(pinyin.value(i));
}

void lwdy::showLitLines()
{
    const ReaderModel::LitLines lit = m_model.litLines();
    const LineGroup* group = m_model.lineGroup();
    QRect box;
    if (group && m_model.pieceView() == ReaderModel::PieceView::Shown) {
        for (const LineLayout& line : group->lines) {
            if (lit.lines.contains(line.line))
                box |= QRect(line.left, line.top, line.width, line.height);
        }
    }
    if (box.isEmpty() || lit.colour == EchoPractice::Highlight::None) {
        lblBand->hide();
        return;
    }
    // Some groups' line boxes run on under the right-hand column, and the first line starts
    // right under the piece number: the band keeps clear of both.
    box.adjust(-kBandMargin, -kBandMargin / 2, kBandMargin, kBandMargin / 2);
    box.setRight(std::min(box.right(), kTextColumnRight));
    box.setTop(std::max(box.top(), kVerseAreaTop));
    m_layout->setBox(lblBand, box);
    setBackground(lblBand, lit.colour == EchoPractice::Highlight::Attempt ? highlight::attempt
                                                                          : highlight::model);
    lblBand->show();
}

void lwdy::showVoiceTag()
{
    auto* bar = static_cast<MediaPlayerBar*>(WindowsMediaPlayer1);
    switch (m_model.soundingVoice()) {
    case ReaderModel::ModelVoice::Teacher:
        bar->setTag(u"老师示范"_s, highlight::attempt);
        break;
    case ReaderModel::ModelVoice::Machine:
        bar->setTag(u"机器朗读"_s, colors::lightGrey);
        break;
    case ReaderModel::ModelVoice::None:
        bar->setTag({});
        break;
    }
}

void lwdy::addKeys()
{
    // Each key does what its button does, and nothing where the button is unavailable.
    using keys::Action;
    bindKeys(this, Action::ReaderNext, [this] { Command2->click(); });
    bindKeys(this, Action::ReaderPrevious, [this] { Command1->click(); });
    bindKeys(this, Action::ReaderAgain, [this] { m_model.playCurrentPiece(); });
    // Escape first ends practice; pressed again it goes home.
    bindKeys(this, Action::ReaderBack, [this] {
        if (m_model.practising())
            m_model.stopPractice();
        else
            Command4->click();
    });
    bindKeys(this, Action::ReaderPractice, [this] { cmdPractice->click(); });
    bindKeys(this, Action::ReaderSlow, [this] { cmdSlow->click(); });
    bindKeys(this, Action::ReaderPinyin, [this] { cmdPinyin->click(); });
    bindKeys(this, Action::ReaderStudio, [this] {
        if (m_model.pieceView() != ReaderModel::PieceView::Shown)
            return;
        m_model.stopPlayback();
        emit studioRequested();
    });
}

qreal lwdy::layoutScale() const
{
    return m_layout->scale();
}

void lwdy::Form_Load()
{
    // The normal-state placement comes first; the rest shows the model's opening, which the
    // controller ran before building the window so that the narration was already starting.
    applyPlacement();
    showOpening();
    if (const QString notice = m_model.openingNotice(); !notice.isEmpty())
        m_notice->showMessage(notice);
}

void lwdy::showOpening()
{
    showAvatar();
    Label7->setText(m_model.volumeCaption());
    fitCaption(Label7, 36);
    Label9->setText(m_model.playerCaption());
    Command11->setText(m_model.voiceCaption());
    Label1->setText(spacedTitle(bookTitle(m_model.volume().book())));
    fitCaption(Label1, 72);
    HideAllLines();
    // The line group; the composite groups have no recordings of their own.
    if (const LineGroup* group = m_model.lineGroup()) {
        Label3->setText(group->name);
        m_shownLayout = m_model.lineLayouts();
        ShowLineGroup(m_shownLayout);
    }
    placeBoard();
    Command8->setEnabled(m_model.recordable());
    // The filter's own status needs no button.
    if (const std::optional<int> filtered = m_model.filteredStatus()) {
        if (auto* b = findChild<QPushButton*>(statusButtonName(*filtered)))
            b->setEnabled(false);
    }
    showPiece();
    ShowStatusBoard();
    showOptions();
    showPractice();
    showLitLines();
    showVoiceTag();
}

void lwdy::applyPlacement()
{
    const QString section = u"Settings"_s;
    auto read = [&](const QString& key, int fallback) {
        return placementValue(m_settings.value(kTitle, section, key, QString::number(fallback)),
                              fallback);
    };
    m_normalPlacement = QRect(read(u"MainLeft"_s, 1000), read(u"MainTop"_s, 1000),
                              read(u"MainWidth"_s, 6500), read(u"MainHeight"_s, 6500));
    // The window opens maximized; this is where it goes when the user restores it.
    move(twipsToPixels(m_normalPlacement.left()), twipsToPixels(m_normalPlacement.top()));
    resize(qMax(1, twipsToPixels(m_normalPlacement.width())),
           qMax(1, twipsToPixels(m_normalPlacement.height())));
}

void lwdy::showAvatar()
{
    const QString path = m_model.avatarFile();
    const qreal ratio = devicePixelRatioF();
    // The box at the layout's scale: the window may not have laid its boxes out yet.
    m_avatarBox = (QSizeF(m_layout->toPixels(kReaderAvatarTwips).size()) * ratio).toSize();
    // A missing or unreadable picture leaves the box empty.
    QPixmap picture = isRegularFile(path) ? pictureAt(path, m_avatarBox) : QPixmap();
    picture.setDevicePixelRatio(ratio);
    Image1->setPixmap(picture);
}

void lwdy::HideAllLines()
{
    for (int i = 1; i <= 12; ++i)
        Label2[i]->setVisible(false);
}

void lwdy::ShowLineGroup(const QList<LineLayout>& lines)
{
    for (const LineLayout& line : lines) {
        QLabel* l = Label2[line.line];
        m_layout->setBox(l, QRect(line.left, line.top, line.width, line.height));
        m_layout->setFontPoints(l, line.fontPoints);
        setTextColour(l, line.colour);
        l->setVisible(true);
    }
}

void lwdy::showPiece()
{
    const ReaderState& st = m_model.state();
    Command1->setEnabled(st.navigation.canStepBack());
    Command2->setEnabled(st.navigation.canStepForward());
    if (m_model.pieceView() == ReaderModel::PieceView::Shown) {
        // A piece of another shape than the last stands in a full text laid out for it.
        if (const QList<LineLayout> layout = m_model.lineLayouts(); layout != m_shownLayout) {
            m_shownLayout = layout;
            HideAllLines();
            ShowLineGroup(m_shownLayout);
        }
        for (int i = 1; i < kFieldsPerPiece; ++i)
            Label2[i - 1]->setText(st.PieceFields.at(i));
        fitCaption(Label2[0], 36);
        if (const std::optional<int> points = m_model.longLineFontSize()) {
            for (QLabel* l : {Label2[11], Label2[12]})
                m_layout->setFontPoints(l, *points);
        }
        Label6->setText(st.PieceFields.at(0));
        lblNotice->hide();
    } else {
        const bool unreadable = m_model.pieceView() == ReaderModel::PieceView::Unreadable;
        for (QLabel* l : Label2)
            l->clear();
        Label6->clear();
        lblNotice->setText(unreadable ? u"未能读取课文，请检查课文文件。"_s : QString());
        lblNotice->setVisible(unreadable);
    }
    const bool empty = m_model.pieceView() == ReaderModel::PieceView::EmptyList;
    lblEmpty->setVisible(empty);
    lblEmptyHint->setVisible(empty);
    ShowPieceStatusColour();
    showPinyin();
    showPractice();
    showLitLines();
    m_recite->showHiding();
}

void lwdy::ShowPieceStatusColour()
{
    if (const std::optional<QColor> colour = m_model.pieceNumberColour())
        setTextColour(Label6, *colour);
}

void lwdy::ShowStatusBoard()
{
    const StatusBoard& board = m_model.board();
    if (board.pieceCount != m_boardPieces)
        placeBoard();
    for (int i = 0; i < kPiecesPerVolume; ++i) {
        // A piece without this group's lines has no status in it.
        if (i < board.pieceCount && !board.inGroup[size_t(i)])
            setBackground(Label13[i], colors::lightGrey);
        if (board.tiles[i]) {
            if (const std::optional<QColor> colour = statusColour(*board.tiles[i]))
                setBackground(Label13[i], *colour);
        }
    }
    Label10->setText(QString::number(board.known));
    Label11->setText(QString::number(board.learning));
    Label12->setText(QString::number(board.waiting));
    m_recite->showStars();
}

void lwdy::placeBoard()
{
    const int count = m_model.board().pieceCount;
    m_boardPieces = count;
    for (int i = 0; i < kPiecesPerVolume; ++i) {
        m_layout->setBox(Label13[i], statusTileTwips(i, count));
        Label13[i]->setVisible(i < count);
    }
    m_recite->placeStars(count);
}

void lwdy::fitCaption(QLabel* label, qreal designPoints)
{
    // A long title or heading shrinks to its box rather than running under its neighbour.
    // A character is an em wide, a blank between them about half of one.
    qreal ems = 0;
    for (const char32_t c : label->text().toUcs4())
        ems += c == U' ' ? 0.5 : 1;
    const Placement* design = findPlacement(readerPlacements(), label->objectName());
    const int width = design ? design->twips.width() : 0;
    const qreal fits = ems > 0 ? width / (ems * 20) : designPoints;
    m_layout->setFontPoints(label, std::min(designPoints, std::max<qreal>(fits, 12)));
}

void lwdy::markCurrentPiece(int code)
{
    if (const WriteResult written = m_model.mark(code); !written)
        m_notice->showMessage(saveFailureNotice(written.error()));
}

void lwdy::Command1_Click()
{
    m_model.stepBack();
}

void lwdy::Command2_Click()
{
    m_model.stepForward();
}

void lwdy::Command4_Click()
{
    emit returnHomeRequested();
}

void lwdy::Command8_Click()
{
    m_model.stopPlayback();
    // The recorder reads the piece from wavNo(); on its return nothing is reloaded or replayed.
    emit recordRequested();
}

void lwdy::Command11_Click()
{
    m_model.toggleVoice();
}

void lwdy::unload()
{
    m_unloading = true;
    // The player outlives the window; leaving the reader must not leave the piece sounding.
    m_model.stopPlayback();
    close();
    // The window goes now, its screen-sized backing store with it, so that the home window
    // loading next never stands beside it in memory; the widgets follow once the press has
    // returned.
    destroy();
    deleteLater();
}

void lwdy::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (!m_unloading) {
        deleteLater();
        emit closedByUser();
    }
}

} // namespace yd
