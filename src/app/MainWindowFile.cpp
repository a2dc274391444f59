// TForm1: New, Open, Save and Save as.
#include "MainWindow.h"

#include "ChildU.h"
#include "NewU.h"
#include "document/Files.h"
#include "document/NewImage.h"
#include "raster/Error.h"
#include "ui/Dialogs.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <QTimer>
#include <QUrl>

namespace rasto {

namespace {

// Converts the core's UTF-8 strings one by one, keeping their order, so the dialog shows the
// filters in the order of the core's table.
QStringList Texts(const std::vector<std::string>& texts) {
    QStringList out;
    for (const std::string& t : texts) out << QString::fromStdString(t);
    return out;
}

// The file dialogs list the file kinds of the core's table.
const QStringList& OpenDialogFilters() {
    // Converted on the first call and kept until the program ends, so the returned reference stays
    // valid for the callers.
    static const QStringList filters = Texts(OpenFilters());
    return filters;
}
const QStringList& SaveDialogFilters() {
    static const QStringList filters = Texts(SaveFilters());
    return filters;
}
QString SaveDialogSuffix() {
    return QString::fromStdString(DefaultSaveSuffix());
}

// QFile::encodeName gives the bytes the file system expects, so that Polish letters in a path
// reach the core's file functions correctly.
std::string LocalPath(const QString& name) {
    return QFile::encodeName(name).toStdString();
}

} // namespace

DisplayFacts ScreenDisplayFacts() {
    DisplayFacts facts;
    if (QScreen* screen = QGuiApplication::primaryScreen()) facts.ColorDepth = screen->depth();
    return facts;
}

void TForm1::ToolButton1Click() {
    ANewFrm->exec();
    ReturnFocus(this);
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
    // An empty name means a picture without a file, titled by number. For an opened file the title
    // is the path itself, and SaveDocument later reads it back from there.
    child->setWindowTitle(fileName.isEmpty() ? QStringLiteral("Nowy_%1").arg(DocumentCount())
                                             : fileName);
    // Cleared here for opened files; NewPicture sets it again afterwards, since a new picture
    // exists nowhere on disk.
    child->Modified = false;
    child->SetPicture(std::move(picture));
    // One step of the layout rule centres the picture in its new window.
    child->resize(child->width() + 1, child->height());
    EnableDocumentCommands();
    return child;
}

TChild* TForm1::OpenDocument(const QString& fileName) {
    // Read first: a file that fails leaves the commands and the undo step as they were.
    return ShowDocument(OpenPicture(LocalPath(fileName), FDisplay), fileName);
}

namespace {

// The one report of several files that did not open: how many of how many, and the first names.
QString FailedFilesText(const QStringList& failed, qsizetype tried) {
    constexpr qsizetype kNamesShown = 10;
    QString text =
        QStringLiteral("Nie można otworzyć %1 z %2 plików:").arg(failed.size()).arg(tried);
    const qsizetype shown = std::min(failed.size(), kNamesShown);
    for (qsizetype i = 0; i < shown; ++i)
        text += QStringLiteral("\n„%1”").arg(failed[i]) +
                (i + 1 < shown ? QStringLiteral(",") : QString());
    if (failed.size() > shown)
        text += QStringLiteral("\ni jeszcze %1.").arg(failed.size() - shown);
    else
        text += QLatin1Char('.');
    return text;
}

} // namespace

int TForm1::OpenFiles(const QStringList& files) {
    int opened = 0;
    QStringList failed;
    QString firstError;
    // A document from a file is named by the file's full path, as the open dialog gives it.
    for (const QString& file : files) {
        const QString path = QFileInfo(file).absoluteFilePath();
        try {
            OpenDocument(path);
            // Each window is laid out and drawn before the next one comes: opened in one go, the
            // ones before had kept the front one's caption from the screen.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            ++opened;
        } catch (const std::exception& e) {
            if (failed.isEmpty()) firstError = ErrorText(e);
            failed << path;
        }
    }
    // Every file is tried first; then one report, which names the files when there are several.
    if (failed.size() == 1) ReportError(firstError);
    if (failed.size() > 1) ReportError(FailedFilesText(failed, files.size()));
    return opened;
}

namespace {

// The files of a drop: every address a local file, or none.
QStringList DroppedFiles(const QMimeData* data) {
    QStringList files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) return {};
        files << url.toLocalFile();
    }
    return files;
}

} // namespace

void TForm1::dragEnterEvent(QDragEnterEvent* e) {
    if (!FRoutineRunning && !DroppedFiles(e->mimeData()).isEmpty())
        e->acceptProposedAction();
    else
        e->ignore();
}

void TForm1::dropEvent(QDropEvent* e) {
    const QStringList files = FRoutineRunning ? QStringList() : DroppedFiles(e->mimeData());
    if (files.isEmpty()) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    // Once the drop is over: the program that gave the files waits for its answer meanwhile, and
    // an error report would keep it waiting.
    QTimer::singleShot(0, this, [this, files] { OpenFiles(files); });
}

void TForm1::SaveAs(TChild* child, const QString& fileName) {
    child->Modified = false;
    try {
        SavePicture(child->Picture(), LocalPath(fileName));
    } catch (const std::exception&) {
        // After a failed write the document gets a numbered title and counts as modified again.
        // The caller receives one fixed message in place of the original error.
        child->setWindowTitle(QStringLiteral("Nowy_%1").arg(DocumentCount()));
        child->Modified = true;
        throw Error(kSaveFailedText);
    }
    child->setWindowTitle(fileName);
}

// Writes straight to the file named by the title if there is one, otherwise asks for a name. False
// means only that the dialog was cancelled; a failed write leaves as an exception, so callers need
// Guarded or a handler of their own.
bool TForm1::SaveDocument(TChild* child) {
    const QFileInfo existing(child->windowTitle());
    if (existing.exists() && existing.isFile()) {
        SaveAs(child, child->windowTitle());
        return true;
    }
    auto name = AppDialogs().SaveFileName(this, SaveDialogFilters(), DefaultSaveFilter(),
                                          SaveDialogSuffix());
    if (!name) return false;
    SaveAs(child, *name);
    return true;
}

void TForm1::ToolButton3Click() {
    Guarded([this] {
        auto name = AppDialogs().OpenFileName(this, OpenDialogFilters());
        if (!name) return;
        OpenDocument(*name);
    });
}

void TForm1::ToolButton15Click(TChild& child) {
    Guarded([&] { SaveDocument(&child); });
}

void TForm1::Zapiszjako1Click(TChild& child) {
    Guarded([&] {
        auto name = AppDialogs().SaveFileName(this, SaveDialogFilters(), DefaultSaveFilter(),
                                              SaveDialogSuffix());
        if (name) SaveAs(&child, *name);
    });
}

} // namespace rasto
