// TPrintForm: the print dialog "Drukowanie...". It shows the installed printers (read only), the
// number of copies, the orientation with a small page outline and the position on the page, and
// reaches Qt's printer setup dialog through "Właściwości".
//
// Made once and shown modally (exec) as often as wanted: copies, orientation, position and the
// printer chosen in the setup dialog stay from one showing to the next. The print system is asked
// for its printers and its default at every showing and every print, so a printer installed while
// the program runs can be printed on; one chosen in the setup dialog stays while it is installed.
// "Drukuj" checks the hidden `ok` box and closes the dialog; any other way of closing leaves `ok`
// as it was (unchecked after a print). The owner reads the choices and unchecks `ok` itself.
//
// PrintPicture does the printing of one page: see its contract below.
#pragma once

#include "raster/Bitmap.h"

#include <QDialog>
#include <QString>
#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QPrinter;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace rasto {

class TPrintForm : public QDialog {
    Q_OBJECT
public:
    explicit TPrintForm(QWidget* parent = nullptr);
    ~TPrintForm() override;

    // The printer the next print goes to, as the setup dialog left it.
    QPrinter& Printer() { return *FPrinter; }

    // The number of copies as the field shows it, brought into 1 .. 564645.
    int CopyCount() const;
    bool Portrait() const;
    bool Centred() const;

    QGroupBox* GroupBox1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QPushButton* Button2 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QSpinBox* Copies = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QFrame* Shape1 = nullptr;
    QGroupBox* GroupBox4 = nullptr;
    QRadioButton* RadioButton3 = nullptr;
    QRadioButton* RadioButton4 = nullptr;
    QPushButton* Button1 = nullptr;
    QCheckBox* ok = nullptr;

    void FormShow();
    void Button1Click();
    void Button2Click();
    void RadioButton1Click();
    void CopiesChange();

protected:
    void showEvent(QShowEvent* e) override;

private:
    std::unique_ptr<QPrinter> FPrinter;
};

// The text of the error when there is no printer to print on.
inline constexpr const char* kNoPrinterText = "There is no default printer currently selected";
// The text of the error when the printing system refuses or fails the job.
inline constexpr const char* kPrintFailedText = "Nie można wydrukować obrazka";

// Prints `picture` as one page on `printer`: the job titled `title`, in the given orientation and
// number of copies, at one picture pixel per printer pixel, placed centred ((page - picture) / 2,
// rounded toward zero) or 50 printer pixels from the top-left corner of the printable area, and
// cut at the page's edges. A printer that is neither a file nor installed any more is first
// replaced by the print system's default printer (its first one when it has no default). Throws
// Error(kNoPrinterText) when there is no printer at all, before anything is printed. The page's
// picture is made before the job begins; when the printing system fails the job, the job is aborted
// and Error(kPrintFailedText) thrown.
void PrintPicture(QPrinter& printer, const Bitmap& picture, const QString& title, bool portrait,
                  int copies, bool centred);

// Where the picture's top-left corner goes on a page of `page` printer pixels.
QPoint PicturePlace(QSize page, QSize picture, bool centred);

} // namespace rasto
