// A fresh main window per test, shown offscreen, with a scripted dialog seam installed and a
// watchdog that closes a modal dialog the test left open.
#pragma once

#include "app/ChildU.h"
#include "app/Commands.h"
#include "app/MainWindow.h"
#include "support/ModalWatchdog.h"
#include "support/ScriptedDialogs.h"

#include "ui/ALStatusBar.h"
#include "ui/ExTrackBar.h"
#include "ui/OImg.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Failures show texts as texts.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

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
        ClientArea = Find<QMdiArea>("ClientArea");
        StatusBar = Find<TALStatusBar>("StatusBar");
        Timer1 = Find<QTimer>("Timer1");
        Palette1 = Find<TOImg>("Palette1");
        PenColor = Find<QFrame>("PenColor");
        BrushColor = Find<QFrame>("BrushColor");
        AColorPanel = Find<QFrame>("AColorPanel");
        RValue = Find<QLabel>("RValue");
        GValue = Find<QLabel>("GValue");
        BValue = Find<QLabel>("BValue");
        PenSize = Find<QFrame>("PenSize");
        ElipRect = Find<QFrame>("ElipRect");
        // The caption strips by their panels: the about box has a Label4 of its own.
        OCapt = PenSize->findChild<QLabel*>(QStringLiteral("OCapt"));
        Label4 = ElipRect->findChild<QLabel*>(QStringLiteral("Label4"));
        PenSizeBar = Find<TExTrackBar>("PenSizeBar");
        WPenSize = Find<QLabel>("WPenSize");
        PenStyleBox = Find<QComboBox>("PenStyleBox");
        BrushStyleBox = Find<QComboBox>("BrushStyleBox");
        for (QObject* control : std::initializer_list<QObject*>{
                 ClientArea, StatusBar, Timer1, Palette1, PenColor, BrushColor, AColorPanel, RValue,
                 GValue, BValue, PenSize, ElipRect, OCapt, Label4, PenSizeBar, WPenSize,
                 PenStyleBox, BrushStyleBox})
            ASSERT_NE(control, nullptr);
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
    // A menu or another control of the main window by its object name.
    QMenu* Menu(const char* name) const { return Form->findChild<QMenu*>(QLatin1String(name)); }
    template <class Control> Control* Find(const char* name) const {
        return Form->findChild<Control*>(QLatin1String(name));
    }

    // The command of this item or button run as its item, button or shortcut runs it, enabled
    // or not.
    void Trigger(const char* name) {
        const Command* command = FindCommand(name);
        ASSERT_NE(command, nullptr) << name;
        Form->Trigger(*command);
    }
    // The document the commands act on.
    TChild& Active() const { return *Form->ActiveChild(); }

    ScriptedDialogs Dialogs;
    ModalWatchdog Watchdog;
    std::unique_ptr<TForm1> Form;
    // The main window's controls, found by their object names.
    QMdiArea* ClientArea = nullptr;
    TALStatusBar* StatusBar = nullptr;
    QTimer* Timer1 = nullptr;
    TOImg* Palette1 = nullptr;
    QFrame *PenColor = nullptr, *BrushColor = nullptr, *AColorPanel = nullptr;
    QLabel *RValue = nullptr, *GValue = nullptr, *BValue = nullptr;
    QFrame* PenSize = nullptr;
    QFrame* ElipRect = nullptr;
    QLabel *OCapt = nullptr, *Label4 = nullptr, *WPenSize = nullptr;
    TExTrackBar* PenSizeBar = nullptr;
    QComboBox *PenStyleBox = nullptr, *BrushStyleBox = nullptr;
};

} // namespace rasto
