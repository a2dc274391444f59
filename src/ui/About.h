// TAboutFrm: the about box, "O programie...", opened centred on the screen. The program's name,
// version and build date, the maker's e-mail and web address as links (opened by the desktop: a new
// mail message, the web page), a banner that opens the web page too, and the credits running slowly
// upwards through a small white window: one pixel every 150 ms, back near the window's bottom edge
// when they have passed. Every closing puts the credits back to the same starting place.
#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;
class QTimer;

namespace rasto {

class TCss;

class TAboutFrm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutFrm(QWidget* parent = nullptr);

    // The addresses the links open.
    static QUrl WebPage();
    static QUrl MailTo();

    QFrame* Panel1 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Image3 = nullptr;
    QFrame* Gauge1 = nullptr;
    QFrame* Panel2 = nullptr;
    QLabel* Memo = nullptr;
    QLabel* Label3 = nullptr;
    TCss* Css2 = nullptr;
    QLabel* Label4 = nullptr;
    TCss* Css1 = nullptr;
    QLabel* Image2 = nullptr;
    QPushButton* Button1 = nullptr;
    QTimer* Timer1 = nullptr;

public slots:
    void FormShow();
    void FormClose();
    void Timer1Timer();
    void Button1Click();
    void Css1Click();
    void Css2Click();
    void Css1MouseEnter();
    void Css1MouseLeave();
    void Css2MouseEnter();
    void Css2MouseLeave();

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    static void SetLinkLook(TCss* link, bool pointed);
};

} // namespace rasto
