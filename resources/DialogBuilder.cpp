/*
 * Builds a dialog's widgets from a table whose positions and sizes are in dialog units. Build sets
 * the font first, measures it to get the pixel size of a unit, then makes, places and registers
 * one widget for each table row. The dialog is the parent of the widgets and deletes them, so the
 * pointers in the returned CDialogControls last no longer than it does. The colour functions work
 * on a control afterwards, through its palette.
 */
#include "resources/DialogBuilder.h"

#include "resources/LegibleColour.h"
#include "resources/StringTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <algorithm>

using dialogs::EControlKind;
using dialogs::SControlTemplate;
using dialogs::SDialogTemplate;

CClickableLabel::CClickableLabel(int id, QWidget* parent) : QLabel(parent), id(id) {}

void CClickableLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // A click is a press and release of the left button over the label.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit Clicked(id);
    }
}

namespace {

// ForFont divides by 26 and then by 2, which fits exactly these 52 letters.
constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// units * base / divisor, rounded half away from zero like the Windows conversion.
int Scale(int units, int base, int divisor)
{
    // The product is made in 64 bits, so that it cannot overflow an int before the division.
    const long long product = static_cast<long long>(units) * base;
    const long long half = divisor / 2;
    // Division cuts towards zero, so adding half first rounds: 2 units at base 7 over 4 are 14,
    // then 16 / 4 = 4 for 3.5. A negative product is turned positive for this and back again,
    // giving -4 for -2 units.
    return static_cast<int>(product >= 0 ? (product + half) / divisor
                                         : -((-product + half) / divisor));
}

QString TextOf(const SControlTemplate& control)
{
    // A string table number wins over the text in the row; with neither, the control starts empty.
    if (control.textId != 0) {
        std::string text;
        CStringTable::Load(control.textId, text);
        return QString::fromStdString(text);
    }
    return control.text ? QString::fromLocal8Bit(control.text) : QString();
}

Qt::Alignment LabelAlignment(unsigned style)
{
    Qt::Alignment horizontal = Qt::AlignLeft;
    // If both bits are set, centre wins over right.
    if (style & dialogs::StyleCentre) {
        horizontal = Qt::AlignHCenter;
    } else if (style & dialogs::StyleRight) {
        horizontal = Qt::AlignRight;
    }
    const Qt::Alignment vertical =
        (style & dialogs::StyleVCentre) ? Qt::AlignVCenter : Qt::AlignTop;
    return horizontal | vertical;
}

QWidget* MakeLabel(const SControlTemplate& control, QWidget* parent)
{
    QLabel* label = (control.style & dialogs::StyleNotify) ? new CClickableLabel(control.id, parent)
                                                           : new QLabel(parent);
    // Without this QLabel guesses the format, and text that looks like HTML would be shown as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(LabelAlignment(control.style));
    label->setText(TextOf(control));
    return label;
}

QWidget* MakeEdit(const SControlTemplate& control, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    if (control.style & dialogs::StylePassword) {
        edit->setEchoMode(QLineEdit::Password);
    }
    if (control.style & dialogs::StyleDigits) {
        // Typing and pasting alike take digits only.
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    }
    // setText does not ask the validator, so the digits rule holds for what the user enters, not
    // for text set by code.
    edit->setText(TextOf(control));
    return edit;
}

QWidget* MakeControl(const SControlTemplate& control, QWidget* parent)
{
    switch (control.kind) {
    case EControlKind::GroupBox:
        return new QGroupBox(TextOf(control), parent);
    case EControlKind::Label:
        return MakeLabel(control, parent);
    // The label is made empty; whoever builds the dialog gives it its pixmap.
    case EControlKind::Picture: {
        auto* picture = new QLabel(parent);
        picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return picture;
    }
    case EControlKind::DropDownList:
        return new QComboBox(parent);
    case EControlKind::Edit:
        return MakeEdit(control, parent);
    case EControlKind::CheckBox:
        return new QCheckBox(TextOf(control), parent);
    case EControlKind::PushButton:
    case EControlKind::DefaultPushButton: {
        auto* button = new QPushButton(TextOf(control), parent);
        button->setDefault(control.kind == EControlKind::DefaultPushButton);
        return button;
    }
    }
    return nullptr;
}

Qt::WindowFlags DialogFlags(unsigned style)
{
    // CustomizeWindowHint switches off the default title bar buttons, so that the style bits below
    // decide which hints are set.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
    if (style & dialogs::DialogCaption) {
        flags |= Qt::WindowTitleHint;
    }
    if (style & dialogs::DialogSystemMenu) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    }
    if (style & dialogs::DialogMinimizeBox) {
        flags |= Qt::WindowMinimizeButtonHint;
    }
    return flags;
}

} // namespace

SDialogUnits SDialogUnits::ForFont(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(QLatin1String(kLetters));
    SDialogUnits units;
    // Halving last, with 1 added, rounds the average: letters 390 wide in all give 390 / 26 = 15,
    // then 16 / 2 = 8 for a true 7.5.
    units.baseX = (letters / 26 + 1) / 2;
    units.baseY = metrics.height();
    return units;
}

int SDialogUnits::ToPixelsX(int units) const
{
    // A base holds 4 units across and 8 down. With baseX 7, a width of 205 units is (1435 + 2) / 4
    // = 359 pixels.
    return Scale(units, baseX, 4);
}

int SDialogUnits::ToPixelsY(int units) const
{
    return Scale(units, baseY, 8);
}

QRect SDialogUnits::ToPixels(int x, int y, int width, int height) const
{
    // Width and height are scaled on their own, so that equal sizes stay equal wherever they
    // stand. The far edge can then be a pixel off: at baseX 7, x 3 and width 3 end at 5 + 5 = 10,
    // while 6 units are 11.
    return QRect(ToPixelsX(x), ToPixelsY(y), ToPixelsX(width), ToPixelsY(height));
}

QFont CDialogBuilder::DialogFont(dialogs::EDialogFont font, int pointSize)
{
    // The faces the dialogs were drawn for; fontconfig maps them to what the desktop has.
    if (font == dialogs::EDialogFont::Serif) {
        QFont serif(QStringLiteral("Times New Roman"), pointSize);
        serif.setStyleHint(QFont::Serif);
        return serif;
    }
    QFont sans(QStringLiteral("MS Sans Serif"), pointSize);
    sans.setStyleHint(QFont::SansSerif);
    return sans;
}

CDialogControls CDialogBuilder::Build(const SDialogTemplate& dialogTemplate, QDialog& dialog)
{
    const QFont font = DialogFont(dialogTemplate.font, dialogTemplate.pointSize);
    dialog.setFont(font);
    dialog.setWindowTitle(QString::fromLocal8Bit(dialogTemplate.caption));
    // Changing the flags hides a window that is already shown, so the dialog is built before it is
    // shown.
    dialog.setWindowFlags(DialogFlags(dialogTemplate.style));

    CDialogControls built;
    // Measured from the font the dialog was just given: another font here would make boxes that do
    // not fit their text.
    built.units = SDialogUnits::ForFont(font);
    dialog.setFixedSize(built.units.ToPixelsX(dialogTemplate.width),
                        built.units.ToPixelsY(dialogTemplate.height));

    for (const SControlTemplate& control : dialogTemplate.controls) {
        QWidget* widget = MakeControl(control, &dialog);
        QRect place = built.units.ToPixels(control.x, control.y, control.width, control.height);
        if (auto* list = qobject_cast<QComboBox*>(widget)) {
            // The table's height is the dropped list's; the closed box takes its natural one.
            const int fieldHeight = built.units.ToPixelsY(12);
            // Rows of 8 units below a field of 12: a table height of 59 gives (59 - 12) / 8 = 5
            // visible items, and a small one still gives 1.
            list->setMaxVisibleItems(std::max(1, (control.height - 12) / 8));
            place.setHeight(std::max(fieldHeight, list->sizeHint().height()));
        }
        widget->setGeometry(place);
        widget->setObjectName(QStringLiteral("control%1").arg(control.id));
        widget->setProperty("controlId", control.id);
        // Ids must differ within a table: a repeated one replaces the earlier entry, whose widget
        // stays in the dialog but can no longer be found by id.
        built.controls.insert(control.id, widget);
    }
    return built;
}

void CDialogBuilder::SetLegibleTextColour(QWidget* control, const QColor& wanted)
{
    // Tested here as well as in SetTextColour, because *control is used before that call.
    if (control) {
        SetTextColour(control, CLegibleColour::On(wanted, *control));
    }
}

void CDialogBuilder::SetTextColour(QWidget* control, const QColor& colour)
{
    if (!control) {
        return;
    }
    // Active and inactive only, so that a disabled control still looks disabled.
    QPalette palette = control->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        // Labels paint with WindowText, edits with Text and push buttons with ButtonText; setting
        // all three spares the caller from knowing the kind.
        palette.setColor(group, QPalette::WindowText, colour);
        palette.setColor(group, QPalette::Text, colour);
        palette.setColor(group, QPalette::ButtonText, colour);
    }
    // The changes above were made to a copy and take effect here.
    control->setPalette(palette);
}
