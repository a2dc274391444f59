// TForm1: the tools bar and the "&Narzędzia" menu.
#include "MainWindow.h"

#include "ChildU.h"
#include "Cursors.h"

#include "ui/ExTrackBar.h"
#include <QAction>
#include <QBitmap>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace rasto {

namespace {

struct ToolCommand {
    const char* Button;
    const char* MenuItem;
    const char* Caption;
    const char* Hint;
    const char* Glyph; // the button's picture when the tool has no cursor of its own
    int CursorSlot;    // the tool's cursor, whose drawing is also the button's picture
};

// In the order of ToolBar3, top to bottom, and of the menu.
constexpr ToolCommand kToolCommands[] = {
    {"ToolButton4", "Nic1", "Nic  [:-)]", "Strzałka|Strzałka", "↖", 0},
    {"ToolButton44", "Ucinanie1", "Ucinanie", "Utnij|Ucina niezaznaczony fragment", "⌗", 11},
    {"ToolButton10", "Lupa1", "Lupa", "Lupa|Lupa", "⚲", 7},
    {"ToolButton5", "Pdzel1", "Pędzel", "Pędzel|Pędzel", "🖌", 2},
    {"ToolButton6", "Owek1", "Ołówek", "Ołówek|Ołówek", "✎", 8},
    {"ToolButton14", "Areograf1", "Aerograf", "Aerograf|Aerograf", "∴", 1},
    {"ToolButton7", "Wypenianie1", "Wypełnianie", "Wypełnienie kolorem|Wypełnienie kolorem", "◧",
     10},
    {"ToolButton9", "Gumka1", "Gumka", "Gumka|Gumka", "▭", 6},
    {"ToolButton11", "Pobierzkolor1", "Pobierz kolor", "Pobierz kolor|Pobierz kolor", "⊙", 9},
    {"ToolButton13", "Tekst1", "Tekst", "Tekst|Tekst", "A", 5},
    {"ToolButton8", "KoolubElipsa1", "Koło lub Elipsa", "Koło lub Elipsa|Koło lub Elipsa", "○", 3},
    {"ToolButton12", "KwadratlubProstokt1", "Kwadrat lub Prostokąt",
     "Kwadrat lub Prostokąt|Kwadrat lub Prostokąt", "□", 4},
    {"ToolButton43", "KulkaCzanobiaa1", "Kulka [Czano Biała]",
     "Kulka [Biało czarna]|Kulka [Biało czarna]", "●", 0},
    {"ToolButton45", "KulkaDowolnekolory1", "Kulka [Dowolne kolory]",
     "Kulka [Dowolny kolor]|Kulka [Dowolny kolor]", "◉", 0},
};

// The cursor's drawing as a picture: black and white where its mask is set, clear elsewhere.
QIcon CursorIcon(const QCursor& cursor) {
    const QImage bits = cursor.bitmap().toImage().convertToFormat(QImage::Format_Mono);
    const QImage mask = cursor.mask().toImage().convertToFormat(QImage::Format_Mono);
    QImage icon(bits.size(), QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            if (mask.pixelIndex(x, y))
                icon.setPixel(x, y, bits.pixelIndex(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return QIcon(QPixmap::fromImage(icon));
}

} // namespace

void TForm1::CreateToolCommands() {
    ToolBar3 = new QToolBar(QStringLiteral("ToolBar3"), this);
    ToolBar3->setObjectName(QStringLiteral("ToolBar3"));
    ToolBar3->setOrientation(Qt::Vertical);
    ToolBar3->setMovable(false);
    ToolBar3->setFloatable(false);
    ToolBar3->setIconSize(QSize(16, 16));
    for (const ToolCommand& t : kToolCommands) {
        auto* button = new QToolButton(ToolBar3);
        button->setObjectName(QLatin1String(t.Button));
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setAutoExclusive(true);
        button->setFixedSize(24, 24);
        if (t.CursorSlot > 0)
            button->setIcon(CursorIcon(ToolCursor(t.CursorSlot)));
        else
            button->setText(QString::fromUtf8(t.Glyph));
        const QString hint = QString::fromUtf8(t.Hint);
        const int bar = hint.indexOf(QLatin1Char('|'));
        button->setToolTip(hint.left(bar));
        button->setStatusTip(hint.mid(bar + 1));
        ToolBar3->addWidget(button);
        FToolButtons.push_back(button);
        QAction* item = new QAction(QString::fromUtf8(t.Caption), this);
        item->setObjectName(QLatin1String(t.MenuItem));
        Narzdzia1->addAction(item);
        // Item and button share one selection handler.
        auto select = [this, button] {
            button->setChecked(true);
            if (button == ToolButton4) ToolButton4Click();
        };
        connect(button, &QToolButton::clicked, this, select);
        connect(item, &QAction::triggered, this, select);
    }
    ToolButton4 = FToolButtons.front();
    ToolButton4->setChecked(true);
}

void TForm1::ToolButton4Click() {
    ToolButton4->setChecked(true);
    FCurrentTool = 0;
    PenSize->hide();
    ElipRect->hide();
    if (TChild* c = ActiveChild()) c->Image->unsetCursor();
}

void TForm1::PenSizeBarChange() {
    WPenSize->setText(QStringLiteral("%1 px").arg(PenSizeBar->value()));
    if (TChild* c = ActiveChild()) c->Picture().State().Pen.Width = PenSizeBar->value();
}

} // namespace rasto
