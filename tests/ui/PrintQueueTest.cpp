// The print dialog and the print against a real print system: the process starts a private
// cupsd of its own (its own folder, socket and queues, no other client sees it) before Qt first
// asks for printers, and adds and removes queues with lpadmin while the dialog lives. A queue
// prints to /dev/null; the spooled job (kept by the server) shows what was sent. Without cupsd or
// lpadmin every case is skipped.
#include "app/StartUp.h"
#include "ui/printFormU.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

using namespace rasto;

namespace {

QString Program(const char* name) {
    // cupsd and lpadmin live in sbin, which an ordinary user's PATH often leaves out.
    const QString found = QStandardPaths::findExecutable(QLatin1String(name));
    if (!found.isEmpty()) return found;
    return QStandardPaths::findExecutable(QLatin1String(name),
                                          {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
}

// A cupsd in a fresh folder, listening only on a socket there, stopped with this object; it also
// ends with this process, however the process ends.
class PrivateCups {
public:
    // Empty on success, else why the server could not be had.
    std::string Start() {
        const QString cupsd = Program("cupsd");
        if (cupsd.isEmpty()) return "cupsd was not found (install the cups-daemon package)";
        if (Program("lpadmin").isEmpty() || Program("lpstat").isEmpty())
            return "lpadmin or lpstat was not found (install the cups-client package)";
        FFolder = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                  QStringLiteral("/rasto-cups-XXXXXX"));
        if (!FFolder->isValid()) return "no folder for cupsd";
        const QDir d(FFolder->path());
        for (const char* sub : {"spool", "tmp", "cache", "state", "ppd", "home"})
            d.mkpath(QLatin1String(sub));
        Write(d.filePath(QStringLiteral("cupsd.conf")),
              QStringLiteral("Listen %1\n"
                             "LogLevel warn\n"
                             "Browsing No\n"
                             "WebInterface No\n"
                             "DefaultAuthType None\n"
                             "PreserveJobFiles Yes\n"
                             "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                             "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n"
                             "</Policy>\n")
                  .arg(Socket()));
        Write(d.filePath(QStringLiteral("cups-files.conf")),
              QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nTempDir %1/tmp\n"
                             "CacheDir %1/cache\nStateDir %1/state\nDataDir /usr/share/cups\n"
                             "ServerBin /usr/lib/cups\nAccessLog %1/access_log\n"
                             "ErrorLog %1/error_log\nPageLog %1/page_log\n"
                             "Printcap %1/printcap\n")
                  .arg(d.path()));
        const std::string program = cupsd.toStdString();
        const std::string conf = d.filePath(QStringLiteral("cupsd.conf")).toStdString();
        const std::string files = d.filePath(QStringLiteral("cups-files.conf")).toStdString();
        const pid_t parent = getpid();
        FServer = fork();
        if (FServer == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) _exit(1);
            std::freopen("/dev/null", "w", stderr);
            execl(program.c_str(), "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        if (FServer < 0) return "cupsd could not be started";
        // Every client of this process (Qt, lpadmin, lpstat) talks to this server only, with
        // no user's or system's default printer.
        setenv("CUPS_SERVER", Socket().toLocal8Bit().constData(), 1);
        setenv("HOME", d.filePath(QStringLiteral("home")).toLocal8Bit().constData(), 1);
        unsetenv("PRINTER");
        unsetenv("LPDEST");
        for (int i = 0; i < 200 && !Listening(); ++i) usleep(50 * 1000);
        if (!Listening()) return "cupsd did not open its socket";
        return {};
    }

    ~PrivateCups() {
        if (FServer <= 0) return;
        kill(FServer, SIGTERM);
        waitpid(FServer, nullptr, 0);
    }

    QString Socket() const { return FFolder->filePath(QStringLiteral("cups.sock")); }
    QString Spool() const { return FFolder->filePath(QStringLiteral("spool")); }

private:
    static void Write(const QString& path, const QString& text) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write(text.toUtf8());
    }

    bool Listening() const {
        const QByteArray path = Socket().toLocal8Bit();
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (static_cast<std::size_t>(path.size()) >= sizeof address.sun_path) return false;
        std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0) return false;
        const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        return ok;
    }

    std::unique_ptr<QTemporaryDir> FFolder;
    pid_t FServer = -1;
};

PrivateCups* gCups = nullptr;
std::string gSkipReason;

// Runs a CUPS tool against the private server; its standard output. A tool that fails fails the
// test unless `mayFail`.
QString RunTool(const char* tool, const QStringList& arguments, bool mayFail = false) {
    QProcess p;
    p.start(Program(tool), arguments);
    EXPECT_TRUE(p.waitForFinished(20000)) << tool;
    if (!mayFail) {
        EXPECT_EQ(p.exitCode(), 0) << tool << ": " << p.readAllStandardError().toStdString();
    }
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

Bitmap Picture() {
    Bitmap b(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) b.SetPixel(x, y, RGB(x * 6, y * 8, 128));
    return b;
}

class PrintQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gSkipReason.empty()) GTEST_SKIP() << gSkipReason;
        // Every case starts with a print system that has no printer at all.
        const QString queues = RunTool("lpstat", {QStringLiteral("-e")}, true);
        for (const QString& line : queues.split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty()) RemoveQueue(line.trimmed());
        Form = std::make_unique<TPrintForm>();
    }

    static void AddQueue(const QString& name, bool makeDefault) {
        RunTool("lpadmin",
                {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                 QStringLiteral("file:///dev/null"), QStringLiteral("-m"), QStringLiteral("raw")});
        if (makeDefault) RunTool("lpadmin", {QStringLiteral("-d"), name});
    }
    static void RemoveQueue(const QString& name) {
        RunTool("lpadmin", {QStringLiteral("-x"), name});
    }

    // The jobs the queue took, finished or not.
    static int Jobs(const QString& queue) {
        const QString listed = RunTool(
            "lpstat", {QStringLiteral("-W"), QStringLiteral("all"), QStringLiteral("-o"), queue});
        return static_cast<int>(listed.count(QLatin1Char('\n')));
    }

    // The documents the server has taken so far, each a file of its spool.
    static QStringList Spooled() {
        return QDir(gCups->Spool()).entryList({QStringLiteral("d*")}, QDir::Files);
    }

    // The dialog shown and closed again, as the print command shows it.
    void ShowDialog() {
        Form->show();
        Form->reject();
    }

    void Print(const QString& title) {
        PrintPicture(Form->Printer(), Picture(), title, true, 1, true);
    }

    std::unique_ptr<TPrintForm> Form;
};

TEST_F(PrintQueueTest, APrinterAddedWhileTheProgramRunsIsListedAndPrintedOn) {
    ShowDialog();
    EXPECT_EQ(Form->ComboBox1->count(), 0);
    AddQueue(QStringLiteral("Added"), true);
    ShowDialog();
    ASSERT_EQ(Form->ComboBox1->count(), 1);
    EXPECT_EQ(Form->ComboBox1->currentText(), QStringLiteral("Added"));
    const QStringList before = Spooled();
    EXPECT_NO_THROW(Print(QStringLiteral("Nowy_1")));
    EXPECT_EQ(Jobs(QStringLiteral("Added")), 1);
    // What the server took is the page.
    QStringList spooled = Spooled();
    for (const QString& old : before) spooled.removeOne(old);
    ASSERT_EQ(spooled.size(), 1);
    QFile document(QDir(gCups->Spool()).filePath(spooled.first()));
    ASSERT_TRUE(document.open(QIODevice::ReadOnly));
    EXPECT_TRUE(document.read(5) == "%PDF-");
}

TEST_F(PrintQueueTest, PrintingAsksForTheDefaultEvenWithoutTheDialogShownAgain) {
    ShowDialog();
    AddQueue(QStringLiteral("Later"), true);
    EXPECT_NO_THROW(Print(QStringLiteral("Nowy_2")));
    EXPECT_EQ(Jobs(QStringLiteral("Later")), 1);
}

TEST_F(PrintQueueTest, APrinterRemovedGivesWayToTheNewDefault) {
    AddQueue(QStringLiteral("Old"), true);
    ShowDialog();
    EXPECT_NO_THROW(Print(QStringLiteral("Nowy_1")));
    RemoveQueue(QStringLiteral("Old"));
    AddQueue(QStringLiteral("New"), true);
    ShowDialog();
    EXPECT_EQ(Form->ComboBox1->currentText(), QStringLiteral("New"));
    EXPECT_NO_THROW(Print(QStringLiteral("Nowy_1")));
    EXPECT_EQ(Jobs(QStringLiteral("New")), 1);
}

TEST_F(PrintQueueTest, ThePrinterChosenInTheSetupStaysWhileItIsInstalled) {
    AddQueue(QStringLiteral("First"), true);
    AddQueue(QStringLiteral("Chosen"), false);
    ShowDialog();
    Form->Printer().setPrinterName(QStringLiteral("Chosen")); // as the setup dialog leaves it
    ShowDialog();
    Print(QStringLiteral("Nowy_1"));
    EXPECT_EQ(Jobs(QStringLiteral("Chosen")), 1);
    EXPECT_EQ(Jobs(QStringLiteral("First")), 0);
}

TEST_F(PrintQueueTest, WithEveryPrinterRemovedNothingIsPrinted) {
    AddQueue(QStringLiteral("Gone"), true);
    ShowDialog();
    RemoveQueue(QStringLiteral("Gone"));
    ShowDialog();
    EXPECT_EQ(Form->ComboBox1->count(), 0);
    const QStringList before = Spooled();
    try {
        Print(QStringLiteral("Nowy_1"));
        ADD_FAILURE() << "printed with no printer";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), kNoPrinterText);
    }
    EXPECT_EQ(Spooled(), before);
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    PrivateCups cups;
    gSkipReason = cups.Start();
    gCups = &cups;
    if (!gSkipReason.empty())
        std::fprintf(stderr, "skipping the print queue tests: %s\n", gSkipReason.c_str());
    QApplication app(argc, argv);
    SetUpProcess();
    return RUN_ALL_TESTS();
}
