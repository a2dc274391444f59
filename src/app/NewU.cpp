#include "NewU.h"

#include "document/NewImage.h"
#include "ui/Dialogs.h"
#include "ui/FormControls.h"
#include "ui/QtColor.h"
#include "ui/SpinEdit.h"

#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <iterator>

namespace rasto {

namespace {

constexpr int kMinSide = 1;
constexpr int kMaxSide = 1000;

// Black on light colours, white on dark ones, by the colour's brightness.
QColor ReadableOn(TColor c) {
    int luma = 299 * int(GetRValue(c)) + 587 * int(GetGValue(c)) + 114 * int(GetBValue(c));
    return luma >= 128 * 1000 ? QColor(Qt::black) : QColor(Qt::white);
}

} // namespace

TANewFrm::TANewFrm(QWidget* parent) : QDialog(parent) {
    setObjectName("ANewFrm");
    setWindowTitle(QString::fromUtf8("Nowy obraz..."));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(285, 237);
    // The controls' positions are laid out for an 8-point Arial-sized font; a larger system font
    // would run "Potrzebna pamięć: ok." into the estimate.
    setFont(QFont(QStringLiteral("Arial"), 8));

    GroupBox1 = new QGroupBox(QString::fromUtf8("Wymiary:"), this);
    GroupBox1->setObjectName("GroupBox1");
    GroupBox1->setGeometry(4, 4, 277, 77);
    AddLabel(GroupBox1, QString::fromUtf8("Szerokość:"), 12, 20);
    AddLabel(GroupBox1, QString::fromUtf8("Wysokość:"), 12, 48);
    // Four characters hold every value of the range and a little beyond, and keep the estimate's
    // product far from overflowing (the spin field's own limit).
    SetWidth = new TSpinEdit(GroupBox1);
    SetWidth->setObjectName("SetWidth");
    SetWidth->setGeometry(108, 16, 93, 22);
    SetHeight = new TSpinEdit(GroupBox1);
    SetHeight->setObjectName("SetHeight");
    SetHeight->setGeometry(108, 44, 93, 22);
    for (TSpinEdit* field : {SetWidth, SetHeight}) {
        field->setRange(kMinSide, kMaxSide);
        field->setValue(200);
        connect(field, &TSpinEdit::TextChanged, this, &TANewFrm::SetWidthChange);
    }

    GroupBox2 = new QGroupBox(QString::fromUtf8("Charakterystyczne opcje obrazka:"), this);
    GroupBox2->setObjectName("GroupBox2");
    GroupBox2->setGeometry(4, 84, 277, 117);
    AddLabel(GroupBox2, QString::fromUtf8("Kolor tła:"), 12, 24);
    AddLabel(GroupBox2, QString::fromUtf8("Typ obrazka:"), 12, 52);
    AddLabel(GroupBox2, QString::fromUtf8("Potrzebna pamięć: ok."), 52, 88);
    Panel1 = new QLabel(GroupBox2);
    Panel1->setObjectName("Panel1");
    Panel1->setGeometry(104, 22, 157, 17);
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Raised);
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setAutoFillBackground(true);
    ClickLikeButton(Panel1, [this] { Panel1Click(); });
    ComboBox1 = new QComboBox(GroupBox2);
    ComboBox1->setObjectName("ComboBox1");
    ComboBox1->setGeometry(104, 48, 157, 21);
    ComboBox1->setEditable(false);
    for (const PictureType& type : kPictureTypes) ComboBox1->addItem(QString::fromUtf8(type.Text));
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TANewFrm::ComboBox1Change);
    Label6 = new QLabel(QStringLiteral("0 KB"), GroupBox2);
    Label6->setObjectName("Label6");
    Label6->move(164, 88);
    Label6->resize(100, Label6->sizeHint().height());

    Button1 = new QPushButton(QString::fromUtf8("&OK"), this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(124, 208, 75, 25);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &TANewFrm::Button1Click);
    Button2 = new QPushButton(QString::fromUtf8("&Anuluj"), this);
    Button2->setObjectName("Button2");
    Button2->setGeometry(204, 208, 75, 25);
    connect(Button2, &QPushButton::clicked, this, &TANewFrm::Button2Click);

    setTabOrder(SetWidth, SetHeight);
    setTabOrder(SetHeight, ComboBox1);
    setTabOrder(ComboBox1, Button1);
    setTabOrder(Button1, Button2);

    IgnoreEscape(this);
    ShowBackground();
    FormCreate();
}

TANewFrm::~TANewFrm() {
    // A focused field loses its focus while the children are destroyed, after this part of the
    // dialog is gone; its change must not reach SetWidthChange then.
    SetWidth->disconnect(this);
    SetHeight->disconnect(this);
}

int TANewFrm::PictureWidth() const {
    return std::clamp(SetWidth->TypedValue().value_or(kMinSide), kMinSide, kMaxSide);
}

int TANewFrm::PictureHeight() const {
    return std::clamp(SetHeight->TypedValue().value_or(kMinSide), kMinSide, kMaxSide);
}

int TANewFrm::TypeIndex() const {
    return ComboBox1->currentIndex();
}

void TANewFrm::FormCreate() {
    ComboBox1->setCurrentIndex(4);
    ComboBox1Change();
}

bool TANewFrm::FieldsValid() const {
    for (const TSpinEdit* field : {SetWidth, SetHeight}) {
        std::optional<int> v = field->TypedValue();
        if (!v || *v < kMinSide) return false;
    }
    return true;
}

void TANewFrm::SetWidthChange() {
    if (!FieldsValid()) {
        Button1->setEnabled(false);
        return;
    }
    Button1->setEnabled(true);
    ShowEstimate();
}

void TANewFrm::ComboBox1Change() {
    int index = ComboBox1->currentIndex();
    if (index < 0 || index >= int(std::size(kPictureTypes))) return;
    FBits = kPictureTypes[index].EstimateBits;
    // While a field cannot be read the estimate keeps its last value, as validation leaves it.
    if (FieldsValid()) ShowEstimate();
}

void TANewFrm::ShowEstimate() {
    // The fields' values as typed: a value above 1000 is estimated as it stands until the field
    // brings it into range.
    int w = *SetWidth->TypedValue();
    int h = *SetHeight->TypedValue();
    Label6->setText(QString::fromStdString(MemoryEstimateText(w, h, FBits)));
}

void TANewFrm::ShowBackground() {
    QPalette pal = Panel1->palette();
    pal.setColor(QPalette::Window, ToQColor(FBackground));
    pal.setColor(QPalette::WindowText, ReadableOn(FBackground));
    Panel1->setPalette(pal);
    Panel1->setText(QString::fromStdString(ColorToString(FBackground)));
}

void TANewFrm::Panel1Click() {
    std::optional<TColor> chosen = AppDialogs().ChooseColor(this, FColorDialogColor);
    if (!chosen) return;
    FColorDialogColor = *chosen;
    FBackground = *chosen;
    ShowBackground();
}

void TANewFrm::Button1Click() {
    if (!FieldsValid()) return;
    SetWidth->BringIntoRange();
    SetHeight->BringIntoRange();
    if (OnMakePicture && !OnMakePicture(PictureWidth(), PictureHeight(), TypeIndex(), FBackground))
        return;
    accept();
}

void TANewFrm::Button2Click() {
    reject();
}

void TANewFrm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    CentreOnScreen(this);
}

} // namespace rasto
