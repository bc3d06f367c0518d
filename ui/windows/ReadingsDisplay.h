#pragma once

#include "core/DisplayTexts.h"
#include "ui/windows/GroupBoxCache.h"

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

class CClickableLabel;
class CDialogControls;
class CValuePanel;
class QLabel;
struct SFieldCopy;

// The nineteen value labels of the main window and the texts they show. The texts are guarded
// by a lock, taken on the UI thread only; the tray tip and the clipboard copies read them too.
class CReadingsDisplay
{
public:
    // `controls` are the window's, filled when the window is built.
    explicit CReadingsDisplay(const CDialogControls& controls);

    // Once the controls are built: headings in their colours, the value labels as plain text,
    // each click on one handed to `onValueClicked` with its id.
    void Prepare(const std::function<void(int valueLabelId)>& onValueClicked);

    // Shows `shown` in every label; a label that already shows its text is left alone. While
    // the window is hidden the texts are kept (the tray and the copies read them) and no label
    // is set; its showing sets the labels whose texts changed meanwhile.
    void Show(const SDisplayTexts& shown);
    void SetHidden(bool hidden);
    bool IsHidden() const { return hidden; }
    // The eight speeds go back to the placeholder until the next readings.
    void ClearSpeeds();
    // Shows `text` on the status label in place of the status text, which stays what the copies
    // take; the next readings show their own status again.
    void ShowOnStatusLabel(const std::string& text);
    // Forgets the texts without touching the labels (the window is going).
    void Forget();

    SDisplayTexts Texts() const;
    // The value label `id`, holding the text shown for it. The window draws the values with its
    // panels and reads no label, so a label is given its text only when it is asked for.
    QLabel* ValueLabel(int id) const;
    const CGroupBoxCache& GroupBoxes() const { return groupBoxes; }
    // The panel that draws the value label `id`.
    const CValuePanel* PanelOf(int id) const;

    // For the partners that read the texts under the lock.
    const SDisplayTexts& Shown() const { return texts; }
    std::mutex& Lock() const { return lock; }

private:
    void MakePanels();
    void SetValue(int id, const std::string& text);
    void BringLabel(const SFieldCopy& field) const;
    void RefreshLabels();
    const std::string& LabelText(const SFieldCopy& field) const;

    const CDialogControls& controls;
    CGroupBoxCache groupBoxes;
    std::map<int, CValuePanel*> panels; // by value label; owned by the window
    SDisplayTexts texts;
    // What the window shows, once the first refresh has shown them all: a new text repaints its
    // value, so only changed texts are shown again.
    SDisplayTexts onLabels;
    bool labelsSet = false;
    // What each value label was last given, by id; a label is given the shown text again only
    // when it changed.
    mutable std::map<int, std::string> onHolders;
    std::optional<std::string> statusOnLabel; // shown on the status label in place of its text
    bool hidden = false;
    mutable std::mutex lock;
};
