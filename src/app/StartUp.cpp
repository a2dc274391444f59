#include "StartUp.h"

#include "MainWindow.h"
#include "SplashFrmU.h"
#include "raster/Bitmap.h"

#include <QApplication>
#include <QFileInfo>
#include <QImageReader>

namespace rasto {

void SetUpProcess() {
    QImageReader::setAllocationLimit(static_cast<int>(kMaxImageBytes >> 20));
}

void ShowSplash(TForm1& form, int passes) {
    auto* splash = new TSplashFrm(&form);
    splash->show();
    splash->raise();
    RunStartUpPause(passes);
    delete splash;
}

int OpenStartFiles(TForm1& form, const QStringList& files) {
    int opened = 0;
    // A document from a file is named by the file's full path, as the open dialog gives it.
    for (const QString& file : files) {
        const QString path = QFileInfo(file).absoluteFilePath();
        if (form.Guarded([&] { form.OpenDocument(path); })) ++opened;
    }
    return opened;
}

} // namespace rasto
