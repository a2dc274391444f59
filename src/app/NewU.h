// TANewFrm: the New image dialog. The user sets width and height (1 to 1000), the background
// colour and the picture type, and reads the memory estimate; OK hands the values to the owner.
//
// Made once and shown modally (exec) as often as wanted: it keeps its width, height, colour and
// type from one showing to the next, and its colour dialog starts at the colour last chosen in
// it (lime the first time).
//
// OnMakePicture(width, height, typeIndex, background) is called by "&OK" with both sizes brought
// into 1 .. 1000 and typeIndex indexing kPictureTypes. It returns true when the document was made;
// the dialog then closes with Accepted. On false the dialog stays open (the owner has reported
// why). It must not throw. Unassigned, OK only closes the dialog.
//
// "&Anuluj" and the close box close it with Rejected and call nothing. Escape does not close it.
// Controls are members named as the program names them, also as object names (SetWidth,
// ComboBox1, Panel1, Label6, Button1, ...), so tests find them with findChild.
#pragma once

#include "raster/Color.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace rasto {

class TSpinEdit;

class TANewFrm : public QDialog {
    Q_OBJECT
public:
    explicit TANewFrm(QWidget* parent = nullptr);
    ~TANewFrm() override;

    std::function<bool(int width, int height, int typeIndex, TColor background)> OnMakePicture;

    // The chosen values (sizes as the fields hold them now, brought into 1 .. 1000).
    int PictureWidth() const;
    int PictureHeight() const;
    int TypeIndex() const;
    TColor Background() const { return FBackground; }
    int Bits() const { return FBits; }

    QGroupBox* GroupBox1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    TSpinEdit* SetWidth = nullptr;
    TSpinEdit* SetHeight = nullptr;
    QLabel* Panel1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QLabel* Label6 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

public slots:
    void FormCreate();
    void SetWidthChange();
    void ComboBox1Change();
    void Panel1Click();
    void Button1Click();
    void Button2Click();

protected:
    void showEvent(QShowEvent* e) override;

private:
    TColor FBackground = clWhite;
    TColor FColorDialogColor = clLime;
    int FBits = 24;

    bool FieldsValid() const;
    void ShowEstimate();
    void ShowBackground();
};

} // namespace rasto
