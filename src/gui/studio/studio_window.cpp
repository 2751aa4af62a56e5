#include "gui/studio/studio_window.h"

#include "core/reader/bookshelf.h"

#include "core/common/units.h"
#include "core/common/write_result.h"
#include "core/reader/line_groups.h"
#include "core/reader/volume_text.h"
#include "core/voice/voice_pack.h"
#include "core/voice/voice_studio.h"
#include "gui/common/design_layout.h"
#include "gui/common/file_chooser.h"
#include "gui/common/key_binding.h"
#include "gui/common/look.h"
#include "gui/common/notice.h"
#include "gui/common/placement.h"
#include "gui/common/window_layers.h"
#include "gui/reader/practice_row.h"
#include "gui/reader/reader_labels.h"
#include "gui/studio/studio_layout.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace yd {

namespace {

using voice::VoiceStudio;

// The reader's extent: the studio is drawn at the same scale, the verse at the same size.
constexpr int kBandMargin = 120;
constexpr int kTextColumnRight = 25000;
constexpr int kVerseAreaTop = 2000;

// A pair's tile: which pair, whose voice it has and how long; the microphone's level along its
// foot while that pair is recorded.
class PairTile final : public QPushButton
{
public:
    explicit PairTile(QWidget* parent) : QPushButton(parent), m_meter(new LevelBar(this))
    {
        m_meter->hide();
    }
    LevelBar* meter() const { return m_meter; }

protected:
    // The caption stands above the meter while it shows.
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        const QString caption = option.text;
        option.text.clear();
        painter.drawControl(QStyle::CE_PushButton, option);
        QRect area = rect();
        if (m_meter->isVisible())
            area.setBottom(m_meter->y() - 1);
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                       QPalette::ButtonText));
        painter.drawText(area, Qt::AlignCenter, caption);
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QPushButton::resizeEvent(event);
        const int margin = std::max(2, width() / 20);
        const int height = std::max(4, this->height() / 7);
        m_meter->setGeometry(margin, this->height() - height - margin / 2, width() - 2 * margin,
                             height);
    }

private:
    LevelBar* m_meter;
};

// Asks before a take not kept is let go: the question and its two answers, laid out in the bar
// whatever size the window's scale gives it; each answer as tall as the window's buttons.
class ConfirmBar final : public QFrame
{
public:
    explicit ConfirmBar(QWidget* parent)
        : QFrame(parent), text(new QLabel(this)), discard(new QPushButton(this)),
          stay(new QPushButton(this))
    {}

    QLabel* text;
    QPushButton* discard;
    QPushButton* stay;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QFrame::resizeEvent(event);
        const int h = height();
        const int w = width();
        const int buttonHeight = h * kStudioButtonHeight / kStudioConfirmHeight;
        const int top = (h - buttonHeight) / 2;
        const int gap = w / 60;
        const int buttonWidth = w * 22 / 100;
        stay->setGeometry(w - gap - buttonWidth, top, buttonWidth, buttonHeight);
        discard->setGeometry(w - 2 * (gap + buttonWidth), top, buttonWidth, buttonHeight);
        text->setGeometry(2 * gap, 0, discard->x() - 3 * gap, h);
    }
};

QString secondsText(double seconds)
{
    return seconds < 0 ? u"无录音"_s : u"%1 秒"_s.arg(QString::number(seconds, 'f', 1));
}

} // namespace

StudioWindow::StudioWindow(VoiceStudio& studio, FileChooser& files, QString documentsFolder,
                           QWidget* parent)
    : QWidget(parent), m_studio(studio), m_files(files), m_documents(std::move(documentsFolder))
{
    setObjectName(u"studio"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(u"录示范 — 韵对晨读"_s);
    buildControls();
    addKeys();
    connect(&m_studio, &VoiceStudio::changed, this, &StudioWindow::showStudio);
    connect(&m_studio, &VoiceStudio::levelChanged, this, &StudioWindow::showLevel);
    connect(&m_studio, &VoiceStudio::notice, this,
            [this](const QString& text) { m_notice->showMessage(text); });
}

StudioWindow::~StudioWindow() = default;

void StudioWindow::buildControls()
{
    resize(twipsToPixels(kStudioExtent.width()), twipsToPixels(kStudioExtent.height()));
    m_layout = new DesignLayout(this, kStudioExtent);

    auto label = [this](const QString& name) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        return l;
    };

    // Beneath the verse: the band under the pair being recorded.
    lblBand = label(u"lblBand"_s);
    lblBand->setAutoFillBackground(true);

    lblTitle = label(u"lblTitle"_s);
    lblTitle->setText(u"录示范"_s);
    setTextColour(lblTitle, colors::red);
    lblProgress = label(u"lblProgress"_s);
    setTextColour(lblProgress, colors::darkBlue);
    lblPiece = label(u"lblPiece"_s);
    setTextColour(lblPiece, colors::grey);
    lblReader = label(u"lblReader"_s);
    lblReader->setText(u"朗读人"_s);
    edtReader = new QLineEdit(this);
    edtReader->setObjectName(u"edtReader"_s);
    edtReader->setPlaceholderText(u"老师的名字"_s);
    edtReader->setAccessibleName(u"朗读人"_s);
    edtReader->setMaxLength(32);
    connect(edtReader, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_studio.setReaderName(text); });
    // Enter in the name field ends the name; it keeps no take.
    connect(edtReader, &QLineEdit::returnPressed, this, [this] { setFocus(); });

    lblStatus = label(u"lblStatus"_s);
    lblStatus->setWordWrap(true);

    // The piece as the reader lays out its full text.
    const QFont kai = designFont(u"楷体"_s, 70);
    if (const LineGroup* full = findLineGroup(u"10"_s)) {
        for (const LineLayout& line : full->lines) {
            auto* verse = new VerseLabel(this);
            verse->setObjectName(u"Label2_%1"_s.arg(line.line));
            verse->setFont(kai);
            verse->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            setTextColour(verse, line.colour);
            m_layout->place(verse, QRect(line.left, line.top, line.width, line.height));
            m_layout->setFontPoints(verse, line.fontPoints);
            m_lines[size_t(line.line - 1)] = verse;
        }
    }

    lblKeys = label(u"lblKeys"_s);
    lblKeys->setText(u"1–6 选一对　R 录音／停止　Enter 保存　空格 听一听　Delete 换回机器朗读　"
                     u"N 跳到没录的一对　PageUp／PageDown 换一首　Esc 关闭"_s);
    setTextColour(lblKeys, colors::grey);

    for (int pair = 1; pair <= voice::kPairs; ++pair) {
        auto* tile = new PairTile(this);
        tile->setObjectName(u"cmdPair%1"_s.arg(pair));
        tile->setCheckable(true);
        tile->setAccessibleName(u"第%1对"_s.arg(pair));
        tile->setToolTip(u"选第%1对（%2）"_s.arg(pair).arg(pair));
        connect(tile, &QPushButton::clicked, this, [this, pair] {
            m_studio.choosePair(pair);
            showStudio();
        });
        m_tiles[size_t(pair - 1)] = tile;
        m_meters[size_t(pair - 1)] = tile->meter();
        tile->meter()->setObjectName(u"barLevel%1"_s.arg(pair));
    }

    auto button = [&](const QString& name, const QString& caption, const QString& tip,
                      auto action) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAccessibleName(caption);
        b->setToolTip(tip);
        connect(b, &QPushButton::clicked, this, action);
        return b;
    };
    cmdRecord = button(u"cmdRecord"_s, u"录音"_s, u"开始或停止录这一对（R）"_s,
                       [this] { m_studio.toggleTake(); });
    cmdKeep = button(u"cmdKeep"_s, u"保存"_s, u"把这一遍保存为老师示范（Enter）"_s,
                     [this] { m_studio.keep(); });
    cmdListen = button(u"cmdListen"_s, u"听一听"_s, u"听这一对现在的示范（空格）"_s,
                       [this] { m_studio.listen(); });
    cmdMachine = button(u"cmdMachine"_s, u"换回机器"_s, u"这一对换回机器朗读（Delete）"_s,
                        [this] { m_studio.restoreMachineVoice(); });
    cmdNextMissing =
        button(u"cmdNextMissing"_s, u"跳到没录的"_s, u"跳到下一对还没有老师示范的（N）"_s,
               [this] { m_studio.nextMissing(); });
    cmdPrevious = button(u"cmdPrevious"_s, u"上一首"_s, u"上一首（PageUp）"_s,
                         [this] { m_studio.previousPiece(); });
    cmdNext = button(u"cmdNext"_s, u"下一首"_s, u"下一首（PageDown）"_s,
                     [this] { m_studio.nextPiece(); });
    cmdExport = button(u"cmdExport"_s, u"导出"_s, u"把这一册的老师示范存成示范包"_s,
                       [this] { exportPack(); });
    cmdImport =
        button(u"cmdImport"_s, u"导入"_s, u"导入别的老师录的示范包"_s, [this] { importPack(); });
    cmdClose = button(u"cmdClose"_s, u"关闭"_s, u"回到朗读（Esc）"_s, [this] { requestClose(); });

    buildConfirmation();
    placeControls(*m_layout, *this, studioPlacements());
    sinkDecorations(this, {frmConfirm});
    m_notice = new Notice(this, 26.25);
    m_layout->scaleFontOf(m_notice);
}

void StudioWindow::buildConfirmation()
{
    // In the window, over the top of the verse: the teacher answers it with a key or a press,
    // and the take plays on meanwhile.
    auto* bar = new ConfirmBar(this);
    frmConfirm = bar;
    frmConfirm->setObjectName(u"frmConfirm"_s);
    frmConfirm->setFrameShape(QFrame::Box);
    frmConfirm->setLineWidth(2);
    frmConfirm->setAutoFillBackground(true);
    setBackground(frmConfirm, colors::white);
    setTextColour(frmConfirm, colors::red);
    lblConfirm = bar->text;
    lblConfirm->setObjectName(u"lblConfirm"_s);
    lblConfirm->setText(u"这一遍还没有保存，关闭就会丢掉。"_s);
    lblConfirm->setFont(designFont(u"黑体"_s, 24));
    setTextColour(lblConfirm, colors::red);
    cmdDiscard = bar->discard;
    cmdDiscard->setObjectName(u"cmdDiscard"_s);
    cmdDiscard->setText(u"丢掉，关闭"_s);
    cmdDiscard->setToolTip(u"不保存这一遍，关闭录示范（Esc）"_s);
    cmdStay = bar->stay;
    cmdStay->setObjectName(u"cmdStay"_s);
    cmdStay->setText(u"先不关"_s);
    cmdStay->setToolTip(u"回去保存或重录"_s);
    for (QWidget* part : {static_cast<QWidget*>(lblConfirm), static_cast<QWidget*>(cmdDiscard),
                          static_cast<QWidget*>(cmdStay)}) {
        if (part != lblConfirm)
            part->setFont(designFont(u"宋体"_s, 24));
        part->setAccessibleName(part == lblConfirm ? lblConfirm->text()
                                                   : static_cast<QPushButton*>(part)->text());
        m_layout->scaleFontOf(part);
    }
    connect(cmdDiscard, &QPushButton::clicked, this, &StudioWindow::requestClose);
    connect(cmdStay, &QPushButton::clicked, this, [this] { m_studio.cancelClose(); });
    frmConfirm->hide();
}

void StudioWindow::addKeys()
{
    using keys::Action;
    bindEachKey(this, Action::StudioPair, [this](int i) {
        if (i < voice::kPairs)
            m_tiles[size_t(i)]->click();
    });
    bindKeys(this, Action::StudioRecord, [this] { cmdRecord->click(); });
    bindKeys(this, Action::StudioKeep, [this] { cmdKeep->click(); });
    bindKeys(this, Action::StudioListen, [this] { cmdListen->click(); });
    bindKeys(this, Action::StudioMachine, [this] { cmdMachine->click(); });
    bindKeys(this, Action::StudioNextMissing, [this] { cmdNextMissing->click(); });
    bindKeys(this, Action::StudioNext, [this] { cmdNext->click(); });
    bindKeys(this, Action::StudioPrevious, [this] { cmdPrevious->click(); });
    bindKeys(this, Action::StudioClose, [this] { requestClose(); });
}

void StudioWindow::Form_Load()
{
    edtReader->setText(m_studio.readerName());
    showStudio();
    setFocus();
}

void StudioWindow::showStudio()
{
    const VoiceStudio& s = m_studio;
    lblProgress->setText(s.progressCaption());
    const QStringList& fields = s.pieceFields();
    const bool shown = fields.size() >= kFieldsPerPiece;
    lblPiece->setText(shown ? u"第%1首　%2"_s.arg(s.piece()).arg(fields.at(1))
                            : u"第%1首（课文文件里没有这一首）"_s.arg(s.piece()));
    // The piece as the reader lays out its full text: another shape stands where it fits.
    const QList<LineLayout> layout =
        shown ? lineLayoutsFor(GroupCode::fullText(), fields.mid(2), s.volume().book())
              : QList<LineLayout>();
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i]) {
            m_lines[i]->setText(shown ? fields.at(qsizetype(i) + 2) : QString());
            m_lines[i]->hide();
        }
    }
    for (const LineLayout& line : layout) {
        QLabel* verse = m_lines[size_t(line.line - 1)];
        m_layout->setBox(verse, QRect(line.left, line.top, line.width, line.height));
        m_layout->setFontPoints(verse, line.fontPoints);
        setTextColour(verse, line.colour);
        verse->show();
    }

    const bool recording = s.phase() == VoiceStudio::Phase::Recording;
    for (int pair = 1; pair <= voice::kPairs; ++pair) {
        QPushButton* tile = m_tiles[size_t(pair - 1)];
        const VoiceStudio::PairState state = s.pairState(pair);
        tile->setText(u"第%1对\n%2  %3"_s.arg(pair)
                          .arg(state.teacher ? u"老师"_s : u"机器"_s)
                          .arg(secondsText(state.seconds)));
        tile->setChecked(pair == s.pair());
        // A shorter piece has no such pair to record.
        tile->setEnabled(pair <= s.pairsOfPiece());
        QPalette palette = tile->palette();
        palette.setColor(QPalette::Button, pair == s.pair() ? highlight::model
                                           : state.teacher  ? highlight::attempt
                                                            : QPalette().color(QPalette::Button));
        tile->setPalette(palette);
        m_meters[size_t(pair - 1)]->setVisible(recording && pair == s.pair());
    }

    // The band under the chosen pair's two lines.
    QRect box;
    if (shown) {
        for (const LineLayout& line : layout) {
            if (line.line == 2 * s.pair() - 1 || line.line == 2 * s.pair())
                box |= QRect(line.left, line.top, line.width, line.height);
        }
    }
    if (!box.isEmpty()) {
        box.adjust(-kBandMargin, -kBandMargin / 2, kBandMargin, kBandMargin / 2);
        box.setRight(std::min(box.right(), kTextColumnRight));
        box.setTop(std::max(box.top(), kVerseAreaTop));
        m_layout->setBox(lblBand, box);
        setBackground(lblBand, s.phase() == VoiceStudio::Phase::Idle ? highlight::model
                                                                     : highlight::attempt);
    }
    lblBand->setVisible(!box.isEmpty());

    cmdRecord->setText(recording ? u"停止"_s : u"录音"_s);
    cmdRecord->setAccessibleName(cmdRecord->text());
    cmdKeep->setEnabled(s.canKeep());
    cmdMachine->setEnabled(!recording && s.pairState(s.pair()).teacher);
    cmdListen->setEnabled(!recording);
    cmdPrevious->setEnabled(s.piece() > 1);
    cmdNext->setEnabled(s.piece() < s.pieceCount());

    // Over the verse and the band, which are drawn beneath every control.
    frmConfirm->setVisible(s.confirmingClose());
    if (s.confirmingClose())
        frmConfirm->raise();
    showStatus();
}

void StudioWindow::showStatus()
{
    const VoiceStudio& s = m_studio;
    QString text;
    bool problem = false;
    switch (s.phase()) {
    case VoiceStudio::Phase::Recording:
        text = u"正在录第%1对…… %2 秒（读完停一下就会自动停止，最长 30 秒）"_s.arg(s.pair()).arg(
            QString::number(double(s.recordingMs()) / 1000.0, 'f', 1));
        break;
    case VoiceStudio::Phase::Playing:
    case VoiceStudio::Phase::Review:
        if (s.check().ok()) {
            text = u"听一听：满意就按 Enter 保存，不满意按 R 重录。"_s;
            break;
        }
        problem = true;
        for (const voice::TakeProblem p : s.check().problems)
            text += voice::problemText(p, s.check());
        text += s.keepArmed() ? u" 仍要保存吗？再按一次 Enter 就保存。"_s : u" 按 R 重录。"_s;
        break;
    case VoiceStudio::Phase::Idle:
        text = s.pairState(s.pair()).teacher
                   ? u"第%1对已有老师示范。按 R 重录，按 Delete 换回机器朗读。"_s.arg(s.pair())
                   : u"第%1对：按 R 开始录音，读完停一下会自动停止。"_s.arg(s.pair());
        break;
    }
    lblStatus->setText(text);
    setTextColour(lblStatus, problem ? colors::red : colors::darkBlue);
}

void StudioWindow::showLevel(double level)
{
    const int pair = m_studio.pair();
    if (pair >= 1 && pair <= voice::kPairs)
        m_meters[size_t(pair - 1)]->setLevel(level);
    if (m_studio.phase() == VoiceStudio::Phase::Recording)
        showStatus();
}

void StudioWindow::exportPack()
{
    const Volume volume = m_studio.volume();
    const QString suggested =
        QDir(m_documents).filePath(m_studio.volumeCaption() + u"老师示范.zip"_s);
    const QString path = m_files.fileToWrite(this, u"导出示范包"_s, suggested, u"示范包 (*.zip)"_s);
    if (path.isEmpty())
        return;
    const voice::ExportResult result = voice::exportPack(m_studio.folder(), volume, path, true,
                                                         QDateTime::currentDateTime(), true);
    m_notice->showMessage(
        result.ok()
            ? u"已导出 %1 对老师示范到 %2。"_s.arg(result.pairs).arg(QFileInfo(path).fileName())
        : m_studio.teacherCount() == 0
            ? u"%1还没有老师示范，没有可以导出的。"_s.arg(m_studio.volumeCaption())
            : u"没能导出示范包（%1）。"_s.arg(result.written.error().message));
}

void StudioWindow::importPack()
{
    const QString path =
        m_files.fileToRead(this, u"导入示范包"_s, m_documents, u"示范包 (*.zip)"_s);
    if (path.isEmpty())
        return;
    voice::ImportOptions options;
    options.book = m_studio.volume().book();
    const voice::ImportResult result = voice::importPack(path, m_studio.folder(), options);
    if (result.refused.refusal != backup::Refusal::None) {
        // A whole pack of another book's voices is told apart from a damaged one.
        m_notice->showMessage(
            result.volume.book() != m_studio.volume().book()
                ? u"这是《%1》的示范包，不是《%2》的，什么也没有改动。"_s.arg(
                      bookTitle(result.volume.book()), bookTitle(m_studio.volume().book()))
                : u"这不是一个完好的示范包，什么也没有改动。"_s);
        return;
    }
    m_studio.reload();
    QStringList told;
    const QString volume = volumeName(m_studio.folder(), result.volume);
    told << u"%1导入了 %2 对老师示范。"_s.arg(volume).arg(result.installed.size());
    auto named = [](const QList<voice::PairId>& pairs) -> QString {
        QStringList names;
        for (const voice::PairId& id : pairs.mid(0, 4))
            names << u"第%1首第%2对"_s.arg(id.piece).arg(id.pair);
        QString text = names.join(u'、');
        if (pairs.size() > 4)
            text += u"等"_s;
        return text;
    };
    if (!result.otherText.isEmpty())
        told << u"%1 对的课文和这里不一样，没有导入：%2。"_s.arg(result.otherText.size())
                    .arg(named(result.otherText));
    if (!result.recordedHere.isEmpty())
        told << u"%1 对是在这台电脑上录的，没有替换：%2。"_s.arg(result.recordedHere.size())
                    .arg(named(result.recordedHere));
    if (!result.written)
        told << saveFailureNotice(result.written.error());
    m_notice->showMessage(told.join(u'\n'));
}

void StudioWindow::requestClose()
{
    if (m_studio.requestClose()) {
        m_closing = true;
        close();
    }
}

void StudioWindow::closeEvent(QCloseEvent* event)
{
    // The frame's close box asks as Escape does.
    if (!m_closing && !m_studio.requestClose()) {
        event->ignore();
        return;
    }
    m_closing = true;
    event->accept();
    emit closed();
}

} // namespace yd
