// main() of the GUI test binaries: one QApplication for the process, offscreen unless a
// platform was chosen (so the same binaries run under Xvfb too), set up as the editor's.
#include "app/StartUp.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    rasto::SetUpProcess();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
