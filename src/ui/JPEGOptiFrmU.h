// TJPEGOptiFrm: the JPEG optimizer, "Optymalizuj do JPEG...". It shows a picture ("Przed:")
// beside its JPEG ("Po:") with the size in bytes of each, lets the user choose the compression
// degree (quality 100 - degree) and baseline or progressive encoding, compresses again at once on
// every change, and on "&OK" saves exactly the bytes of the last trial.
//
// Made once by the main window and shown modally as often as wanted (Execute); the degree, the
// encoding, the page shown and the animation counters stay from one showing to the next.
//
// A trial runs on a worker thread while the window keeps painting and its animation keeps
// running; input waits until it is done, so no handler runs in the middle of another. A band of
// the trial's JPEG is decoded on the same thread while the box waits for it. A trial writes no
// file: the JPEG is made in memory and decoded from there (see JPEGTrial.h).
//
// Both boxes show their picture at its own size, pixel for pixel, centred when it is smaller than
// the box and with scroll bars when it is larger; the two scroll together, so the same part of
// the picture is in view in both. Only the part in view is drawn, straight from the picture and
// from the band of the trial's JPEG decoded around the view, with no copy of either made for the
// screen; a scroll past that band decodes the band around the new view (see JPEGTrial.h). The
// last trial is let go before the next trial starts, so two of them are never held at once.
//
// Failures: a failed trial is reported through the program's error report over the owner (a lack
// of memory as "Obrazek jest zbyt duży."); the "after" picture and its size are then empty, the
// degree stays as typed. A band that cannot be decoded while the box paints (a lack of memory) is
// reported so once the painting is over; the box then shows nothing until the next trial, and the
// trial's bytes can still be saved. A degree field whose text is no number is set back to 1,
// which runs a trial at 1. A failed save is reported as "Nie można zapisać pliku." and the dialog
// stays open.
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
#include <functional>
#include <memory>
#include <vector>

class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTabWidget;
class QTextEdit;
class QTimer;

namespace rasto {

class TPictureThread;
class TSpinEdit;

// A picture shown at its own size in a scroll box; only the part asked for is drawn, from a piece
// of the picture that holds it. The pieces must stay alive and unchanged while they are shown.
class TTrialImage : public QWidget {
    Q_OBJECT
public:
    // Pixels of a part of the picture: the piece's top-left pixel lies at Origin.
    struct Piece {
        const Bitmap* Pixels = nullptr;
        QPoint Origin;
    };
    // The piece that holds `part` (inside the picture), or no pixels when there is none.
    using Pieces = std::function<Piece(const QRect& part)>;

    explicit TTrialImage(QWidget* parent = nullptr);

    // Shows the whole `picture` (nothing for nullptr), the widget taking its size.
    void SetPicture(const Bitmap* picture);
    // Shows a picture of `size` whose pieces come from `pieces`.
    void SetPicture(QSize size, Pieces pieces);
    // Lets the picture go but keeps the size, so the box keeps its scroll position; the part
    // shown stays on the screen until it is next drawn.
    void LetGo();
    bool Shown() const { return static_cast<bool>(FPieces); }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    Pieces FPieces;
};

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
    const std::vector<std::uint8_t>& TrialJpeg() const { return FTrial.Jpeg.Data(); }

    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QScrollArea* ScrollBox1 = nullptr;
    TTrialImage* Image1 = nullptr;
    QScrollArea* ScrollBox2 = nullptr;
    TTrialImage* Image2 = nullptr;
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
    std::unique_ptr<TPictureThread> FWorker;
    const Bitmap* FSource = nullptr;
    JPEGTrialResult FTrial;

    void ClearTrial();
    // The part of the picture in the "after" box's view.
    QRect AfterView() const;
    // The piece of the trial's JPEG that holds `part`: on a failure the box shows nothing more
    // and the failure is reported after the painting.
    TTrialImage::Piece AfterPiece(const QRect& part);
};

} // namespace rasto
