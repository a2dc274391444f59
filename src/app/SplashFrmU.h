// TSplashFrm: the splash screen of the start-up. A borderless 400 x 300 window on top of the
// others, centred on the screen, with "Proszę czekać..." and four small pictures, two of them
// animated: every 100 ms both show the next of the 33 frames of ImgList, frame 0 after frame 32.
// It refuses to be closed; only the start-up removes it (by destroying it).
//
// RunStartUpPause is the start-up's wait: passes times a 1 ms sleep and then every pending event
// handled, which is when the splash's timer advances the animation.
#pragma once

#include <QPixmap>
#include <QWidget>
#include <functional>
#include <vector>

class QLabel;
class QTimer;

namespace rasto {

class TSplashFrm : public QWidget {
    Q_OBJECT
public:
    explicit TSplashFrm(QWidget* owner = nullptr);
    ~TSplashFrm() override; // FormDestroy

    static constexpr int kFrameCount = 33;
    static constexpr QSize kFrameSize{30, 52};

    int SplashFrame = 0;       // the next frame to show
    QPixmap SplashFrameBitmap; // the frame last fetched
    std::vector<QPixmap> ImgList;

    QLabel* Image1 = nullptr; // the background
    QLabel* Label1 = nullptr; // "Proszę czekać..."
    QLabel* Image2 = nullptr;
    QLabel* Image3 = nullptr;
    QLabel* Image4 = nullptr;
    QLabel* Image5 = nullptr;
    QTimer* Timer1 = nullptr;

public slots:
    void Timer1Timer();

protected:
    void closeEvent(QCloseEvent* e) override; // FormCloseQuery: refused
};

// The start-up pause: passes times, sleep() then pump(). Returns the passes made.
int RunStartUpPause(int passes, const std::function<void()>& sleep,
                    const std::function<void()>& pump);
// The same with a real 1 ms sleep and the application's pending events.
int RunStartUpPause(int passes = 2001);

} // namespace rasto
