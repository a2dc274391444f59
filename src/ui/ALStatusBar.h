// TALStatusBar: the main window's status bar: six panels side by side, or one text across the
// whole bar (single-text mode, for the long part of a hint).
//
// Panels, left to right: widths 300, 80, 40, 150, 50 and 50 pixels, aligned left, centre, centre,
// left, left, left; the last one reaches to the right edge of the bar whatever its width. Texts
// are kept while single-text mode hides the panels and show again when it ends.
//
// SetPanelText and SetSimpleText assign only a text that differs from the one shown, so an
// unchanged bar is not repainted; they return whether the text changed. An index outside 0 .. 5
// is ignored (PanelText gives an empty text for it).
//
// Other widgets may be added with addWidget as on any status bar. The bar shows no temporary
// messages of its own: a showMessage (a menu item's status tip, say) is cleared at once, so the
// panels and single-text mode are the only things it shows.
#pragma once

#include <QStatusBar>
#include <QString>
#include <array>

class QLabel;

namespace rasto {

class TALStatusBar : public QStatusBar {
    Q_OBJECT
public:
    static constexpr int kPanelCount = 6;
    static constexpr std::array<int, kPanelCount> kPanelWidths = {300, 80, 40, 150, 50, 50};

    explicit TALStatusBar(QWidget* parent = nullptr);

    QString PanelText(int index) const;
    bool SetPanelText(int index, const QString& text);

    bool SimplePanel() const { return FSimplePanel; }
    void SetSimplePanel(bool simple);
    QString SimpleText() const;
    bool SetSimpleText(const QString& text);

    // The panel's label, for its geometry and look; its text is set through SetPanelText.
    QLabel* Panel(int index) const;
    QLabel* SimpleLabel() const { return FSimple; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    std::array<QLabel*, kPanelCount> FPanels{};
    QLabel* FSimple = nullptr;
    bool FSimplePanel = false;

    void LayOut();
};

} // namespace rasto
