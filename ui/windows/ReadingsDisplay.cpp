/*
 * Keeps the current texts and brings them to the screen with as few repaints as possible. A new
 * text goes into `texts`, RefreshLabels compares it with `onLabels`, and SetValue passes a changed
 * one to the panel that draws it, or to the label itself where no panel does. The labels behind
 * panels are filled in later, when ValueLabel asks for one. Prepare has to run after the controls
 * are built and before the first Show, because it makes the panels.
 */
#include "ui/windows/ReadingsDisplay.h"

#include "resources/DialogBuilder.h"
#include "resources/MainDialogTemplate.h"
#include "ui/app/LocalText.h"
#include "ui/clipboard/ClipboardReport.h"
#include "ui/windows/TextColours.h"
#include "ui/windows/ValuePanel.h"

#include <QGroupBox>
#include <QLabel>

using namespace dialogs;

namespace {

// IDC_STATS_GROUP is not coloured here, though it is in the list below and so can have a panel.
constexpr int kGroupBoxes[] = {IDC_CONNECTION_GROUP, IDC_ACTIVITY_GROUP, IDC_UTILISATION_GROUP,
                               IDC_SYSTEM_GROUP};
// Every box lies beneath value labels that change with the readings.
constexpr int kValueGroupBoxes[] = {IDC_CONNECTION_GROUP, IDC_ACTIVITY_GROUP, IDC_UTILISATION_GROUP,
                                    IDC_SYSTEM_GROUP, IDC_STATS_GROUP};
constexpr int kCaptions[] = {
    IDC_STATUS_CAPTION,     IDC_DURATION_CAPTION, IDC_RATE_CAPTION,           IDC_ADDRESS_CAPTION,
    IDC_DOWNSTREAM_HEADING, IDC_UPSTREAM_HEADING, IDC_DATA_CAPTION,           IDC_NETWORK_CAPTION,
    IDC_PROCESSOR_CAPTION,  IDC_AVERAGE_CAPTION,  IDC_CURRENT_CAPTION,        IDC_MINIMUM_CAPTION,
    IDC_MAXIMUM_CAPTION,    IDC_UPTIME_CAPTION,   IDC_STATS_DURATION_CAPTION,
};

} // namespace

// Only the reference is kept, so the controls may still be empty at this point.
CReadingsDisplay::CReadingsDisplay(const CDialogControls& controls) : controls(controls) {}

void CReadingsDisplay::Prepare(const std::function<void(int valueLabelId)>& onValueClicked)
{
    for (int id : kGroupBoxes)
        CDialogBuilder::SetLegibleTextColour(controls.Control(id), text_colours::kDarkRed);
    for (int id : kValueGroupBoxes)
        groupBoxes.Attach(controls.Get<QGroupBox>(id));
    for (int id : kCaptions)
        CDialogBuilder::SetLegibleTextColour(controls.Control(id), text_colours::kDarkBlue);
    for (const SFieldCopy& field : FieldCopyTable()) {
        auto* label = controls.Get<CClickableLabel>(field.valueLabelId);
        // Router answers are shown as they came, never interpreted as markup.
        label->setTextFormat(Qt::PlainText);
        QObject::connect(label, &CClickableLabel::Clicked, label, onValueClicked);
    }
    MakePanels();
}

// One panel per group box draws the values that lie in it.
void CReadingsDisplay::MakePanels()
{
    for (int boxId : kValueGroupBoxes) {
        auto* box = controls.Get<QGroupBox>(boxId);
        CValuePanel* panel = nullptr;
        for (const SFieldCopy& field : FieldCopyTable()) {
            auto* label = controls.Get<CClickableLabel>(field.valueLabelId);
            // Both rectangles are relative to the parent widget, so the test needs box and label
            // to share one. A label that sticks out of the box even partly is not taken.
            if (!box->geometry().contains(label->geometry()))
                continue;
            // Made at the first label found, so a box without value labels gets no panel.
            if (!panel)
                panel = new CValuePanel(*box, groupBoxes);
            panel->Take(*label);
            panels[field.valueLabelId] = panel;
        }
    }
}

const CValuePanel* CReadingsDisplay::PanelOf(int id) const
{
    const auto found = panels.find(id);
    return found == panels.end() ? nullptr : found->second;
}

void CReadingsDisplay::SetValue(int id, const std::string& text)
{
    auto* label = controls.Get<CClickableLabel>(id);
    // A drawn value leaves its label and `onHolders` alone, which is how BringLabel can tell later
    // that the label is out of date.
    if (const auto found = panels.find(id); found != panels.end()) {
        found->second->SetText(*label, LocalText(text));
        return;
    }
    label->setText(LocalText(text));
    onHolders[id] = text;
}

// Called with the lock held.
void CReadingsDisplay::BringLabel(const SFieldCopy& field) const
{
    // Before the first refresh `onLabels` holds nothing that was shown, so the label keeps the
    // text it was built with.
    if (!labelsSet)
        return;
    const std::string& shown = onLabels.*field.text;
    // If the panel went from "12" to "15", the first request writes "15" to the label and a second
    // one finds it there and stops.
    const auto held = onHolders.find(field.valueLabelId);
    if (held != onHolders.end() && held->second == shown)
        return;
    controls.Get<QLabel>(field.valueLabelId)->setText(LocalText(shown));
    onHolders[field.valueLabelId] = shown;
}

void CReadingsDisplay::Show(const SDisplayTexts& shown)
{
    std::lock_guard<std::mutex> guard(lock);
    texts = shown;
    // Dropped before the refresh, so the status from `shown` replaces a countdown.
    statusOnLabel.reset();
    RefreshLabels();
}

void CReadingsDisplay::SetHidden(bool hidden)
{
    std::lock_guard<std::mutex> guard(lock);
    this->hidden = hidden;
    // Does nothing when hiding; when showing, it catches up with the texts that came meanwhile.
    RefreshLabels();
}

void CReadingsDisplay::ClearSpeeds()
{
    std::lock_guard<std::mutex> guard(lock);
    ClearSpeedTexts(texts);
    statusOnLabel.reset();
    RefreshLabels();
}

void CReadingsDisplay::ShowOnStatusLabel(const std::string& text)
{
    std::lock_guard<std::mutex> guard(lock);
    statusOnLabel = text;
    RefreshLabels();
}

void CReadingsDisplay::Forget()
{
    std::lock_guard<std::mutex> guard(lock);
    // Without a refresh `onLabels` still matches the screen, so a later Show compares correctly.
    texts = SDisplayTexts();
}

SDisplayTexts CReadingsDisplay::Texts() const
{
    // The copy can be read after the lock is released, unlike Shown(). The mutex is not recursive,
    // so a caller already holding Lock() must not call this.
    std::lock_guard<std::mutex> guard(lock);
    return texts;
}

QLabel* CReadingsDisplay::ValueLabel(int id) const
{
    std::lock_guard<std::mutex> guard(lock);
    if (const SFieldCopy* field = FindFieldCopy(id))
        BringLabel(*field);
    return controls.Get<QLabel>(id);
}

// Called with the lock held.
const std::string& CReadingsDisplay::LabelText(const SFieldCopy& field) const
{
    if (field.valueLabelId == IDC_STATUS_VALUE && statusOnLabel)
        return *statusOnLabel;
    return texts.*field.text;
}

// Called with the lock held.
void CReadingsDisplay::RefreshLabels()
{
    // `onLabels` stays as it was while hidden, so a value that went from "5" to "6" and back to
    // "5" is not repainted on showing.
    if (hidden)
        return;
    for (const SFieldCopy& field : FieldCopyTable()) {
        const std::string& text = LabelText(field);
        std::string& shown = onLabels.*field.text;
        // On the first pass a text may equal the default in `onLabels` without ever having been
        // shown, so the comparison counts only once `labelsSet` is true.
        if (labelsSet && shown == text)
            continue;
        SetValue(field.valueLabelId, text);
        shown = text;
    }
    labelsSet = true;
}
