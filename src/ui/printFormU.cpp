#include "printFormU.h"

#include "FormControls.h"
#include "PrinterResolution.h"
#include "TrueColorImage.h"
#include "raster/Error.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <algorithm>

namespace rasto {

namespace {

constexpr int kMinCopies = 1;
constexpr int kMaxCopies = 564645;

// The print system is asked each time, not once at start, so that a printer installed or removed
// while the program runs is seen. A printer that writes a file, or one still installed, stays as
// the setup dialog left it; otherwise the print system's default printer takes its place, or its
// first printer when it has no default. True when there is a printer to print on.
bool ChoosePrinter(QPrinter& printer) {
    if (!printer.outputFileName().isEmpty()) return true;
    const QStringList installed = QPrinterInfo::availablePrinterNames();
    if (printer.outputFormat() == QPrinter::NativeFormat &&
        installed.contains(printer.printerName()))
        return true;
    QString name = QPrinterInfo::defaultPrinterName();
    if (!installed.contains(name)) name = installed.isEmpty() ? QString() : installed.first();
    if (name.isEmpty()) return false;
    printer.setPrinterName(name);
    return printer.outputFormat() == QPrinter::NativeFormat && printer.printerName() == name;
}

} // namespace

TPrintForm::TPrintForm(QWidget* parent)
    : QDialog(parent), FPrinter(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    setObjectName(QStringLiteral("PrintForm"));
    setWindowTitle(QStringLiteral("Drukowanie..."));
    // A fixed single border with only the system menu and its close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(349, 141);
    // Where the designed face is missing, a face of the same width takes its place, so the texts
    // fit their places.
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Arial"),
                      QStringLiteral("Liberation Sans")});
    font.setPointSize(8);
    setFont(font);

    GroupBox1 =
        AddControl<QGroupBox>(this, "GroupBox1", QRect(6, 2, 337, 46), QStringLiteral("Drukarka:"));
    ComboBox1 = new QComboBox(GroupBox1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setGeometry(8, 17, 236, 21);
    ComboBox1->setEnabled(false);
    QPalette white = ComboBox1->palette();
    white.setColor(QPalette::Disabled, QPalette::Button, Qt::white);
    white.setColor(QPalette::Disabled, QPalette::Base, Qt::white);
    ComboBox1->setPalette(white);
    Button2 = new QPushButton(QStringLiteral("Właściwości"), GroupBox1);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(250, 16, 79, 23);
    // Enter prints even while this button has the focus, as it has when the dialog opens.
    Button2->setAutoDefault(false);
    connect(Button2, &QPushButton::clicked, this, &TPrintForm::Button2Click);

    GroupBox2 = AddControl<QGroupBox>(this, "GroupBox2", QRect(6, 52, 80, 46),
                                      QStringLiteral("Liczba kopii:"));
    Copies = new QSpinBox(GroupBox2);
    Copies->setObjectName(QStringLiteral("Copies"));
    Copies->setGeometry(8, 17, 64, 21);
    Copies->setRange(kMinCopies, kMaxCopies);
    Copies->setValue(1);
    // Typing an empty text changes only the editor, so the editor is watched as well.
    connect(Copies->findChild<QLineEdit*>(), &QLineEdit::textChanged, this,
            &TPrintForm::CopiesChange);
    connect(Copies, &QSpinBox::textChanged, this, &TPrintForm::CopiesChange);

    GroupBox3 = AddControl<QGroupBox>(this, "GroupBox3", QRect(92, 52, 132, 84),
                                      QStringLiteral("Orientacja:"));
    RadioButton1 = AddControl<QRadioButton>(GroupBox3, "RadioButton1", QRect(8, 20, 76, 17),
                                            QStringLiteral("Pionowa"));
    RadioButton2 = AddControl<QRadioButton>(GroupBox3, "RadioButton2", QRect(8, 44, 76, 17),
                                            QStringLiteral("Pozioma"));
    RadioButton1->setChecked(true);
    Shape1 = new QFrame(GroupBox3);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Shape1->setLineWidth(1);
    Shape1->setAutoFillBackground(true);
    QPalette paper = Shape1->palette();
    paper.setColor(QPalette::Window, Qt::white);
    paper.setColor(QPalette::WindowText, Qt::black);
    Shape1->setPalette(paper);
    Shape1->setGeometry(88, 24, 29, 41);
    connect(RadioButton1, &QRadioButton::clicked, this, &TPrintForm::RadioButton1Click);
    connect(RadioButton2, &QRadioButton::clicked, this, &TPrintForm::RadioButton1Click);

    GroupBox4 = AddControl<QGroupBox>(this, "GroupBox4", QRect(230, 52, 113, 56),
                                      QStringLiteral("Pozycja:"));
    RadioButton3 = AddControl<QRadioButton>(GroupBox4, "RadioButton3", QRect(6, 16, 104, 17),
                                            QStringLiteral("Centralnie"));
    RadioButton4 = AddControl<QRadioButton>(GroupBox4, "RadioButton4", QRect(6, 34, 104, 17),
                                            QStringLiteral("Lewy górny róg"));
    RadioButton3->setChecked(true);

    Button1 = new QPushButton(QStringLiteral("Drukuj"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(268, 113, 75, 23);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &TPrintForm::Button1Click);

    ok = new QCheckBox(QStringLiteral("ok"), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setGeometry(8, 112, 40, 17);
    ok->hide();
}

TPrintForm::~TPrintForm() = default;

void TPrintForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormShow();
    CentreOnScreen(this);
}

void TPrintForm::FormShow() {
    ComboBox1->clear();
    for (const QString& name : QPrinterInfo::availablePrinterNames()) ComboBox1->addItem(name);
    ComboBox1->setCurrentIndex(ComboBox1->count() > 0 ? 0 : -1);
    ChoosePrinter(*FPrinter);
}

void TPrintForm::Button1Click() {
    ok->setChecked(true);
    accept();
}

void TPrintForm::Button2Click() {
    // What the setup dialog changes stays with the printer for the next print; the list above
    // is not refreshed.
    QPrintDialog setup(FPrinter.get(), this);
    setup.exec();
}

void TPrintForm::RadioButton1Click() {
    const QPoint at = Shape1->pos();
    Shape1->setGeometry(RadioButton1->isChecked() ? QRect(at, QSize(29, 41))
                                                  : QRect(at, QSize(41, 29)));
}

void TPrintForm::CopiesChange() {
    bool number = false;
    Copies->text().toInt(&number);
    Button1->setEnabled(number);
}

int TPrintForm::CopyCount() const {
    bool number = false;
    const int typed = Copies->text().toInt(&number);
    return std::clamp(number ? typed : Copies->value(), kMinCopies, kMaxCopies);
}

bool TPrintForm::Portrait() const {
    return RadioButton1->isChecked();
}

bool TPrintForm::Centred() const {
    return RadioButton3->isChecked();
}

QPoint PicturePlace(QSize page, QSize picture, bool centred) {
    if (!centred) return {50, 50};
    // Integer division rounds toward zero, also for a picture wider than the page.
    return {(page.width() - picture.width()) / 2, (page.height() - picture.height()) / 2};
}

void PrintPicture(QPrinter& printer, const Bitmap& picture, const QString& title, bool portrait,
                  int copies, bool centred) {
    if (!ChoosePrinter(printer)) throw Error(kNoPrinterText);
    printer.setDocName(title);
    printer.setPageOrientation(portrait ? QPageLayout::Portrait : QPageLayout::Landscape);
    printer.setCopyCount(copies);
    // One picture pixel per printer dot: an installed printer at its own resolution.
    if (printer.outputFormat() == QPrinter::NativeFormat && printer.outputFileName().isEmpty())
        if (const int dpi = PrinterResolution(printer.printerName())) printer.setResolution(dpi);
    // The page is the printable area: the printer's own smallest margins, not Qt's default ones.
    printer.setFullPage(false);
    QPageLayout layout = printer.pageLayout();
    layout.setMode(QPageLayout::StandardMode);
    layout.setMargins(layout.minimumMargins());
    printer.setPageLayout(layout);

    // The page's picture is ready before the job begins, so a lack of memory starts no job.
    const QSize page(printer.width(), printer.height());
    const QPoint at = PicturePlace(page, QSize(picture.Width(), picture.Height()), centred);
    const QRect shown = QRect(at, QSize(picture.Width(), picture.Height())) & QRect(QPoint(), page);
    const QImage image = shown.isEmpty() ? QImage() : RgbImage(picture);

    QPainter painter;
    if (!painter.begin(&printer)) throw Error(kPrintFailedText);
    if (!image.isNull()) {
        // One picture pixel per printer pixel, as it is: no smoothing, no lossy compression.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.setRenderHint(QPainter::LosslessImageRendering, true);
        painter.drawImage(shown.topLeft(), image, shown.translated(-at));
    }
    if (!painter.end() || printer.printerState() == QPrinter::Error) {
        printer.abort();
        throw Error(kPrintFailedText);
    }
}

} // namespace rasto
