#include "JPEGOptiFrmU.h"

#include "Dialogs.h"
#include "FormControls.h"
#include "JPEGOptiFrames.h"
#include "QtColor.h"
#include "SpinEdit.h"
#include "document/Files.h"
#include "raster/Error.h"

#include <QEventLoop>
#include <QFile>
#include <QFont>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace rasto {

namespace {

// Both size panels start with this text and keep it until a trial succeeds.
const QString kSizeUnknown = QStringLiteral("Size: N/A");

// A read-only note of one paragraph, wrapped to its width where the words allow.
QTextEdit* AddNote(QWidget* parent, const char* name, const char* text, int height) {
    auto* note = new QTextEdit(parent);
    note->setObjectName(QLatin1String(name));
    note->setReadOnly(true);
    note->setPlainText(QString::fromUtf8(text));
    note->setGeometry(8, 6, 377, height);
    return note;
}

// A box whose picture sits in its middle, or is scrolled when it is larger than the box.
QScrollArea* AddBox(QWidget* parent, const char* boxName, TTrialImage*& image,
                    const char* imageName, int x, int y) {
    auto* box = new QScrollArea(parent);
    box->setObjectName(QLatin1String(boxName));
    box->setGeometry(x, y, 185, 117);
    box->setAlignment(Qt::AlignCenter);
    image = new TTrialImage;
    image->setObjectName(QLatin1String(imageName));
    box->setWidget(image);
    return box;
}

QLabel* AddSizePanel(QWidget* parent, const char* name, int x, int y) {
    auto* panel = new QLabel(kSizeUnknown, parent);
    panel->setObjectName(QLatin1String(name));
    panel->setGeometry(x, y, 185, 17);
    panel->setAlignment(Qt::AlignCenter);
    return panel;
}

// Each box follows the other's scrolling, so both show the same part of the picture.
void ScrollTogether(QScrollArea* a, QScrollArea* b) {
    for (auto [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
        QObject::connect(from->horizontalScrollBar(), &QScrollBar::valueChanged,
                         to->horizontalScrollBar(), &QScrollBar::setValue);
        QObject::connect(from->verticalScrollBar(), &QScrollBar::valueChanged,
                         to->verticalScrollBar(), &QScrollBar::setValue);
    }
}

// The same part of a picture, as the core gives parts.
Rect PictureRect(const QRect& r) {
    return {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

// Turns a Qt file name into the byte encoding that the system's file functions expect.
std::string LocalPath(const QString& name) {
    return QFile::encodeName(name).toStdString();
}

} // namespace

// ---- the thread of the work on pictures ---------------------------------------------------

// The dialog's one thread for its work on pictures: the trials and the bands of their JPEG. One
// thread, because memory a thread frees stays in that thread's heap for its next work: a
// progressive file's decoding takes as much as a third of its picture again for a while (its
// coefficients), and a decoding on another thread would take that much beside it.
class TPictureThread {
public:
    TPictureThread() : FThread([this] { Serve(); }) {}
    ~TPictureThread() {
        {
            std::lock_guard lock(FMutex);
            FStopping = true;
        }
        FWake.notify_all();
        FThread.join();
    }

    // Runs `work` there and returns when it is done; its exception, if any, is thrown here.
    // Meanwhile the calling thread waits, or, when `keepPainting`, goes on painting and running
    // timers while input waits.
    void Run(const std::function<void()>& work, bool keepPainting) {
        QEventLoop loop;
        std::exception_ptr error;
        bool done = false;
        {
            std::lock_guard lock(FMutex);
            FJobs.push_back([&] {
                try {
                    work();
                } catch (...) {
                    error = std::current_exception();
                }
                // Queued, so it is seen even when the work ends before the loop starts; before
                // `done`, which lets the loop go.
                if (keepPainting)
                    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
                std::lock_guard lock(FMutex);
                done = true;
                FDone.notify_all();
            });
        }
        FWake.notify_all();
        if (keepPainting) loop.exec(QEventLoop::ExcludeUserInputEvents);
        std::unique_lock lock(FMutex);
        FDone.wait(lock, [&] { return done; });
        lock.unlock();
        if (error) std::rethrow_exception(error);
    }

private:
    void Serve() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(FMutex);
                FWake.wait(lock, [this] { return FStopping || !FJobs.empty(); });
                if (FJobs.empty()) return;
                job = std::move(FJobs.front());
                FJobs.pop_front();
            }
            job();
        }
    }

    std::mutex FMutex;
    std::condition_variable FWake, FDone;
    std::deque<std::function<void()>> FJobs;
    bool FStopping = false;
    std::thread FThread; // last: it starts serving once the rest is made
};

// ---- a picture in a box ---------------------------------------------------------------------

TTrialImage::TTrialImage(QWidget* parent) : QWidget(parent) {}

void TTrialImage::SetPicture(const Bitmap* picture) {
    if (!picture) {
        SetPicture(QSize(), nullptr);
        return;
    }
    SetPicture(QSize(picture->Width(), picture->Height()), [picture](const QRect&) {
        return Piece{picture, QPoint(0, 0)};
    });
}

void TTrialImage::SetPicture(QSize size, Pieces pieces) {
    FPieces = std::move(pieces);
    resize(size);
    update();
}

void TTrialImage::LetGo() {
    FPieces = nullptr;
}

void TTrialImage::paintEvent(QPaintEvent* e) {
    if (!FPieces) return;
    const QRect asked = e->rect() & rect();
    if (asked.isEmpty()) return;
    const Piece piece = FPieces(asked);
    if (!piece.Pixels) return;
    const Bitmap& pixels = *piece.Pixels;
    const QRect part = asked & QRect(piece.Origin, QSize(pixels.Width(), pixels.Height()));
    if (part.isEmpty()) return;
    // Only the part asked for is converted: a box shows a small piece of a large picture.
    const QPoint from = part.topLeft() - piece.Origin;
    QImage image(part.size(), QImage::Format_RGB32);
    for (int y = 0; y < part.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < part.width(); ++x)
            row[x] = ToQRgb(pixels.Pixel(from.x() + x, from.y() + y));
    }
    QPainter(this).drawImage(part.topLeft(), image);
}

// ---- the dialog -----------------------------------------------------------------------------

TJPEGOptiFrm::TJPEGOptiFrm(QWidget* owner, const QString& appTitle, DisplayFacts display)
    : QDialog(owner), FOwner(owner), FAppTitle(appTitle), FDisplay(display),
      FWorker(std::make_unique<TPictureThread>()) {
    setObjectName(QStringLiteral("JPEGOptiFrm"));
    setWindowTitle(QStringLiteral("Optymalizuj do JPEG..."));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(413, 334);
    setFont(QFont(QStringLiteral("Arial"), 8));

    Label4 = AddLabel(this, QStringLiteral("Przed:"), 8, 4, "Label4");
    Label5 = AddLabel(this, QStringLiteral("Po:"), 220, 4, "Label5");
    ScrollBox1 = AddBox(this, "ScrollBox1", Image1, "Image1", 8, 20);
    ScrollBox2 = AddBox(this, "ScrollBox2", Image2, "Image2", 220, 20);
    Panel2 = AddSizePanel(this, "Panel2", 8, 140);
    Panel3 = AddSizePanel(this, "Panel3", 220, 140);
    ScrollTogether(ScrollBox1, ScrollBox2);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(8, 162, 397, 134);
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    PageControl1->addTab(TabSheet1, QString::fromUtf8("Jakość"));
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    PageControl1->addTab(TabSheet2, QStringLiteral("Format"));
    PageControl1->setCurrentIndex(0);

    RichEdit1 = AddNote(TabSheet1, "RichEdit1",
                        "Wybierz stopień kompresji, im jest on niższy tym obrazek ma lepszą "
                        "jakość lecz więcej zajmuje miejsca na dysku.",
                        52);
    Label1 = AddLabel(TabSheet1, QString::fromUtf8("Stopień kompresji:"), 8, 66, "Label1");
    SpinEdit1 = new TSpinEdit(TabSheet1);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    SpinEdit1->setGeometry(112, 62, 49, 22);
    SpinEdit1->SetMaxTypedLength(2);
    SpinEdit1->setRange(1, 99);
    SpinEdit1->setValue(10);
    connect(SpinEdit1, &TSpinEdit::TextChanged, this, &TJPEGOptiFrm::SpinEdit1Change);

    RichEdit2 = AddNote(TabSheet2, "RichEdit2",
                        "Pliki JPEG moga być odkodowywane w dwóch formatach: standardowym "
                        "i progresywnym.",
                        40);
    Label2 = AddLabel(TabSheet2, QStringLiteral("Jaki sposób wybierasz?"), 8, 50, "Label2");
    RadioButton1 = AddControl<QRadioButton>(TabSheet2, "RadioButton1", QRect(16, 66, 120, 17),
                                            QStringLiteral("Standardowo"));
    RadioButton1->setChecked(true);
    RadioButton2 = AddControl<QRadioButton>(TabSheet2, "RadioButton2", QRect(16, 84, 120, 17),
                                            QStringLiteral("Progresywnie"));
    // Each runs when its button becomes checked, by a click or by the keyboard.
    for (QRadioButton* b : {RadioButton1, RadioButton2})
        connect(b, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked) RadioButton1Click();
        });
    Label3 = AddLabel(TabSheet2, QString::fromUtf8("Przykład:"), 240, 50, "Label3");
    Panel1 = new QFrame(TabSheet2);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(240, 64, 36, 36);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(2);
    Image3 = new QLabel(Panel1);
    Image3->setObjectName(QStringLiteral("Image3"));
    Image3->setGeometry(2, 2, kExampleSide, kExampleSide);
    Image3->setPixmap(QPixmap::fromImage(PlaceholderExamplePicture()));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(300);
    connect(Timer1, &QTimer::timeout, this, &TJPEGOptiFrm::Timer1Timer);

    Button1 = new QPushButton(QStringLiteral("&OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(248, 303, 75, 25);
    connect(Button1, &QPushButton::clicked, this, &TJPEGOptiFrm::Button1Click);
    Button2 = new QPushButton(QStringLiteral("&Anuluj"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(330, 303, 75, 25);
    connect(Button2, &QPushButton::clicked, this, &TJPEGOptiFrm::Button2Click);

    Comp.PixelFormat = TJPEGPixelFormat::jf24Bit;
    Comp.Performance = TJPEGPerformance::jpBestQuality;
    Comp.Grayscale = false;
    Comp.Progressive = false;
    Comp.Scale = TJPEGScale::jsFullSize;
    Comp.CompressionQuality = 0;
    Normal = PlaceholderNormalFrames();
    Progres = PlaceholderProgresFrames();
    FormCreate();
}

// Defined here, not in the header, because destroying FScratch needs the complete QTemporaryDir
// type, which the header only declares.
TJPEGOptiFrm::~TJPEGOptiFrm() {
    // A focused field loses its focus while the children go, after this part is gone.
    SpinEdit1->disconnect(this);
}

void TJPEGOptiFrm::FormCreate() {
    // The baseline counter starts one past the last frame, so the first tick shows this white
    // picture before the first row appears.
    FrameBitmap = QImage(kExampleSide, kExampleSide, QImage::Format_RGB32);
    FrameBitmap.fill(Qt::white);
    NormalFrame = static_cast<int>(Normal.size());
    ProgresFrame = 0;
}

void TJPEGOptiFrm::SetSource(const Bitmap* picture) {
    FSource = picture;
    ClearTrial();
    Image1->SetPicture(picture);
    // The "after" picture will have the same size: its box scrolls with the other from the start.
    Image2->resize(Image1->size());
}

void TJPEGOptiFrm::ClearTrial() {
    Image2->LetGo();
    FTrial = JPEGTrialResult{};
}

QRect TJPEGOptiFrm::AfterView() const {
    const QRect view(ScrollBox2->horizontalScrollBar()->value(),
                     ScrollBox2->verticalScrollBar()->value(), ScrollBox2->viewport()->width(),
                     ScrollBox2->viewport()->height());
    return view & Image2->rect();
}

TTrialImage::Piece TJPEGOptiFrm::AfterPiece(const QRect& part) {
    // The view as well: a paint of a strip after a small scroll decodes the band around all of it.
    const Rect wanted = PictureRect(part | AfterView());
    try {
        if (!BandHolds(FTrial, wanted)) FWorker->Run([&] { CoverPart(FTrial, wanted); }, false);
    } catch (...) {
        // No dialog opens while the box paints; the trial's bytes stay to be saved.
        Image2->LetGo();
        QMetaObject::invokeMethod(
            this,
            [this, error = std::current_exception()] {
                Guarded(FOwner, FAppTitle, [&] { std::rethrow_exception(error); });
            },
            Qt::QueuedConnection);
        return {};
    }
    return {&FTrial.Preview, QPoint(FTrial.PreviewOrigin.X, FTrial.PreviewOrigin.Y)};
}

int TJPEGOptiFrm::Execute(const Bitmap& picture) {
    SetSource(&picture);
    const int result = exec();
    SetSource(nullptr);
    return result;
}

void TJPEGOptiFrm::RunTrial() {
    if (!FSource) return;
    Comp.Progressive = RadioButton2->isChecked();
    // The degree as typed: a 0 being typed gives quality 100 until the field corrects it.
    Comp.CompressionQuality = 100 - SpinEdit1->TypedValue().value_or(SpinEdit1->value());
    // The last trial goes before the next one is made.
    ClearTrial();
    const Bitmap& source = *FSource;
    const TCompress comp = Comp;
    const DisplayFacts display = FDisplay;
    const Rect view = PictureRect(AfterView());
    JPEGTrialResult trial;
    try {
        FWorker->Run([&] { trial = RunJPEGTrial(source, comp, display, view); }, true);
    } catch (...) {
        Image2->update();
        JpgSize = 0;
        Panel3->setText(kSizeUnknown);
        throw;
    }
    FTrial = std::move(trial);
    Image2->SetPicture(QSize(FTrial.Jpeg.Width(), FTrial.Jpeg.Height()),
                       [this](const QRect& part) { return AfterPiece(part); });
    BmpSize = FTrial.BmpSize;
    JpgSize = FTrial.JpgSize;
    Panel2->setText(QStringLiteral("Size: %1 B").arg(BmpSize));
    Panel3->setText(QStringLiteral("Size: %1 B").arg(JpgSize));
}

// Runs again at each showing of the reused dialog, which is therefore centred anew and given a
// fresh trial.
void TJPEGOptiFrm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    CentreOnScreen(this);
    // After the window is on the screen, so a long first trial does not keep it from appearing.
    QMetaObject::invokeMethod(this, &TJPEGOptiFrm::FormShow, Qt::QueuedConnection);
}

// OK, cancel and the close button all end in hiding the dialog, so stopping the timer here covers
// each of them.
void TJPEGOptiFrm::hideEvent(QHideEvent* e) {
    FormClose();
    QDialog::hideEvent(e);
}

void TJPEGOptiFrm::FormShow() {
    if (!isVisible()) return;
    Timer1->start();
    Guarded(FOwner, FAppTitle, [this] { RunTrial(); });
}

void TJPEGOptiFrm::FormClose() {
    Timer1->stop();
}

void TJPEGOptiFrm::SpinEdit1Change() {
    if (!SpinEdit1->TypedValue()) {
        // A text other than "1" runs this handler again, so a trial at degree 1 follows.
        SpinEdit1->SetText(QStringLiteral("1"));
        SpinEdit1->setValue(1);
        return;
    }
    // The typed degree stays after a failure, so the user sees what failed and can change it.
    Guarded(FOwner, FAppTitle, [this] { RunTrial(); });
}

void TJPEGOptiFrm::RadioButton1Click() {
    NormalFrame = static_cast<int>(Normal.size());
    ProgresFrame = 0;
    Guarded(FOwner, FAppTitle, [this] { RunTrial(); });
}

void TJPEGOptiFrm::Timer1Timer() {
    // The index one past the last frame names no frame: that tick shows the frame before again.
    if (RadioButton1->isChecked()) {
        // Baseline frames run backwards, from one row to the whole picture. With 22 frames the
        // counter goes 22, 21, ... 0 and round again: 23 ticks of 300 ms, or 6.9 seconds.
        if (NormalFrame < static_cast<int>(Normal.size()))
            FrameBitmap = Normal[static_cast<std::size_t>(NormalFrame)];
        if (--NormalFrame < 0) NormalFrame = static_cast<int>(Normal.size());
    } else {
        // Progressive frames run forwards. With 10 frames the counter goes from 0 to 10, which is
        // 11 ticks or 3.3 seconds, and the sharp picture fills the first six.
        if (ProgresFrame < static_cast<int>(Progres.size()))
            FrameBitmap = Progres[static_cast<std::size_t>(ProgresFrame)];
        if (++ProgresFrame > static_cast<int>(Progres.size())) ProgresFrame = 0;
    }
    Image3->setPixmap(QPixmap::fromImage(FrameBitmap));
}

void TJPEGOptiFrm::Button1Click() {
    const auto name = AppDialogs().SaveFileNameAskingOverwrite(
        this, {QStringLiteral("Pliki JPEG  (*.jpeg; *.jpg; *.jpe)")}, 0, QStringLiteral("jpg"));
    if (!name) return;
    const bool saved = Guarded(FOwner, FAppTitle, [&] {
        // Without a trial there is nothing to save; an empty file would pass for a picture.
        if (TrialJpeg().empty()) throw Error(kSaveFailedText);
        try {
            WriteFileAtomic(LocalPath(*name), TrialJpeg());
        } catch (const std::exception&) {
            throw Error(kSaveFailedText);
        }
    });
    if (saved) accept();
}

void TJPEGOptiFrm::Button2Click() {
    reject();
}

} // namespace rasto
