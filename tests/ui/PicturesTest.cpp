// The pictures of the commands: every button and menu item has one, twins share theirs, no two
// commands look alike, each is drawn afresh (not enlarged) for a screen scaled 2x, and every
// picture of the resources draws.
#include "ui/Pictures.h"
#include "app/Commands.h"
#include "app/MainWindow.h"
#include "effects/EffectCommands.h"

#include <QAction>
#include <QApplication>
#include <QDirIterator>
#include <QMenu>
#include <QSvgRenderer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <map>

namespace rasto {
namespace {

// The ratio multiplies the pixels, not the logical size: 16 x 16 at 2.0 gives an image of 32 x 32.
// One fixed pixel format lets images from different icons be compared directly and their bytes
// serve as a key.
QImage At(const QIcon& icon, qreal ratio, QIcon::Mode mode = QIcon::Normal) {
    return icon.pixmap(QSize(16, 16), ratio, mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

class PicturesTest : public ::testing::Test {
protected:
    // The search takes in nested children too, and the name test drops buttons a toolbar makes for
    // itself, such as Qt's extension button.
    std::vector<QToolButton*> Buttons() const {
        std::vector<QToolButton*> out;
        for (const char* bar : {"ToolBar1", "ToolBar2", "ToolBar3"})
            for (QToolButton* b :
                 Form.findChild<QToolBar*>(QLatin1String(bar))->findChildren<QToolButton*>())
                if (b->objectName().startsWith(QLatin1String("ToolButton"))) out.push_back(b);
        return out;
    }
    TForm1 Form;
};

TEST_F(PicturesTest, EveryButtonHasItsOwnPicture) {
    // The commands' actions change as they are enabled and disabled; the pictures stay.
    Form.EnableDocumentCommands();
    Form.ResetToNoDocument();
    const std::vector<QToolButton*> buttons = Buttons();
    // Without a lower bound the loop below would pass on a form with few or no buttons.
    ASSERT_GE(buttons.size(), 40u);
    std::map<QByteArray, QString> seen;
    for (QToolButton* b : buttons) {
        const QString name = b->objectName();
        ASSERT_FALSE(b->icon().isNull()) << name.toStdString();
        const QImage img = At(b->icon(), 1.0);
        EXPECT_EQ(img.size(), QSize(16, 16)) << name.toStdString();
        // Our picture, not one made up from letters: the one the resources hold for the command.
        const Command* command = FindCommand(name.toStdString());
        ASSERT_NE(command, nullptr) << name.toStdString();
        EXPECT_EQ(img, At(CommandIcon(QLatin1String(command->Picture)), 1.0)) << name.toStdString();
        // At 16 x 16 a row is 16 * 4 = 64 bytes with no padding, so the key is 1024 bytes of
        // pixels and equal pictures give equal keys. The array copies them, so the key outlives
        // img.
        const QByteArray key(reinterpret_cast<const char*>(img.constBits()), img.sizeInBytes());
        // When the key is already there, emplace keeps the old entry, so the message names the
        // first button with that picture.
        const auto [it, fresh] = seen.emplace(key, name);
        EXPECT_TRUE(fresh) << name.toStdString() << " looks like " << it->second.toStdString();
    }
}

TEST_F(PicturesTest, MenuItemsShowTheirButtonsPicture) {
    std::vector<std::pair<const char*, const char*>> twins = {
        {"ToolButton1", "Nowy1"},        {"ToolButton3", "Otwrz1"},
        {"ToolButton15", "Zapisz1"},     {"ToolButton17", "Drukuj1"},
        {"ToolButton20", "Cofnij1"},     {"ToolButton23", "Powtrz1"},
        {"ToolButton19", "Kopiuj1"},     {"ToolButton21", "Wklej1"},
        {"ToolButton47", "Wytnij1"},     {"ToolButton49", "Tematypomocy1"},
        {"ToolButton50", "OProgramie1"}, {"ToolButton4", "Nic1"},
        {"ToolButton6", "Owek1"},        {"ToolButton45", "KulkaDowolnekolory1"},
    };
    // The effects' pairs come from their own table, so a new row there is checked without a change
    // here.
    for (const EffectCommand& row : kEffectCommands) twins.emplace_back(row.Button, row.MenuItem);
    for (const auto& [button, item] : twins) {
        auto* b = Form.findChild<QToolButton*>(QLatin1String(button));
        auto* a = Form.findChild<QAction*>(QLatin1String(item));
        ASSERT_NE(b, nullptr) << button;
        ASSERT_NE(a, nullptr) << item;
        // Two null icons would both give a null image and pass as equal, so this has to come
        // before the comparison.
        ASSERT_FALSE(a->icon().isNull()) << item;
        EXPECT_EQ(At(a->icon(), 1.0), At(b->icon(), 1.0)) << button << " / " << item;
    }
}

TEST_F(PicturesTest, PicturesAreDrawnAfreshForAScreenScaledTwice) {
    for (QToolButton* b : Buttons()) {
        const std::string name = b->objectName().toStdString();
        const QImage one = At(b->icon(), 1.0);
        const QImage two = At(b->icon(), 2.0);
        // An image of another size would pass the next check by its size alone.
        ASSERT_EQ(two.size(), QSize(32, 32)) << name;
        // Enlarged, every 2 x 2 block would repeat one pixel of the small picture.
        EXPECT_NE(two, one.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::FastTransformation)) << name;
        // A disabled button still shows a picture (greyed).
        const QImage off = At(b->icon(), 1.0, QIcon::Disabled);
        // One pixel that is not fully transparent is enough, and both loops stop at it.
        bool drawn = false;
        for (int y = 0; y < 16 && !drawn; ++y)
            for (int x = 0; x < 16 && !drawn; ++x) drawn = qAlpha(off.pixel(x, y)) > 0;
        EXPECT_TRUE(drawn) << name;
    }
}

TEST(PictureResourcesTest, EveryPictureDrawsSomething) {
    // No main window is created in this test, so the pictures are made ready by hand before the
    // resources are walked.
    EnsurePictures();
    int count = 0;
    QDirIterator it(QStringLiteral(":/"), {QStringLiteral("*.svg")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QSvgRenderer svg(path);
        ASSERT_TRUE(svg.isValid()) << path.toStdString();
        const QPixmap pm = RenderPicture(path, svg.defaultSize());
        const QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32);
        int opaque = 0; // pixels drawn
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) opaque += qAlpha(img.pixel(x, y)) > 0;
        // Faintly drawn pixels count as well. The division is whole: for 16 x 16 it gives 256 / 10
        // = 25, so at least 26 pixels must be drawn.
        EXPECT_GT(opaque, img.width() * img.height() / 10) << path.toStdString();
        ++count;
    }
    // A walk that found no file would otherwise pass without checking anything.
    EXPECT_GT(count, 0);
    // An unknown path or command has to give a null result, which the null checks on the icons
    // above rely on to notice a missing picture.
    EXPECT_TRUE(RenderPicture(QStringLiteral(":/pictures/none.svg"), QSize(10, 10)).isNull());
    EXPECT_TRUE(CommandIcon(QStringLiteral("NoSuchCommand1")).isNull());
}

} // namespace
} // namespace rasto
