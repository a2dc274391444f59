// While a ModalWatchdog lives, a modal dialog that stays open longer than the timeout fails the
// test and is closed, so a test whose script did not close its dialog ends instead of waiting
// forever. It also runs inside the dialog's own event loop.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>

namespace rasto {

class ModalWatchdog {
public:
    explicit ModalWatchdog(int timeoutMs = 10000) : FTimeoutMs(timeoutMs) {
        FTimer.setInterval(50);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Check(); });
        FTimer.start();
    }
    ModalWatchdog(const ModalWatchdog&) = delete;
    ModalWatchdog& operator=(const ModalWatchdog&) = delete;

private:
    void Check() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            FModal = nullptr;
            return;
        }
        if (modal != FModal) {
            FModal = modal;
            FOpenSince.start();
            return;
        }
        if (FOpenSince.elapsed() < FTimeoutMs) return;
        ADD_FAILURE() << "a modal " << modal->metaObject()->className() << " stayed open for "
                      << FTimeoutMs << " ms; closed by the watchdog";
        FModal = nullptr;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }

    int FTimeoutMs;
    QTimer FTimer;
    QPointer<QWidget> FModal;
    QElapsedTimer FOpenSince;
};

// Runs `inspect` on the modal dialog of type Dialog as soon as one is shown. Pair it with a
// ModalWatchdog: a dialog that `inspect` leaves open is closed by the watchdog. When no such
// dialog shows within the timeout, the test fails and the wait ends.
template <class Dialog>
void WhenShown(std::function<void(Dialog*)> inspect, int timeoutMs = 10000) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QElapsedTimer since;
    since.start();
    QObject::connect(timer, &QTimer::timeout, [timer, inspect, since, timeoutMs] {
        auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!d && since.elapsed() < timeoutMs) return;
        timer->stop();
        timer->deleteLater();
        if (d)
            inspect(d);
        else
            ADD_FAILURE() << "the awaited dialog was not shown within " << timeoutMs << " ms";
    });
    timer->start();
}

} // namespace rasto
