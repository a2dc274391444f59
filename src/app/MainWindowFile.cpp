// TForm1: New, Open, Save and Save as.
#include "MainWindow.h"

#include "ChildU.h"
#include "Dialogs.h"
#include "NewU.h"
#include "document/Files.h"
#include "document/NewImage.h"
#include "raster/Error.h"

#include <QFile>
#include <QFileInfo>

namespace rasto {

namespace {

const QStringList& OpenFilters() {
    static const QStringList filters = {
        QStringLiteral("All (*.gif;*.pcx;*.jpg;*.jpeg;*.bmp)"),
        QStringLiteral("GIF Image  (*.gif)"),
        QStringLiteral("PCX Files  (*.pcx)"),
        QStringLiteral("JPEG Image File (*.jpg)"),
        QStringLiteral("JPEG Image File (*.jpeg)"),
        QStringLiteral("Bitmaps (*.bmp)"),
    };
    return filters;
}

// The save dialog lists the open dialog's entries without "All".
QStringList SaveDialogFilters() {
    return OpenFilters().mid(1);
}

std::string LocalPath(const QString& name) {
    return QFile::encodeName(name).toStdString();
}

} // namespace

void TForm1::ToolButton1Click() {
    if (FRoutineRunning) return;
    ANewFrm->exec();
}

TChild* TForm1::NewPicture(int width, int height, int typeIndex, TColor background) {
    // The picture is made before its window, so a failure leaves no window behind.
    Bitmap picture = MakeNewPicture(width, height, typeIndex, background);
    TChild* child = ShowDocument(std::move(picture), QString());
    child->Modified = true;
    return child;
}

TChild* TForm1::ShowDocument(Bitmap&& picture, const QString& fileName) {
    TChild* child = MakeDocument();
    child->setWindowTitle(fileName.isEmpty() ? QStringLiteral("Nowy_%1").arg(DocumentCount())
                                             : fileName);
    child->Modified = false;
    child->SetPicture(std::move(picture));
    // One step of the layout rule centres the picture in its new window.
    child->resize(child->width() + 1, child->height());
    EnableDocumentCommands();
    return child;
}

TChild* TForm1::OpenDocument(const QString& fileName) {
    // Read first: a file that fails leaves the commands and the undo step as they were.
    return ShowDocument(OpenPicture(LocalPath(fileName)), fileName);
}

void TForm1::SaveAs(TChild* child, const QString& fileName) {
    child->Modified = false;
    try {
        SavePicture(child->Picture(), LocalPath(fileName));
    } catch (const std::exception&) {
        child->setWindowTitle(QStringLiteral("Nowy_%1").arg(DocumentCount()));
        child->Modified = true;
        throw Error(kSaveFailedText);
    }
    child->setWindowTitle(fileName);
}

bool TForm1::SaveDocument(TChild* child) {
    const QFileInfo existing(child->windowTitle());
    if (existing.exists() && existing.isFile()) {
        SaveAs(child, child->windowTitle());
        return true;
    }
    auto name = AppDialogs().SaveFileName(this, SaveDialogFilters(), 4, QStringLiteral("bmp"));
    if (!name) return false;
    SaveAs(child, *name);
    return true;
}

void TForm1::ToolButton3Click() {
    if (FRoutineRunning) return;
    Guarded([this] {
        auto name = AppDialogs().OpenFileName(this, OpenFilters());
        if (!name) return;
        OpenDocument(*name);
    });
}

void TForm1::ToolButton15Click() {
    TChild* child = ActiveChild();
    if (!child || FRoutineRunning) return;
    Guarded([&] { SaveDocument(child); });
}

void TForm1::Zapiszjako1Click() {
    TChild* child = ActiveChild();
    if (!child || FRoutineRunning) return;
    Guarded([&] {
        auto name = AppDialogs().SaveFileName(this, SaveDialogFilters(), 4, QStringLiteral("bmp"));
        if (name) SaveAs(child, *name);
    });
}

} // namespace rasto
