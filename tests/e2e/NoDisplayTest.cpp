// The editor started where it has no display to show a window on: one line that says what is
// missing and names rasto-cli, exit status 1, before Qt would abort with a core dump.
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <ostream>

namespace {

struct NoDisplayCase {
    const char* Name;
    const char* Display;  // nullptr: DISPLAY unset
    const char* Platform; // nullptr: QT_QPA_PLATFORM unset
    const char* Missing;  // what the line says is missing
};

// No X server listens at display 4711 unless its socket is there; the case checks that first.
const NoDisplayCase kCases[] = {
    {"NoVariableSet", nullptr, nullptr, "no X or Wayland display"},
    {"XcbNamedWithoutDisplay", nullptr, "xcb", "no X display"},
    {"DisplayWithoutServer", ":4711", nullptr, "the X display :4711 does not answer"},
};

void PrintTo(const NoDisplayCase& c, std::ostream* os) {
    *os << c.Name;
}

class NoDisplayTest : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplayTest, SaysWhatIsMissingInOneLineAndExitsWithStatusOne) {
    const NoDisplayCase& c = GetParam();
    if (c.Display && QFile::exists(QStringLiteral("/tmp/.X11-unix/X4711")))
        GTEST_SKIP() << "an X server listens at :4711";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    if (c.Display) env.insert(QStringLiteral("DISPLAY"), QLatin1String(c.Display));
    if (c.Platform) env.insert(QStringLiteral("QT_QPA_PLATFORM"), QLatin1String(c.Platform));
    QProcess editor;
    editor.setProcessEnvironment(env);
    editor.start(QStringLiteral(RASTO_BINARY), {});
    ASSERT_TRUE(editor.waitForFinished(20000));
    EXPECT_EQ(editor.exitStatus(), QProcess::NormalExit) << "it crashed";
    EXPECT_EQ(editor.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(editor.readAllStandardError());
    EXPECT_EQ(err.count(QLatin1Char('\n')), 1) << err.toStdString();
    EXPECT_TRUE(err.endsWith(QLatin1Char('\n')));
    EXPECT_TRUE(err.contains(QLatin1String(c.Missing))) << err.toStdString();
    EXPECT_TRUE(err.contains(QLatin1String("rasto-cli"))) << err.toStdString();
    EXPECT_TRUE(editor.readAllStandardOutput().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Start, NoDisplayTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
