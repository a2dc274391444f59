// A fresh main window per test, shown offscreen, with a scripted dialog seam installed and a
// watchdog that closes a modal dialog the test left open.
#pragma once

#include "app/ChildU.h"
#include "app/MainWindow.h"
#include "support/ModalWatchdog.h"
#include "support/ScriptedDialogs.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

namespace rasto {

// Each pixel of `image` has the colour of the same pixel of `picture`.
inline void ExpectImageColours(const QImage& image, const Bitmap& picture) {
    ASSERT_EQ(image.width(), picture.Width());
    ASSERT_EQ(image.height(), picture.Height());
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            const QRgb q = image.pixel(x, y);
            ASSERT_EQ(RGB(qRed(q), qGreen(q), qBlue(q)), picture.Pixel(x, y))
                << "at " << x << ", " << y;
        }
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        Form = std::make_unique<TForm1>();
        Form->resize(1000, 760);
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    }

    void TearDown() override {
        // Nothing may ask any more: the window goes without its close step.
        for (TChild* c : Form->Documents()) c->Modified = false;
        Form.reset();
        QApplication::processEvents();
    }

    TChild* New(int w, int h, int type = 4, TColor background = clWhite) {
        return Form->NewPicture(w, h, type, background);
    }

    // A document holding `pic` (any format), unmodified, as if just opened.
    TChild* WithPicture(Bitmap pic) {
        TChild* d = New(4, 4);
        d->SetPicture(std::move(pic));
        d->Modified = false;
        return d;
    }

    // Runs deferred deletions, so a closed window is really gone.
    static void Settle() {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }

    QToolButton* Button(const char* name) const {
        return Form->findChild<QToolButton*>(QLatin1String(name));
    }
    QAction* Item(const char* name) const { return Form->findChild<QAction*>(QLatin1String(name)); }

    ScriptedDialogs Dialogs;
    ModalWatchdog Watchdog;
    std::unique_ptr<TForm1> Form;
};

} // namespace rasto
