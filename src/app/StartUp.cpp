#include "StartUp.h"

#include "MainWindow.h"
#include "SplashFrmU.h"

#include <QApplication>

namespace rasto {

void ShowSplash(TForm1& form, int passes) {
    auto* splash = new TSplashFrm(&form);
    splash->show();
    splash->raise();
    RunStartUpPause(passes);
    delete splash;
}

int OpenStartFiles(TForm1& form, const QStringList& files) {
    int opened = 0;
    for (const QString& file : files)
        if (form.Guarded([&] { form.OpenDocument(file); })) ++opened;
    return opened;
}

} // namespace rasto
