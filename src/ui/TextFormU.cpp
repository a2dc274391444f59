/*
 * Runs the modal dialog in which a text, its font, colours and shadow are chosen with a live
 * preview, and draws the accepted text into a bitmap. Most changes go through PreviewChange, which
 * has the preview built on a worker thread; the result is queued back to PreviewBuilt and lands in
 * Image1. The shadow offsets and the OK button build in place through BuildPreview instead.
 * FSettings numbers the settings, so that a result for outdated ones is dropped. PutText shows the
 * dialog and, once accepted, draws the picture Image1 holds.
 */
#include "TextFormU.h"

#include "Dialogs.h"
#include "FormControls.h"
#include "QtColor.h"
#include "SpinEdit.h"
#include "raster/Canvas.h"
#include "raster/Error.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QToolButton>

#include <algorithm>
#include <vector>

namespace rasto {

namespace {

constexpr int kItemHeight = 15;
// A single-line edit's own limit. A line that long can pass a bitmap's limits; the preview then
// says so.
constexpr int kMaxTextLength = 32767;
// Three characters hold every size of the range and keep a typed size below 1000 points.
constexpr int kMaxSizeLength = 3;

QLabel* AddSwatch(QWidget* parent, const char* name, int x, int y, int w, int h) {
    auto* panel = new QLabel(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setGeometry(x, y, w, h);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    // Without this the label would not paint its Window colour, which is how ShowSwatches shows
    // the chosen colour.
    panel->setAutoFillBackground(true);
    return panel;
}

// The caption is shown in the style the button stands for: `style` is the QFont setter to switch
// on, such as &QFont::setBold.
QToolButton* AddStyleButton(QWidget* parent, const char* name, const char* caption, int x,
                            void (QFont::*style)(bool)) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(QLatin1String(caption));
    b->setCheckable(true);
    b->setAutoRaise(true);
    b->setGeometry(x, 20, 23, 22);
    QFont f = b->font();
    (f.*style)(true);
    b->setFont(f);
    return b;
}

// The popup's items, drawn by the form.
class FontItemDelegate final : public QStyledItemDelegate {
public:
    // The box is the parent and so owns the delegate; the form is only pointed to and has to
    // outlive it.
    FontItemDelegate(const TTextForm* form, QObject* parent)
        : QStyledItemDelegate(parent), FForm(form) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // FontBoxDrawItem leaves its own font and pen set on the painter, so the view's state is
        // put back afterwards.
        painter->save();
        FForm->FontBoxDrawItem(*painter, option.rect, index.row(),
                               option.state & QStyle::State_Selected);
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), kItemHeight};
    }

private:
    const TTextForm* FForm;
};

// The preview of `options`, or nothing with `error` saying why not.
std::optional<TextPreview> TryBuildPreview(const TextOptions& options, std::string& error) {
    // Runs on the window's thread and on the worker alike, so it touches no widget and makes its
    // own renderer. Errors become text here because an exception leaving a std::thread ends the
    // program. bad_alloc is caught first, being itself a std::exception.
    try {
        QtTextRenderer renderer;
        return BuildTextPreview(options, renderer);
    } catch (const std::bad_alloc&) {
        error = kOutOfMemoryText;
    } catch (const std::exception& e) {
        error = e.what();
    }
    return std::nullopt;
}

} // namespace

// ---- the font list --------------------------------------------------------------------------

TFontBox::TFontBox(TTextForm* form, QWidget* parent) : QComboBox(parent), FForm(form) {
    setEditable(false);
    setItemDelegate(new FontItemDelegate(form, this));
}

void TFontBox::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The name is left out of the style's option, since FontBoxDrawItem writes it below in two
    // fonts.
    option.currentText.clear();
    p.drawComplexControl(QStyle::CC_ComboBox, option);
    // With no font chosen the index is -1 and the field stays blank.
    if (currentIndex() < 0) return;
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    p.save();
    // A name in its own font can be wider or taller than the field; the clip keeps it off the
    // arrow and frame.
    p.setClipRect(field);
    FForm->FontBoxDrawItem(p, field, currentIndex(), hasFocus());
    p.restore();
}

// ---- the preview ----------------------------------------------------------------------------

TTextPreviewImage::TTextPreviewImage(QWidget* parent) : QWidget(parent) {}

void TTextPreviewImage::SetPicture(TextPreview picture) {
    FPicture = std::move(picture);
    update();
}

void TTextPreviewImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // The hatching stays visible around a small picture and through its transparent pixels.
    p.fillRect(rect(), QBrush(ToQColor(clSilver), Qt::DiagCrossPattern));
    const Bitmap& bmp = FPicture.Picture;
    if (bmp.Empty()) return;
    // Centred; only the part inside the box is converted, however long the line.
    const int left = (width() - bmp.Width()) / 2, top = (height() - bmp.Height()) / 2;
    // In a box 305 wide, a bitmap 1000 wide gets left = -347; the visible part is then columns 0
    // to 304 of the box, and `source` starts at the bitmap's column 347.
    const QRect part = QRect(left, top, bmp.Width(), bmp.Height()).intersected(rect());
    if (part.isEmpty()) return;
    const QRect source = part.translated(-left, -top);
    // Only the visible part is converted, with its own alpha: the bitmap's fourth byte is no
    // alpha, and a transparent preview leaves out its bottom-left colour.
    const TColor skip = FPicture.Transparent ? BottomLeftColor(bmp) : 0xFFFFFFFFu;
    QImage image(source.size(), QImage::Format_ARGB32);
    // One buffer as wide as the whole bitmap serves every row, as the visible columns are picked
    // out only after the row is read.
    std::vector<TColor> line(static_cast<std::size_t>(bmp.Width()));
    for (int y = 0; y < source.height(); ++y) {
        bmp.ReadRow(source.y() + y, line.data());
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            const TColor c = line[static_cast<std::size_t>(source.x() + x)];
            // In ARGB32 a 0 is fully transparent and lets the hatching through, while ToQRgb gives
            // full alpha.
            row[x] = c == skip ? 0 : ToQRgb(c);
        }
    }
    p.drawImage(part.topLeft(), image);
}

// ---- the dialog -----------------------------------------------------------------------------

TTextForm::TTextForm(const QString& appTitle, QWidget* parent)
    : QDialog(parent), FAppTitle(appTitle) {
    setObjectName(QStringLiteral("TextForm"));
    setWindowTitle(QStringLiteral("Opcje tekstu..."));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(313, 263);
    // The substitutions have to be in place before the first use of "Arial" by name, just below.
    UseMetricCompatibleFonts();
    // The places of the controls hold for an 8-point Arial-sized font.
    setFont(QFont(QStringLiteral("Arial"), 8));

    GroupBox1 =
        AddControl<QGroupBox>(this, "GroupBox1", QRect(4, 0, 305, 45), QStringLiteral("Tekst:"));
    Edit1 = AddControl<QLineEdit>(GroupBox1, "Edit1", QRect(8, 16, 289, 21),
                                  QStringLiteral("Przykładowy Tekst"));
    Edit1->setMaxLength(kMaxTextLength);

    GroupBox2 = AddControl<QGroupBox>(this, "GroupBox2", QRect(4, 48, 305, 89),
                                      QStringLiteral("Czcionka:"));
    FontBox = new TFontBox(this, GroupBox2);
    FontBox->setObjectName(QStringLiteral("FontBox"));
    FontBox->setGeometry(8, 19, 201, 21);
    Bold = AddStyleButton(GroupBox2, "Bold", "B", 216, &QFont::setBold);
    Italic = AddStyleButton(GroupBox2, "Italic", "I", 236, &QFont::setItalic);
    Under = AddStyleButton(GroupBox2, "Under", "U", 256, &QFont::setUnderline);
    Strike = AddStyleButton(GroupBox2, "Strike", "S", 276, &QFont::setStrikeOut);
    AddLabel(GroupBox2, QStringLiteral("Rozmiar:"), 8, 44);
    FontSize = new TSpinEdit(GroupBox2);
    FontSize->SetMaxTypedLength(kMaxSizeLength);
    FontSize->setObjectName(QStringLiteral("FontSize"));
    FontSize->setGeometry(8, 60, 45, 22);
    FontSize->setRange(1, 255);
    FontSize->setValue(10);
    AddLabel(GroupBox2, QStringLiteral("Kolor:"), 76, 44);
    Panel1 = AddSwatch(GroupBox2, "Panel1", 72, 60, 33, 21);
    AddLabel(GroupBox2, QStringLiteral("Tło:"), 112, 44);
    Panel2 = AddSwatch(GroupBox2, "Panel2", 108, 60, 33, 21);
    Shadow = new QCheckBox(QStringLiteral("Cień"), GroupBox2);
    Shadow->setObjectName(QStringLiteral("Shadow"));
    Shadow->setGeometry(200, 48, 101, 17);
    CheckBox1 = new QCheckBox(QStringLiteral("Przeźroczystość"), GroupBox2);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setGeometry(200, 64, 101, 17);

    GroupBox3 =
        AddControl<QGroupBox>(this, "GroupBox3", QRect(84, 140, 141, 41), QStringLiteral("Cień:"));
    // Shown by ShadowClick only while the shadow is ticked; the offsets keep their texts while
    // hidden, and Options reads them all the same.
    GroupBox3->hide();
    AddLabel(GroupBox3, QStringLiteral("X:"), 10, 16);
    Edit2 = new QLineEdit(QStringLiteral("2"), GroupBox3);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setGeometry(24, 12, 33, 21);
    AddLabel(GroupBox3, QStringLiteral("Y:"), 62, 16);
    Edit3 = new QLineEdit(QStringLiteral("2"), GroupBox3);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Edit3->setGeometry(76, 12, 33, 21);
    Panel3 = AddSwatch(GroupBox3, "Panel3", 116, 12, 17, 21);

    Button2 = new QPushButton(QStringLiteral("OK"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(232, 140, 75, 41);

    AddLabel(this, QStringLiteral("Podgląd:"), 4, 168);
    Image1 = new TTextPreviewImage(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(4, 184, 305, 77);

    // Never seen by the user: it carries the dialog's outcome from Button2Click to PutText.
    Done = new QCheckBox(QStringLiteral("Done"), this);
    Done->setObjectName(QStringLiteral("Done"));
    Done->hide();
    Button1 = new QPushButton(QStringLiteral("Test"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->hide();

    ClickLikeButton(Panel1, [this] { Panel1Click(); });
    ClickLikeButton(Panel2, [this] { Panel2Click(); });
    ClickLikeButton(Panel3, [this] { Panel3Click(); });
    // No button of this dialog cancels it, so Escape does nothing.
    IgnoreEscape(this);
    // Both calls need the finished controls, and FormCreate comes before the connections: filling
    // the font list changes the current index, which would otherwise start preview builds of a
    // half-prepared form.
    ShowSwatches();
    FormCreate();

    connect(Button1, &QPushButton::clicked, this, &TTextForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TTextForm::Button2Click);
    connect(Edit1, &QLineEdit::textChanged, this, &TTextForm::Edit1Change);
    connect(FontBox, &QComboBox::currentIndexChanged, this, &TTextForm::FontBoxChange);
    connect(Bold, &QToolButton::clicked, this, &TTextForm::BoldClick);
    connect(Italic, &QToolButton::clicked, this, &TTextForm::ItalicClick);
    connect(Under, &QToolButton::clicked, this, &TTextForm::UnderClick);
    connect(Strike, &QToolButton::clicked, this, &TTextForm::StrikeClick);
    // TextChanged, not the spin box's valueChanged, because an emptied or out-of-range text has to
    // be noticed as it is typed.
    connect(FontSize, &TSpinEdit::TextChanged, this, &TTextForm::FontSizeChange);
    connect(CheckBox1, &QCheckBox::clicked, this, &TTextForm::CheckBox1Click);
    connect(Shadow, &QCheckBox::clicked, this, &TTextForm::ShadowClick);
    connect(Edit2, &QLineEdit::textChanged, this, &TTextForm::Edit2Change);
    connect(Edit3, &QLineEdit::textChanged, this, &TTextForm::Edit3Change);
}

void TTextForm::FormCreate() {
    QStringList families = QFontDatabase::families();
    // Private families are ones the system keeps for its own use, so they are not offered.
    families.erase(
        std::remove_if(families.begin(), families.end(),
                       [](const QString& f) { return QFontDatabase::isPrivateFamily(f); }),
        families.end());
    std::sort(families.begin(), families.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    FontBox->addItems(families);
    // Adding items to an empty box selects the first one; this replaces that choice, with -1
    // (nothing selected) when "Arial" is not in the list.
    FontBox->setCurrentIndex(FontBox->findText(QStringLiteral("Arial")));
    // The first preview is built in place, so the dialog does not open on an empty picture unless
    // the build fails.
    Button1Click();
}

// Takes a snapshot of the controls as plain values, which the worker can use without touching a
// widget. It must therefore be called on the window's thread.
TextOptions TTextForm::Options() const {
    TextOptions o;
    o.Text = Edit1->text().toStdString();
    // With no font chosen (no "Arial" installed) the text keeps the name, which the font system
    // resolves to its nearest family.
    if (FontBox->currentIndex() >= 0) o.Font.Name = FontBox->currentText().toStdString();
    // The shown text is read, not the spin box's value, so a size such as 300 counts as typed
    // until focus loss bounds it to 255. A text that is no number counts as 1.
    o.Font.Size = ParseInteger(FontSize->text().toStdString()).value_or(1);
    o.Font.Bold = Bold->isChecked();
    o.Font.Italic = Italic->isChecked();
    o.Font.Underline = Under->isChecked();
    o.Font.StrikeOut = Strike->isChecked();
    o.TextColor = FTextColor;
    o.Background = FBackground;
    o.Shadow = Shadow->isChecked();
    // The offsets are passed on as typed, not as numbers; OffsetChange is what checks them while
    // they are edited.
    o.ShadowX = Edit2->text().toStdString();
    o.ShadowY = Edit3->text().toStdString();
    o.ShadowColor = FShadowColor;
    o.Transparent = CheckBox1->isChecked();
    return o;
}

// Destroying a joinable std::thread ends the program, and the worker still uses `this` to post its
// result. A result already queued is discarded by Qt together with the form.
TTextForm::~TTextForm() {
    // Its result is not wanted any more; it only has to end before the form goes.
    if (FBuilder.joinable()) FBuilder.join();
}

// Builds in place and returns whether it worked; on failure `error` says why and Image1 keeps its
// earlier picture.
bool TTextForm::BuildPreview(std::string& error) {
    // This build is of the settings as they stand: a build under way is of older ones.
    ++FSettings;
    // This build already covers any change that was waiting for the worker.
    FRebuildWanted = false;
    std::optional<TextPreview> preview = TryBuildPreview(Options(), error);
    if (preview) Image1->SetPicture(std::move(*preview));
    return preview.has_value();
}

void TTextForm::PreviewChange() {
    ++FSettings;
    FRebuildWanted = true;
    // The thread stays joinable until PreviewBuilt joins it, even when its work is done, so this
    // also holds while a result is still queued. The change is then picked up by PreviewBuilt.
    if (!FBuilder.joinable()) StartPreviewBuild();
}

// FBuilder must not be joinable here: assigning to a running or unjoined std::thread ends the
// program.
void TTextForm::StartPreviewBuild() {
    FRebuildWanted = false;
    // Options() and FSettings are read now, on the window's thread, and copied into the worker, so
    // later edits cannot alter a build under way.
    FBuilder = std::thread([this, options = Options(), settings = FSettings] {
        std::string error;
        std::optional<TextPreview> preview = TryBuildPreview(options, error);
        // Queued to this window's thread, where the next build may start.
        QMetaObject::invokeMethod(
            this,
            [this, preview = std::move(preview), error, settings]() mutable {
                PreviewBuilt(std::move(preview), error, settings);
            },
            Qt::QueuedConnection);
    });
}

void TTextForm::PreviewBuilt(std::optional<TextPreview> preview, const std::string& error,
                             std::uint64_t settings) {
    // The worker has posted its result as its last step, so this wait is short. It comes first
    // because both a new build and the destructor depend on the thread's state.
    FBuilder.join();
    // If build 5 is running and two more changes come, FSettings is 7: result 5 is dropped, its
    // error included, and the line below starts a single build for 7.
    if (settings == FSettings) {
        if (preview)
            Image1->SetPicture(std::move(*preview));
        else
            ReportError(error);
    }
    if (FRebuildWanted) StartPreviewBuild();
}

void TTextForm::ReportError(const std::string& text) {
    rasto::ReportError(this, FAppTitle, QString::fromStdString(text));
}

void TTextForm::Button1Click() {
    std::string error;
    if (!BuildPreview(error)) ReportError(error);
}

void TTextForm::Button2Click() {
    std::string error;
    // Built again in place, as a worker may still be busy with the latest change; the accepted
    // picture thus matches the controls. On failure the dialog stays open.
    if (!BuildPreview(error)) {
        ReportError(error);
        return;
    }
    Done->setChecked(true);
    accept();
}

bool TTextForm::PutText(Bitmap& picture, int x, int y) {
    // The same form can be shown repeatedly, so an earlier acceptance is cleared first. Closing
    // the window leaves the tick off, and `picture` is then untouched.
    Done->setChecked(false);
    exec();
    if (!Done->isChecked()) return false;
    DrawTextPreview(picture, x, y, Image1->Picture());
    return true;
}

void TTextForm::Edit1Change() {
    PreviewChange();
}
void TTextForm::FontBoxChange() {
    PreviewChange();
}
void TTextForm::BoldClick() {
    PreviewChange();
}
void TTextForm::ItalicClick() {
    PreviewChange();
}
void TTextForm::UnderClick() {
    PreviewChange();
}
void TTextForm::StrikeClick() {
    PreviewChange();
}
void TTextForm::CheckBox1Click() {
    PreviewChange();
}

void TTextForm::FontSizeChange() {
    // An emptied field reads "0", the font system's default size, until it loses focus.
    if (FontSize->text().isEmpty()) FontSize->SetText(QStringLiteral("0"));
    PreviewChange();
}

void TTextForm::ShadowClick() {
    GroupBox3->setVisible(Shadow->isChecked());
    PreviewChange();
}

// The offsets are built at once, not by the worker, because the OK button's state follows from the
// outcome. For a text that is no number the build is not tried, so the last picture stays; no
// message is shown in either case.
void TTextForm::OffsetChange(QLineEdit* field) {
    std::string error;
    const bool ok = ParseInteger(field->text().toStdString()) && BuildPreview(error);
    Button2->setEnabled(ok);
}

void TTextForm::Edit2Change() {
    OffsetChange(Edit2);
}
void TTextForm::Edit3Change() {
    OffsetChange(Edit3);
}

// `color` refers to one of the form's colour fields, so it has to be set before ShowSwatches and
// PreviewChange read those fields. Cancelling changes nothing.
bool TTextForm::ChooseColor(TColor& color) {
    const std::optional<TColor> chosen = AppDialogs().ChooseColor(this, FColorDialogColor);
    if (!chosen) return false;
    // Shared by the three swatches: the next dialog starts from the last colour chosen for any of
    // them.
    FColorDialogColor = *chosen;
    color = *chosen;
    ShowSwatches();
    PreviewChange();
    return true;
}

void TTextForm::Panel1Click() {
    ChooseColor(FTextColor);
}
void TTextForm::Panel2Click() {
    ChooseColor(FBackground);
}
void TTextForm::Panel3Click() {
    ChooseColor(FShadowColor);
}

void TTextForm::ShowSwatches() {
    const std::pair<QLabel*, TColor> swatches[] = {
        {Panel1, FTextColor}, {Panel2, FBackground}, {Panel3, FShadowColor}};
    for (const auto& [panel, color] : swatches) {
        QPalette pal = panel->palette();
        pal.setColor(QPalette::Window, ToQColor(color));
        panel->setPalette(pal);
    }
}

void TTextForm::showEvent(QShowEvent* e) {
    // The form is centred each time it is shown, so a place it was moved to is not kept for the
    // next text.
    QDialog::showEvent(e);
    CentreOnScreen(this);
}

// Draws "name - name", first in a plain 8-point font so that it stays readable for symbol fonts,
// then in the font itself as a sample. Used for the popup's rows and the closed field alike.
void TTextForm::FontBoxDrawItem(QPainter& painter, const QRect& rect, int index,
                                bool selected) const {
    const QPalette& pal = FontBox->palette();
    painter.fillRect(rect, selected ? pal.brush(QPalette::Highlight) : pal.brush(QPalette::Base));
    painter.setPen(selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
    const QString name = FontBox->itemText(index);
    const QString lead = name + QStringLiteral(" - ");
    TextFont font;
    // ToQFont makes this (8 * 96 + 36) / 72 = 11 pixels, which fits the rows of kItemHeight.
    font.Size = 8;
    const QFont arial = ToQFont(font);
    const QFontMetrics arialMetrics(arial);
    painter.setFont(arial);
    painter.drawText(QPoint(rect.left() + 3, rect.top() + arialMetrics.ascent()), lead);
    const int w = arialMetrics.horizontalAdvance(lead);
    font.Name = name.toStdString();
    const QFont own = ToQFont(font);
    painter.setFont(own);
    // The sample starts where the lead ends. Each part is set down by its own ascent, so the tops
    // of the two fonts line up, not their baselines.
    painter.drawText(QPoint(rect.left() + 3 + w, rect.top() + QFontMetrics(own).ascent()), name);
}

} // namespace rasto
