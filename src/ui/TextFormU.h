// TTextForm: the "Opcje tekstu..." dialog of the text tool. The user types one line of text and
// chooses font, size, styles, text and background colours, transparency and a drop shadow while
// a preview shows the result; "OK" sets Done and closes.
//
// Made once by the main window and shown modally as often as wanted; it keeps every setting
// from one showing to the next. PutText is the text tool's press: it shows the dialog and, when
// it ended with "OK", draws the preview onto a picture of any format.
//
// The text field holds at most 32,767 characters. A change of a control (other than the offset
// fields) rebuilds the preview on a worker thread, so a long line that shapes slowly never keeps
// the window from its keys: changes made meanwhile are gathered into one next build, and only a
// build of the settings as they stand is shown. "OK", the hidden "Test" button and the offset
// fields build at once, as they need the result.
//
// A preview that cannot be built (a text too long for a bitmap, an offset that is no integer)
// keeps the previous one. Started from the offset fields the failure only disables "OK";
// started from any other control it reaches the program's error report.
//
// Controls keep their given names as object names (Edit1, FontBox, Bold, FontSize, Panel1,
// Shadow, CheckBox1, GroupBox3, Edit2, Button2, Image1, Done, ...), so tests find them.
#pragma once

#include "QtTextRenderer.h"
#include "tools/TextTool.h"

#include <QComboBox>
#include <QDialog>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <thread>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace rasto {

class TSpinEdit;
class TTextForm;

// The font list: drawn by its form, also the closed box's current item.
class TFontBox : public QComboBox {
    Q_OBJECT
public:
    TFontBox(TTextForm* form, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    TTextForm* FForm;
};

// The preview's box: white, a silver diagonal cross-hatch, the preview picture centred on top,
// its bottom-left colour left out when it is transparent.
class TTextPreviewImage : public QWidget {
    Q_OBJECT
public:
    explicit TTextPreviewImage(QWidget* parent);

    const TextPreview& Picture() const { return FPicture; }
    void SetPicture(TextPreview picture);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    TextPreview FPicture;
};

class TTextForm : public QDialog {
    Q_OBJECT
public:
    // `appTitle` captions the error report.
    explicit TTextForm(const QString& appTitle, QWidget* parent = nullptr);
    ~TTextForm() override;

    // A build of the preview for a change is under way or waits for the one under way.
    bool PreviewPending() const { return FBuilder.joinable() || FRebuildWanted; }

    // The text tool's press at image point (x, y): Done cleared, the dialog shown modally, and
    // after "OK" the preview drawn onto `picture`. True when something was drawn.
    bool PutText(Bitmap& picture, int x, int y);

    // The settings as the controls hold them now.
    TextOptions Options() const;
    TColor TextColor() const { return FTextColor; }
    TColor BackgroundColor() const { return FBackground; }
    TColor ShadowColor() const { return FShadowColor; }

    // One item of the font list in `rect`: "Name - " in Arial 8, then the name in its own font.
    void FontBoxDrawItem(QPainter& painter, const QRect& rect, int index, bool selected) const;

    QGroupBox* GroupBox1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    TFontBox* FontBox = nullptr;
    QToolButton *Bold = nullptr, *Italic = nullptr, *Under = nullptr, *Strike = nullptr;
    TSpinEdit* FontSize = nullptr;
    QLabel *Panel1 = nullptr, *Panel2 = nullptr, *Panel3 = nullptr;
    QCheckBox* Shadow = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QLineEdit *Edit2 = nullptr, *Edit3 = nullptr;
    QPushButton* Button2 = nullptr;
    TTextPreviewImage* Image1 = nullptr;
    QCheckBox* Done = nullptr;
    QPushButton* Button1 = nullptr;

public slots:
    void FormCreate();
    void Button1Click();
    void Button2Click();
    void Panel1Click();
    void Panel2Click();
    void Panel3Click();
    void Edit1Change();
    void FontBoxChange();
    void BoldClick();
    void ItalicClick();
    void UnderClick();
    void StrikeClick();
    void FontSizeChange();
    void CheckBox1Click();
    void ShadowClick();
    void Edit2Change();
    void Edit3Change();

protected:
    void showEvent(QShowEvent* e) override;

private:
    QString FAppTitle;
    TColor FTextColor = clBlack;
    TColor FBackground = clWhite;
    TColor FShadowColor = clGray;
    TColor FColorDialogColor = clBlack;

    // Settings as they changed: each change counts one up, so a build knows whether it is of
    // the settings as they stand.
    std::uint64_t FSettings = 0;
    std::thread FBuilder;        // the build under way for a change
    bool FRebuildWanted = false; // a change came while it ran

    // The preview built at once; on failure the old preview stays and `error` says why.
    bool BuildPreview(std::string& error);
    // A change of the settings: the preview is rebuilt on the worker thread.
    void PreviewChange();
    void StartPreviewBuild();
    void PreviewBuilt(std::optional<TextPreview> preview, const std::string& error,
                      std::uint64_t settings);
    void OffsetChange(QLineEdit* field);
    bool ChooseColor(TColor& color);
    void ShowSwatches();
    void ReportError(const std::string& text);
};

} // namespace rasto
