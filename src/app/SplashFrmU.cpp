/*
 * Shows a small animated window while the program starts. The constructor lays out the labels,
 * cuts one drawn strip into ImgList and starts Timer1, whose ticks put the next frame into both
 * animated labels. Ticks arrive only while events are handled, so a plain sleep would freeze the
 * picture; RunStartUpPause therefore alternates short sleeps with event handling.
 */
#include "SplashFrmU.h"

#include "ui/Pictures.h"
#include "ui/VexHint.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QThread>
#include <QTimer>

namespace rasto {

namespace {

QLabel* PictureLabel(QWidget* parent, const char* name, QRect place) {
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(place);
    l->setAlignment(Qt::AlignCenter);
    l->setAttribute(Qt::WA_TranslucentBackground);
    return l;
}

} // namespace

TSplashFrm::TSplashFrm(QWidget* owner)
    : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("SplashFrm"));
    // Set before the labels are made, because rect() and size() below take the background's size
    // and the centring from it.
    setFixedSize(400, 300);
    const qreal ratio = devicePixelRatioF();

    Image1 = PictureLabel(this, "Image1", rect());
    Image1->setPixmap(RenderPicture(QStringLiteral(":/pictures/splash.svg"), size(), ratio));

    Label1 = new QLabel(QStringLiteral("Proszę czekać..."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont f = DefaultHintFont();
    f.setPixelSize(9);
    Label1->setFont(f);
    QPalette pal = Label1->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    Label1->setPalette(pal);
    Label1->move(20, 272);
    Label1->adjustSize();

    // Stretched and centred in their frames.
    Image2 = PictureLabel(this, "Image2", QRect(32, 72, 41, 66));
    Image2->setPixmap(
        RenderPicture(QStringLiteral(":/pictures/splash-brush.svg"), {41, 66}, ratio));
    Image5 = PictureLabel(this, "Image5", QRect(332, 72, 41, 65));
    Image5->setPixmap(
        RenderPicture(QStringLiteral(":/pictures/splash-palette.svg"), {41, 65}, ratio));
    Image3 = PictureLabel(this, "Image3", QRect(40, 20, 27, 52));
    Image4 = PictureLabel(this, "Image4", QRect(340, 20, 27, 52));
    // The frames are 30 wide and these two labels 27, so the labels squeeze them to fit.
    for (QLabel* l : {Image3, Image4}) l->setScaledContents(true);

    // The frames are one strip, drawn once and cut.
    const QPixmap strip =
        RenderPicture(QStringLiteral(":/pictures/splash-frames.svg"),
                      QSize(kFrameSize.width() * kFrameCount, kFrameSize.height()), ratio);
    for (int i = 0; i < kFrameCount; ++i) {
        // copy() counts device pixels. Each start is rounded from the full product, so errors do
        // not add up: at ratio 1.25 a frame is 38 wide, yet frame 4 starts at 150, not 4 x 38 =
        // 152.
        QPixmap frame = strip.copy(
            QRect(QPoint(qRound(i * kFrameSize.width() * ratio), 0), kFrameSize * ratio));
        frame.setDevicePixelRatio(ratio);
        ImgList.push_back(frame);
    }
    // Until the first tick both show the first frame.
    for (QLabel* l : {Image3, Image4}) l->setPixmap(ImgList.front());

    // An owner's screen wins over the primary one. Without a screen the window is left where it
    // is.
    if (QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
        setGeometry(
            QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->geometry()));

    // FormCreate.
    SplashFrame = 0;
    SplashFrameBitmap = QPixmap(kFrameSize * ratio);
    SplashFrameBitmap.setDevicePixelRatio(ratio);
    SplashFrameBitmap.fill(Qt::transparent);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &TSplashFrm::Timer1Timer);
    Timer1->start();
}

TSplashFrm::~TSplashFrm() {
    Timer1->stop();
}

// Shows first and advances afterwards, so the first tick repeats the frame 0 set by the
// constructor and the picture first changes on the second. After frame 32 the index reaches 33,
// the list's size, and returns to 0, which keeps at() in range on the next tick.
void TSplashFrm::Timer1Timer() {
    SplashFrameBitmap = ImgList.at(static_cast<std::size_t>(SplashFrame));
    for (QLabel* l : {Image3, Image4}) l->setPixmap(SplashFrameBitmap);
    ++SplashFrame;
    if (SplashFrame == static_cast<int>(ImgList.size())) SplashFrame = 0;
}

// Ignoring the event keeps the window open. Deleting the object sends no close event, so the
// start-up can still remove it.
void TSplashFrm::closeEvent(QCloseEvent* e) {
    e->ignore();
}

// Zero or negative passes call neither function and return 0. Both functions must be set, since an
// empty std::function throws when called.
int RunStartUpPause(int passes, const std::function<void()>& sleep,
                    const std::function<void()>& pump) {
    int made = 0;
    for (; made < passes; ++made) {
        sleep();
        pump();
    }
    return made;
}

// The default 2001 passes sleep for about two seconds or more, time for some 20 ticks of the
// splash's timer.
int RunStartUpPause(int passes) {
    return RunStartUpPause(
        passes, [] { QThread::msleep(1); }, [] { QCoreApplication::processEvents(); });
}

} // namespace rasto
