/*
 * Builds the main window's decorations as children of the form and finds them again by object
 * name, so no pointer to them is kept here and Qt destroys them with the form.
 */
#include "Appearance.h"

#include "MainWindow.h"
#include "ui/About.h"
#include "ui/Pictures.h"
#include "ui/VexHint.h"

#include <QApplication>
#include <QLabel>
#include <QToolBar>

namespace rasto {

// Toolbars and the label are looked up by name and skipped when absent, so they must exist before
// this runs. Each call makes another hint and about box.
void DressMainWindow(TForm1& form) {
    auto* hint = new TMHint(&form);
    hint->setObjectName(QStringLiteral("MHint1"));
    hint->MaxHintWidth = 600;
    hint->SetFont(DefaultHintFont());

    auto* about = new TAboutFrm(&form);
    about->setObjectName(QStringLiteral("AboutFrm"));

    // TChild copies the form's icon in its constructor, so this belongs before the first document
    // opens. An application icon already set is kept.
    const QIcon icon = AppIcon();
    form.setWindowIcon(icon);
    if (QApplication::windowIcon().isNull()) QApplication::setWindowIcon(icon);

    // Both bars lie on one background picture; their buttons stay flat on it.
    for (const char* name : {"ToolBar1", "ToolBar2"})
        if (auto* bar = form.findChild<QToolBar*>(QLatin1String(name)))
            bar->setStyleSheet(QStringLiteral(
                "QToolBar { border: 0px; background-image: url(:/pictures/tool-area.svg); }"));

    // Rendered for the label's size and the screen's pixel ratio at this moment, so the label
    // needs its size by now.
    if (auto* decoration = form.findChild<QLabel*>(QStringLiteral("Image1")))
        decoration->setPixmap(RenderPicture(QStringLiteral(":/pictures/panel-decoration.svg"),
                                            decoration->size(), form.devicePixelRatioF()));
}

// The name must match the one DressMainWindow sets; grandchildren are not searched.
TMHint* MainHint(const TForm1& form) {
    return form.findChild<TMHint*>(QStringLiteral("MHint1"), Qt::FindDirectChildrenOnly);
}

TAboutFrm* AboutBox(const TForm1& form) {
    return form.findChild<TAboutFrm*>(QStringLiteral("AboutFrm"), Qt::FindDirectChildrenOnly);
}

} // namespace rasto
