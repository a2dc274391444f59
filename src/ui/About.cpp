/*
 * Builds the about box in the constructor at fixed pixel places, then lets show and hide events
 * drive it. Showing centres the dialog and starts Timer1, whose ticks move the credits label
 * inside Panel2; hiding stops the timer and rewinds the label. Panel2 clips its child, so moving
 * the label is the whole animation. The links and the banner reach the click methods through
 * callbacks, and those hand a URL to the desktop.
 */
#include "About.h"

#include "Css.h"
#include "FormControls.h"
#include "Pictures.h"
#include "ProgramSettings.h"
#include "VexHint.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

namespace rasto {

namespace {

// Fifteen centred lines: what the program is, where newer versions are, thanks and greetings.
const char* const kCredits = "Rasto jest programem darmowym (freeware).\n"
                             "Można go kopiować i przekazywać dalej,\n"
                             "nie wolno go jednak sprzedawać.\n"
                             "\n"
                             "Nowsze wersje naszych programów, FAQ i gry\n"
                             "znajdziesz na naszej stronie WWW.\n"
                             "\n"
                             "Podziękowania dla beta-testerów:\n"
                             "Piksel, Kreska, Gumka, Bitmapa, Lupa\n"
                             "\n"
                             "Pozdrowienia dla:\n"
                             "Paleta, Pędzelek, Cyjan, Magenta, Sepia,\n"
                             "Rastrowy, Wektor, Kontrast, Gradient,\n"
                             "#grafika, #piksele, #rysujemy\n"
                             "i dla wszystkich, którzy dotrwali do końca.";

// Measured inside Panel2, which is 81 pixels high: at 78 the top 3 rows of the label already show.
constexpr int kMemoFirstTop = 78; // the place in the form
// Used after each full pass and at each closing, so only the first showing of a dialog object
// starts from 78.
constexpr int kMemoRestartTop = 76;

// The picture is rendered once, at the size of `place` and for the parent's pixel ratio at that
// moment; the parent owns the label.
QLabel* Picture(QWidget* parent, const char* name, const QString& resource, QRect place) {
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(place);
    l->setAlignment(Qt::AlignCenter);
    l->setPixmap(RenderPicture(resource, place.size(), parent->devicePixelRatioF()));
    return l;
}

} // namespace

// MakerWebHost() is also the visible text of Css1, so it has to be a bare host: the scheme and the
// closing slash are added here.
QUrl TAboutFrm::WebPage() {
    return QUrl(QStringLiteral("https://%1/").arg(MakerWebHost()));
}

QUrl TAboutFrm::MailTo() {
    return QUrl(QStringLiteral("mailto:") + MakerEmail());
}

// Every control is a child of the dialog or of one of its panels, so Qt deletes them with it. The
// timer is only prepared here; it starts when the dialog is shown.
TAboutFrm::TAboutFrm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("AboutFrm"));
    setWindowTitle(QStringLiteral("O programie..."));
    setFixedSize(412, 303);
    // Set before the labels are made, because their adjustSize calls measure the text in the font
    // inherited from here.
    setFont(DefaultHintFont());
    setModal(true);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 0, 413, 269);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(2);
    QPalette white = Panel1->palette();
    white.setColor(QPalette::Window, Qt::white);
    QPalette raised = white;
    raised.setColor(QPalette::Dark, QColor(128, 128, 128));
    Panel1->setPalette(raised);
    // A child widget does not paint its own Window colour by default; without this the white set
    // above would not appear.
    Panel1->setAutoFillBackground(true);

    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(24, 24, 32, 32);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setPixmap(AppIcon().pixmap(QSize(32, 32), devicePixelRatioF()));

    Label1 = new QLabel(QStringLiteral("Rasto 0.2 BETA"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label1->move(80, 40);
    Label1->adjustSize();

    Label5 = new QLabel(QStringLiteral("20010725"), Panel1);
    Label5->setObjectName(QStringLiteral("Label5"));
    QFont small;
    small.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                       QStringLiteral("DejaVu Sans")});
    // A size in pixels, not points, keeps the text in step with the pixel-placed layout at any
    // screen resolution.
    small.setPixelSize(9);
    Label5->setFont(small);
    Label5->move(204, 58);
    Label5->adjustSize();

    Image3 = Picture(Panel1, "Image3", QStringLiteral(":/pictures/about-banner.svg"),
                     QRect(120, 4, 200, 31));
    Image3->setCursor(Qt::PointingHandCursor);
    ClickLikeButton(Image3, [this] { Css1Click(); });

    // The sunken frame behind the credits and the window they are seen through.
    Gauge1 = new QFrame(Panel1);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->setGeometry(12, 72, 389, 85);
    Gauge1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Gauge1->setLineWidth(2);
    // On white, the bevel's light edges need a grey of their own to be seen.
    QPalette bevel = white;
    bevel.setColor(QPalette::Light, QColor(200, 200, 200));
    bevel.setColor(QPalette::Dark, QColor(96, 96, 96));
    Gauge1->setPalette(bevel);
    Panel2 = new QFrame(Panel1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    // Two pixels inside Gauge1 on each side (12 + 2 = 14, 389 - 4 = 385), which leaves its 2-pixel
    // bevel visible. Panel2 must be made after Gauge1, since later siblings are stacked on top.
    Panel2->setGeometry(14, 74, 385, 81);
    Panel2->setPalette(white);
    Panel2->setAutoFillBackground(true);
    Memo = new QLabel(QString::fromUtf8(kCredits), Panel2);
    Memo->setObjectName(QStringLiteral("Memo"));
    // The parent is Panel2, so only the part of these 227 rows that lies within its 81 is seen.
    Memo->setGeometry(-4, kMemoFirstTop, 389, 227);
    Memo->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Memo->setTextFormat(Qt::PlainText);
    Memo->setAttribute(Qt::WA_TransparentForMouseEvents);

    Label3 = new QLabel(QStringLiteral("E-mail:"), Panel1);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->move(28, 212);
    Label3->adjustSize();
    Css2 = new TCss(MakerEmail(), Panel1);
    Css2->setObjectName(QStringLiteral("Css2"));
    Css2->move(68, 212);
    Label4 = new QLabel(QStringLiteral("Strona:"), Panel1);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->move(28, 228);
    Label4->adjustSize();
    Css1 = new TCss(MakerWebHost(), Panel1);
    Css1->setObjectName(QStringLiteral("Css1"));
    Css1->move(68, 228);
    for (TCss* link : {Css1, Css2}) {
        link->setCursor(Qt::PointingHandCursor);
        // The look comes before adjustSize, so the link is measured in its final font.
        SetLinkLook(link, false);
        link->adjustSize();
    }
    Css1->OnMouseEnter = [this](TCss*) { Css1MouseEnter(); };
    Css1->OnMouseLeave = [this](TCss*) { Css1MouseLeave(); };
    Css1->OnClick = [this](TCss*) { Css1Click(); };
    Css2->OnMouseEnter = [this](TCss*) { Css2MouseEnter(); };
    Css2->OnMouseLeave = [this](TCss*) { Css2MouseLeave(); };
    Css2->OnClick = [this](TCss*) { Css2Click(); };

    Image2 = Picture(Panel1, "Image2", QStringLiteral(":/pictures/about-picture.svg"),
                     QRect(264, 180, 137, 79));

    Button1 = new QPushButton(QStringLiteral("&OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(148, 272, 141, 29);
    // Enter presses OK as well.
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &TAboutFrm::Button1Click);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // One pixel a tick: a pass from 76 down to -218 takes 294 ticks, about 44 seconds.
    Timer1->setInterval(150);
    connect(Timer1, &QTimer::timeout, this, &TAboutFrm::Timer1Timer);
}

// Pointed links are red without underline, others blue and underlined. Font and palette are
// changed as copies of the link's own, so their other settings stay.
void TAboutFrm::SetLinkLook(TCss* link, bool pointed) {
    QFont f = link->font();
    f.setUnderline(!pointed);
    link->setFont(f);
    QPalette pal = link->palette();
    pal.setColor(QPalette::WindowText, pointed ? QColor(255, 0, 0) : QColor(0, 0, 255));
    link->setPalette(pal);
}

void TAboutFrm::FormShow() {
    Timer1->start();
}

// Stops the timer first, then rewinds, so the next showing starts from a known place.
void TAboutFrm::FormClose() {
    Timer1->stop();
    Memo->move(Memo->x(), kMemoRestartTop);
}

void TAboutFrm::Timer1Timer() {
    Memo->move(Memo->x(), Memo->y() - 1);
    // Restarts slightly before the label has wholly left: at y = -217 the sum is 0 and it stays,
    // at -218 it is -1 and the label jumps back to 76.
    if (Memo->y() + Memo->height() - 10 < 0) Memo->move(Memo->x(), kMemoRestartTop);
}

// Closing hides the dialog, and hideEvent then does the clean-up.
void TAboutFrm::Button1Click() {
    close();
}

// Shared by the web link and the banner.
void TAboutFrm::Css1Click() {
    QDesktopServices::openUrl(WebPage());
}

void TAboutFrm::Css2Click() {
    QDesktopServices::openUrl(MailTo());
}

void TAboutFrm::Css1MouseEnter() {
    SetLinkLook(Css1, true);
}
void TAboutFrm::Css1MouseLeave() {
    SetLinkLook(Css1, false);
}
void TAboutFrm::Css2MouseEnter() {
    SetLinkLook(Css2, true);
}
void TAboutFrm::Css2MouseLeave() {
    SetLinkLook(Css2, false);
}

void TAboutFrm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Done at each showing, after the base handler, because the centring works from the frame of a
    // shown window.
    CentreOnScreen(this);
    FormShow();
}

void TAboutFrm::hideEvent(QHideEvent* e) {
    // Every way of closing (OK, Escape, the close box) ends here.
    FormClose();
    QDialog::hideEvent(e);
}

} // namespace rasto
