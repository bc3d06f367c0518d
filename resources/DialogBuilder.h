#pragma once

#include "resources/DialogTemplate.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QLabel>
#include <QRect>

class QDialog;
class QWidget;

// A label that reports a click on it (a label with the notify style).
class CClickableLabel : public QLabel
{
    Q_OBJECT

public:
    CClickableLabel(int id, QWidget* parent);
    int Id() const { return id; }

signals:
    void Clicked(int id);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int id;
};

// Dialog base units of one font, by the Windows rule: x = average width of "A".."Z" and
// "a".."z" (rounded), y = the font's line height.
struct SDialogUnits
{
    int baseX = 0;
    int baseY = 0;

    static SDialogUnits ForFont(const QFont& font);
    int ToPixelsX(int units) const; // units * baseX / 4, rounded
    int ToPixelsY(int units) const; // units * baseY / 8, rounded
    QRect ToPixels(int x, int y, int width, int height) const;
};

// The widgets of one dialog made from its table, found by control id.
class CDialogControls
{
public:
    QWidget* Control(int id) const { return controls.value(id, nullptr); }
    template <typename T> T* Get(int id) const { return qobject_cast<T*>(Control(id)); }
    const SDialogUnits& Units() const { return units; }

private:
    friend class CDialogBuilder;
    QHash<int, QWidget*> controls;
    SDialogUnits units;
};

// Turns a dialog table into Qt widgets with absolute geometry.
//   group box -> QGroupBox, label -> QLabel (CClickableLabel with StyleNotify),
//   picture -> QLabel, drop-down list -> QComboBox, edit -> QLineEdit,
//   check box -> QCheckBox, push buttons -> QPushButton (the default one is the default).
// Every widget's objectName is "control<id>" and its property "controlId" holds the id.
class CDialogBuilder
{
public:
    // Sets the dialog's caption, font, window flags and fixed size and creates its controls in
    // table order (which is also the tab order).
    static CDialogControls Build(const dialogs::SDialogTemplate& dialogTemplate, QDialog& dialog);

    // The font the dialogs of that kind use here.
    static QFont DialogFont(dialogs::EDialogFont font, int pointSize);

    // Sets the colour the control's text is painted in.
    static void SetTextColour(QWidget* control, const QColor& colour);
    // The same with the colour made legible on the control's window background (CLegibleColour).
    static void SetLegibleTextColour(QWidget* control, const QColor& wanted);
};
