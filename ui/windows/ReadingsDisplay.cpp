#include "ui/windows/ReadingsDisplay.h"

#include "resources/DialogBuilder.h"
#include "ui/app/LocalText.h"
#include "ui/clipboard/ClipboardReport.h"

#include <QLabel>

CReadingsDisplay::CReadingsDisplay(const CDialogControls& controls) : controls(controls) {}

void CReadingsDisplay::Show(const SDisplayTexts& shown)
{
    std::lock_guard<std::mutex> guard(lock);
    texts = shown;
    RefreshLabels();
}

void CReadingsDisplay::ClearSpeeds()
{
    std::lock_guard<std::mutex> guard(lock);
    ClearSpeedTexts(texts);
    RefreshLabels();
}

void CReadingsDisplay::Forget()
{
    std::lock_guard<std::mutex> guard(lock);
    texts = SDisplayTexts();
}

SDisplayTexts CReadingsDisplay::Texts() const
{
    std::lock_guard<std::mutex> guard(lock);
    return texts;
}

QLabel* CReadingsDisplay::ValueLabel(int id) const
{
    return controls.Get<QLabel>(id);
}

// Called with the lock held.
void CReadingsDisplay::RefreshLabels()
{
    for (const SFieldCopy& field : FieldCopyTable())
        ValueLabel(field.valueLabelId)->setText(LocalText(texts.*field.text));
}
