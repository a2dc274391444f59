// TJPEGOptiFrm: the JPEG optimizer, "Optymalizuj do JPEG...". It shows a picture ("Przed:")
// beside its JPEG ("Po:") with the size in bytes of each, lets the user choose the compression
// degree (quality 100 - degree) and baseline or progressive encoding, compresses again at once on
// every change, and on "&OK" saves exactly the bytes of the last trial.
//
// Made once by the main window and shown modally as often as wanted (Execute); the degree, the
// encoding, the page shown and the animation counters stay from one showing to the next.
//
// A trial runs on a worker thread while the window keeps painting and its animation keeps
// running; input waits until the trial is done, so no handler runs in the middle of another.
// The boxes show copies of both pictures shrunk to fit them; the trial works on the picture
// itself. The scratch files "test.jpg" and "test1.bmp" live in a folder of their own that only
// the user can enter, made under the user's cache folder at the first trial and removed with the
// dialog.
//
// Failures: a trial started by showing the dialog or by a radio button reports its error through
// the program's error report over the owner and leaves the sizes as they were; a trial started by
// the degree field reports nothing and puts the degree back to 1. A failed save is reported as "Nie
// można zapisać pliku." and the dialog stays open.
//
// Controls are members named as the program names them, also as object names (SpinEdit1,
// RadioButton2, Panel3, ...), so tests find them with findChild.
#pragma once

#include "document/JPEGTrial.h"
#include "formats/Codec.h"
#include "formats/Compress.h"
#include "raster/Bitmap.h"

#include <QDialog>
#include <QImage>
#include <cstdint>
#include <memory>
#include <vector>

class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTabWidget;
class QTemporaryDir;
class QTextEdit;
class QTimer;

namespace rasto {

class TSpinEdit;

class TJPEGOptiFrm : public QDialog {
    Q_OBJECT
public:
    // `owner` is the window the errors are reported over, captioned `appTitle`; the trials decode
    // their previews for `display`.
    TJPEGOptiFrm(QWidget* owner, const QString& appTitle, DisplayFacts display);
    ~TJPEGOptiFrm() override;

    // The picture to export; it must stay alive and unchanged while the dialog is shown.
    // Replacing it drops the last trial, so nothing of another picture can be saved.
    void SetSource(const Bitmap* picture);
    // SetSource, then the dialog modally; the picture is let go afterwards.
    int Execute(const Bitmap& picture);

    // The bytes of the last trial's JPEG (what "Po:" shows and "&OK" saves); empty before one.
    const std::vector<std::uint8_t>& TrialJpeg() const { return FTrial.Jpeg; }
    // The folder of the scratch files; empty until the first trial made it.
    QString ScratchFolder() const;
    // The size of each box's visible area: the display copies are at most this large.
    QSize BoxSize() const;

    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QScrollArea* ScrollBox1 = nullptr;
    QLabel* Image1 = nullptr;
    QScrollArea* ScrollBox2 = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* Panel2 = nullptr;
    QLabel* Panel3 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet2 = nullptr;
    QTextEdit* RichEdit1 = nullptr;
    QTextEdit* RichEdit2 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    TSpinEdit* SpinEdit1 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel* Image3 = nullptr;
    QTimer* Timer1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

    TCompress Comp;
    std::vector<QImage> Normal;  // 22 frames of the baseline example
    std::vector<QImage> Progres; // 10 frames of the progressive example
    QImage FrameBitmap;
    int NormalFrame = 0;
    int ProgresFrame = 0;
    std::uint64_t BmpSize = 0;
    std::uint64_t JpgSize = 0;

public slots:
    void FormCreate();
    void FormShow();
    void FormClose();
    void SpinEdit1Change();
    void RadioButton1Click();
    void Timer1Timer();
    void Button1Click();
    void Button2Click();
    // One trial at the shown degree and encoding. Throws Error on failure, changing nothing.
    void RunTrial();

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    QWidget* FOwner;
    QString FAppTitle;
    DisplayFacts FDisplay;
    const Bitmap* FSource = nullptr;
    bool FSourceShown = false; // Image1 shows FSource
    JPEGTrialResult FTrial;
    std::unique_ptr<QTemporaryDir> FScratch;

    QString MakeScratchFolder();
    void ClearPictures();
};

} // namespace rasto
