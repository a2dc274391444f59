// The editor's locale for Qt's own texts is Polish whatever the environment: started with no
// language set, the open dialog writes dates and sizes in Polish, while the program's own status
// and zoom texts keep their forms. Its own main() clears the environment's language first and
// sets the locale as the editor's main() does, before the application object.
#include "ShellFixture.h"
#include "app/StartUp.h"
#include "app/Translation.h"

#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLocale>
#include <QTemporaryDir>

namespace rasto {
namespace {

TEST(PolishLocaleTest, QtsOwnLocaleIsPolish) {
    EXPECT_EQ(QLocale::system().language(), QLocale::Polish);
    EXPECT_EQ(QLocale().language(), QLocale::Polish);
}

// What the open dialog's file list shows for a file of 100 bytes changed on 15 January 2020.
TEST(PolishLocaleTest, OpenDialogWritesDatesAndSizesInPolish) {
    ModalWatchdog watchdog;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kot.bmp"));
    const QDateTime changed(QDate(2020, 1, 15), QTime(10, 20));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(100, 'x'));
        f.close();
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(changed, QFileDevice::FileModificationTime));
    }
    QString size, date;
    WhenShown<QFileDialog>([&](QFileDialog* d) {
        d->setDirectory(dir.path());
        auto* model = d->findChild<QFileSystemModel*>();
        if (model) {
            QModelIndex file;
            if (!QTest::qWaitFor([&] {
                    file = model->index(path);
                    return file.isValid() &&
                           !model->data(file.siblingAtColumn(1)).toString().isEmpty();
                }))
                ADD_FAILURE() << "the dialog listed no kot.bmp";
            size = model->data(file.siblingAtColumn(1)).toString();
            date = model->data(file.siblingAtColumn(3)).toString();
        }
        d->reject();
    });
    QWidget parent;
    EXPECT_FALSE(AppDialogs().OpenFileName(&parent, {QStringLiteral("Bitmaps (*.bmp)")}));
    const QLocale polish(QLocale::Polish, QLocale::Poland);
    EXPECT_EQ(date, polish.toString(changed, QLocale::ShortFormat));
    EXPECT_EQ(size, polish.formattedDataSize(100));
    EXPECT_FALSE(date.contains(QLatin1String("Jan")));
    EXPECT_FALSE(size.contains(QLatin1String("bytes")));
}

// The status bar and the zoom keep the forms they have everywhere: no group separator in 1234,
// a decimal comma in the zoom's text.
TEST_F(ShellTest, StatusAndZoomTextsKeepTheirForms) {
    TChild* d = New(1234, 1000);
    Form->Timer1Timer();
    EXPECT_EQ(Form->PanelText(5), QStringLiteral("Obraz: [X: 1234px, Y: 1000px]"));
    Button("ToolButton10")->click();
    QTest::mouseClick(d->Image, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    EXPECT_EQ(d->Edit1, QStringLiteral("1,5"));
    EXPECT_EQ(Form->PanelText(2), QStringLiteral("150%"));
    Form->SetPanelText(1, QString());
    QTest::mouseMove(d->Image, QPoint(15, 3));
    EXPECT_EQ(Form->PanelText(1), QStringLiteral("10 x 2"));
}

} // namespace
} // namespace rasto

int main(int argc, char** argv) {
    // A shell with no language set: Qt's own locale would be C, in English.
    for (const char* name : {"LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LC_NUMERIC", "LC_TIME"})
        qunsetenv(name);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    rasto::UsePolishLocale();
    QApplication app(argc, argv);
    rasto::SetUpProcess();
    rasto::InstallQtTranslation(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
