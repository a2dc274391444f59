#include "ALStatusBar.h"

#include <QFont>
#include <QLabel>
#include <QResizeEvent>

#include <algorithm>

namespace rasto {

namespace {

constexpr std::array<Qt::Alignment, TALStatusBar::kPanelCount> kAlignments = {
    Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignHCenter, Qt::AlignLeft, Qt::AlignLeft, Qt::AlignLeft};

QLabel* MakePanel(QWidget* parent, Qt::Alignment alignment) {
    auto* label = new QLabel(parent);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setMargin(1);
    label->setIndent(2);
    return label;
}

} // namespace

TALStatusBar::TALStatusBar(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
    // The panel widths hold their texts ("Modified" in 50 pixels) at an 8-point Arial-sized font.
    setFont(QFont(QStringLiteral("Arial"), 8));
    // The labels are plain children, not items of the bar's own layout, so their places are
    // ours to set and a temporary message never hides them.
    for (int i = 0; i < kPanelCount; ++i) FPanels[i] = MakePanel(this, kAlignments[i]);
    FSimple = MakePanel(this, Qt::AlignLeft);
    FSimple->hide();
    // clearMessage emits messageChanged again, this time with an empty string; the test for empty
    // text ends the recursion there.
    connect(this, &QStatusBar::messageChanged, this, [this](const QString& message) {
        if (!message.isEmpty()) clearMessage();
    });
    LayOut();
}

QString TALStatusBar::PanelText(int index) const {
    if (index < 0 || index >= kPanelCount) return {};
    return FPanels[index]->text();
}

bool TALStatusBar::SetPanelText(int index, const QString& text) {
    if (index < 0 || index >= kPanelCount) return false;
    if (FPanels[index]->text() == text) return false;
    FPanels[index]->setText(text);
    return true;
}

void TALStatusBar::SetSimplePanel(bool simple) {
    if (FSimplePanel == simple) return;
    FSimplePanel = simple;
    // Only visibility changes, so hidden labels keep their text and geometry and can be updated
    // meanwhile.
    for (QLabel* panel : FPanels) panel->setVisible(!simple);
    FSimple->setVisible(simple);
}

QString TALStatusBar::SimpleText() const {
    return FSimple->text();
}

bool TALStatusBar::SetSimpleText(const QString& text) {
    if (FSimple->text() == text) return false;
    FSimple->setText(text);
    return true;
}

QLabel* TALStatusBar::Panel(int index) const {
    if (index < 0 || index >= kPanelCount) return nullptr;
    return FPanels[index];
}

QSize TALStatusBar::sizeHint() const {
    int height = std::max(19, fontMetrics().height() + 6);
    int width = 0;
    for (int w : kPanelWidths) width += w;
    return {width, height};
}

QSize TALStatusBar::minimumSizeHint() const {
    // A zero minimum width lets the window become narrower than the 670 pixels the panels add up
    // to.
    return {0, sizeHint().height()};
}

void TALStatusBar::resizeEvent(QResizeEvent* e) {
    QStatusBar::resizeEvent(e);
    LayOut();
}

namespace {

// A panel's size is fixed by the bar, so a new text asks for no layout of the window (a label that
// may change size would make the bar, and with it the main window, lay out again at each text).
void Place(QLabel* panel, int x, int width, int height) {
    panel->setFixedSize(width, height);
    panel->move(x, 0);
}

} // namespace

void TALStatusBar::LayOut() {
    const int h = height();
    int x = 0;
    for (int i = 0; i < kPanelCount; ++i) {
        int w = kPanelWidths[i];
        if (i == kPanelCount - 1) w = std::max(w, width() - x);
        Place(FPanels[i], x, w, h);
        x += kPanelWidths[i];
    }
    Place(FSimple, 0, width(), h);
}

} // namespace rasto
