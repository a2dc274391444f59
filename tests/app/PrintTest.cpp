// The print dialog and the print command. Pages are printed to PDF files and rendered back to
// pixels with pdftocairo, so the placement is checked on the page itself.
#include "ShellFixture.h"

#include "ui/printFormU.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

using namespace rasto;

namespace {

// Exercises the dialog's controls directly and the print command from start to finish. For a
// printed page, ToPdf first aims the dialog's own printer at a file in the temporary folder, Print
// queues an answer and runs the command, and Render turns the file into an image to compare with
// the source bitmap. The dialog and its printer last for the whole test, so choices and output
// settings carry over from one print to the next, while each test starts with a fresh window.
Bitmap Pattern(int w, int h) {
    Bitmap b(w, h, PixelFormat::Device);
    // Red repeats every 256 columns, so green steps by 60 per block to tell the repeats apart: x =
    // 44 and x = 300 both have red 44, but their greens differ by 60. A shifted picture therefore
    // shows up as wrong colours. At the widest case, 951 columns, green reaches 3 x 60 + 3 = 183
    // and stays within a byte.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.SetPixel(x, y, RGB(x % 256, (x / 256) * 60 + y % 4, y % 256));
    return b;
}

// Gives an empty string when the program is not on the PATH; callers test for that before starting
// it.
QString Tool(const char* name) {
    return QStandardPaths::findExecutable(QLatin1String(name));
}

} // namespace

class PrintTest : public ShellTest {
protected:
    void SetUp() override {
        // Must come first: it makes the Form that Find searches for the dialog.
        ShellTest::SetUp();
        ASSERT_TRUE(Folder.isValid());
        Dialog = Find<TPrintForm>("PrintForm");
        ASSERT_NE(Dialog, nullptr);
    }

    // The next print goes to a PDF page of width x height points at 72 dpi: one printer pixel
    // is one point.
    QString ToPdf(int width, int height, const char* name = "page.pdf") {
        // This is the dialog's printer itself, not a copy, so the settings hold for every later
        // print in the test.
        QPrinter& p = Dialog->Printer();
        const QString file = Folder.filePath(QLatin1String(name));
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(file);
        p.setResolution(72);
        // ExactMatch keeps the given size; the default policy could replace it with a standard
        // paper size that is nearly equal, and the pixel positions would move.
        p.setPageSize(
            QPageSize(QSizeF(width, height), QPageSize::Point, QString(), QPageSize::ExactMatch));
        return file;
    }

    // Runs the print command; the dialog is answered with "Drukuj" or closed.
    void Print(bool choosePrint) {
        // Queued before the command runs, because the command does not return while the dialog is
        // open; the timer fires inside the dialog's own event loop. Queued afterwards, the answer
        // would come too late.
        QTimer::singleShot(0, Dialog, [this, choosePrint] {
            if (choosePrint)
                Dialog->Button1->click();
            else
                Dialog->reject();
        });
        // Active() dereferences the active document, so a test must open one before it prints.
        Form->ToolButton17Click(Active());
    }

    // The first page rendered at 72 dpi.
    QImage Render(const QString& pdf) {
        // A missing renderer fails the test rather than skipping it. The null image returned then
        // fails the caller's size check before any pixel is read.
        if (Tool("pdftocairo").isEmpty()) {
            ADD_FAILURE() << "pdftocairo not found (install poppler-utils)";
            return {};
        }
        const QString out = Folder.filePath(QStringLiteral("render"));
        QProcess p;
        // With -singlefile the tool adds only ".png" to the output name, without a page number,
        // which is the name loaded below.
        p.start(Tool("pdftocairo"),
                {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("72"),
                 QStringLiteral("-singlefile"), pdf, out});
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QImage(out + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
    }

    QTemporaryDir Folder;
    // Belongs to the main window and goes with it in TearDown; not to be deleted here.
    TPrintForm* Dialog = nullptr;
};

TEST_F(PrintTest, TheDialogIsLaidOutWithItsStartingChoices) {
    EXPECT_EQ(Dialog->windowTitle(), QStringLiteral("Drukowanie..."));
    EXPECT_EQ(Dialog->size(), QSize(349, 141));
    EXPECT_FALSE(Dialog->ComboBox1->isEnabled());
    const std::pair<QWidget*, const char*> texts[] = {
        {Dialog->GroupBox1, "Drukarka:"},     {Dialog->GroupBox2, "Liczba kopii:"},
        {Dialog->GroupBox3, "Orientacja:"},   {Dialog->GroupBox4, "Pozycja:"},
        {Dialog->RadioButton1, "Pionowa"},    {Dialog->RadioButton2, "Pozioma"},
        {Dialog->RadioButton3, "Centralnie"}, {Dialog->RadioButton4, "Lewy górny róg"},
        {Dialog->Button1, "Drukuj"},          {Dialog->Button2, "Właściwości"},
    };
    for (const auto& [w, text] : texts) {
        // Group boxes keep their caption in "title", buttons in "text"; a property the widget
        // lacks reads as an empty string, which leads to the second lookup.
        QString shown = w->property("title").toString();
        if (shown.isEmpty()) shown = w->property("text").toString();
        EXPECT_EQ(shown, QString::fromUtf8(text)) << w->objectName().toStdString();
        // Every control lies inside the dialog's client area.
        const QRect place(w->mapTo(Dialog, QPoint()), w->size());
        EXPECT_TRUE(QRect(QPoint(), Dialog->size()).contains(place)) << text;
    }
    EXPECT_EQ(Dialog->Copies->minimum(), 1);
    EXPECT_EQ(Dialog->Copies->maximum(), 564645);
    EXPECT_EQ(Dialog->Copies->value(), 1);
    EXPECT_TRUE(Dialog->RadioButton1->isChecked());
    EXPECT_TRUE(Dialog->RadioButton3->isChecked());
    EXPECT_EQ(Dialog->Shape1->size(), QSize(29, 41));
    EXPECT_FALSE(Dialog->ok->isChecked());
    // The dialog is not shown here, so isVisible() would be false for every control; isVisibleTo()
    // tells whether this one is hidden in its own right.
    EXPECT_FALSE(Dialog->ok->isVisibleTo(Dialog));
}

TEST_F(PrintTest, TheOutlineFollowsTheOrientation) {
    Dialog->RadioButton2->click();
    EXPECT_EQ(Dialog->Shape1->size(), QSize(41, 29));
    Dialog->RadioButton1->click();
    EXPECT_EQ(Dialog->Shape1->size(), QSize(29, 41));
}

TEST_F(PrintTest, PrintIsDisabledWhileTheCopiesAreNoNumber) {
    // Typing goes through the spin box's inner editor, since setValue() takes only numbers and
    // could not leave the field empty.
    QLineEdit* editor = Dialog->Copies->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    const std::pair<const char*, bool> cases[] = {
        {"", false}, {"12", true}, {"", false}, {"3", true}};
    // The order matters: the button must go off and come back twice, and the last text, 3, is what
    // CopyCount() is checked against.
    for (const auto& [text, enabled] : cases) {
        editor->setText(QLatin1String(text));
        EXPECT_EQ(Dialog->Button1->isEnabled(), enabled) << '"' << text << '"';
    }
    EXPECT_EQ(Dialog->CopyCount(), 3);
}

TEST_F(PrintTest, CancellingPrintsNothingAndTheNextPrintPrintsOnce) {
    New(10, 10);
    const QString pdf = ToPdf(200, 200);
    Print(false);
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_FALSE(Dialog->ok->isChecked());
    Print(true);
    EXPECT_TRUE(QFile::exists(pdf));
    EXPECT_FALSE(Dialog->ok->isChecked()); // unchecked after the print
    // Without removing the printed file, the check after the next cancelled run would find the old
    // one.
    QFile::remove(pdf);
    Print(false);
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(Dialogs.Errors.empty());
}

TEST_F(PrintTest, TheJobCarriesTheCaptionCopiesAndTheChoicesStay) {
    TChild* d = New(10, 10);
    const QString pdf = ToPdf(300, 200);
    Dialog->Copies->setValue(3);
    Dialog->RadioButton2->click();
    Dialog->RadioButton4->click();
    Print(true);
    EXPECT_EQ(Dialog->Printer().docName(), d->windowTitle());
    EXPECT_EQ(Dialog->Printer().copyCount(), 3);
    EXPECT_EQ(Dialog->Printer().pageLayout().orientation(), QPageLayout::Landscape);
    // Shown again, the dialog has what was chosen.
    QTimer::singleShot(0, Dialog, [this] { Dialog->reject(); });
    Dialog->exec();
    EXPECT_EQ(Dialog->Copies->value(), 3);
    EXPECT_TRUE(Dialog->RadioButton2->isChecked());
    EXPECT_TRUE(Dialog->RadioButton4->isChecked());
    EXPECT_EQ(Dialog->Shape1->size(), QSize(41, 29));

    // Skipped only here, so the checks above still count on a machine without the tool.
    if (Tool("pdfinfo").isEmpty()) GTEST_SKIP() << "pdfinfo not found (install poppler-utils)";
    QProcess info;
    info.start(Tool("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(30000));
    const QByteArray fields = info.readAllStandardOutput();
    // Nowy_1 is the caption of the first new document in a fresh window; the multiline option lets
    // ^ and $ match at one line of the tool's output.
    const QRegularExpression title(QStringLiteral("^Title:\\s+Nowy_1$"),
                                   QRegularExpression::MultilineOption);
    EXPECT_TRUE(title.match(QString::fromUtf8(fields)).hasMatch()) << fields.toStdString();
}

// The page size is given before the orientation applies: the landscape case defines 700 x 900 and
// prints on 900 x 700, the size all cases share.
struct PlaceCase {
    const char* name;
    QSize page; // as defined, in points (= printer pixels at 72 dpi)
    bool landscape;
    bool centred;
    QSize picture;
    QPoint expected; // the picture's top-left corner on the page
};

class PrintPlacement : public PrintTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(PrintPlacement, ThePictureLandsAtItsPlaceOnePixelPerPrinterPixel) {
    const PlaceCase& c = GetParam();
    const Bitmap picture = Pattern(c.picture.width(), c.picture.height());
    TChild* d = WithPicture(picture);
    d->Edit1 = QStringLiteral("3,0"); // the zoom does not matter to the page
    d->SizeImageToZoom();
    const QString pdf = ToPdf(c.page.width(), c.page.height());
    // Portrait and centred are the starting choices, so only the other ones need a click.
    if (c.landscape) Dialog->RadioButton2->click();
    if (!c.centred) Dialog->RadioButton4->click();
    Print(true);
    // The message is evaluated only on failure, when the list has a first entry.
    ASSERT_TRUE(Dialogs.Errors.empty()) << Dialogs.Errors[0].second.toStdString();
    EXPECT_EQ(PicturePlace(QSize(900, 700), c.picture, c.centred), c.expected);

    const QImage page = Render(pdf);
    ASSERT_EQ(page.size(), QSize(900, 700));
    // The corner may be negative: with x = -25, page column 0 must show picture column 25, and the
    // overhang on both sides is cut off.
    const QRect onPage(c.expected, c.picture);
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QRgb q = page.pixel(x, y);
            const TColor want = onPage.contains(x, y)
                                    ? picture.Pixel(x - c.expected.x(), y - c.expected.y())
                                    : clWhite;
            ASSERT_EQ(RGB(qRed(q), qGreen(q), qBlue(q)), want) << "page pixel " << x << ", " << y;
        }
}

// Centring halves the free space and drops the fraction toward zero: (900 - 101) / 2 = 399.5 gives
// 399, and (900 - 951) / 2 = -25.5 gives -25, where rounding down would give -26. The top-left
// choice puts the corner at 50, 50.
INSTANTIATE_TEST_SUITE_P(
    , PrintPlacement,
    ::testing::Values(
        PlaceCase{"centred_100", {900, 700}, false, true, {100, 100}, {400, 300}},
        PlaceCase{"centred_101", {900, 700}, false, true, {101, 101}, {399, 299}},
        PlaceCase{"wider_than_the_page", {900, 700}, false, true, {950, 40}, {-25, 330}},
        PlaceCase{"odd_overhang_toward_zero", {900, 700}, false, true, {951, 41}, {-25, 329}},
        PlaceCase{"landscape_top_left", {700, 900}, true, false, {120, 80}, {50, 50}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrintTest, WithNoPrinterTheErrorIsReportedAndNothingPrinted) {
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "a printer is installed on this machine";
    // ToPdf is not called, so the printer has no file to write to and the command meets the
    // missing printer.
    New(10, 10);
    Print(true);
    ASSERT_EQ(Dialogs.Errors.size(), 1u);
    EXPECT_EQ(Dialogs.Errors[0].second,
              QStringLiteral("There is no default printer currently selected."));
    EXPECT_TRUE(QDir(Folder.path()).isEmpty());
    EXPECT_EQ(Dialog->ComboBox1->count(), 0);
}

TEST_F(PrintTest, PropertiesOpensThePrinterSetupDialog) {
    QString shown;
    // Fires inside the setup dialog opened by the click below. If some other window is modal, or
    // none, the text stays empty and the final check fails.
    QTimer::singleShot(0, Dialog, [&] {
        if (auto* setup = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
            shown = setup->metaObject()->className();
            setup->reject();
        }
    });
    Dialog->Button2->click();
    EXPECT_EQ(shown, QStringLiteral("QPrintDialog"));
}
