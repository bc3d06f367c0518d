/*
 * Copies one value or the full report in two steps: the text is built from the shared display
 * under its lock, then Write puts it on the clipboard without the lock, so a slow clipboard does
 * not hold up other users of the display.
 */
#include "ui/clipboard/ReadingsCopy.h"

#include "ui/clipboard/Clipboard.h"
#include "ui/clipboard/ClipboardReport.h"

#include <optional>

CReadingsCopy::CReadingsCopy(QWidget& window, const SDisplayTexts& display, std::mutex& displayLock)
    : window(window), display(display), displayLock(displayLock)
{
}

bool CReadingsCopy::CopyField(int valueLabelId)
{
    const SFieldCopy* field = FindFieldCopy(valueLabelId);
    if (!field)
        return true;
    std::string copy;
    bool built = false;
    {
        std::lock_guard<std::mutex> guard(displayLock);
        built = BuildFieldText(field->unitString, field->labelString, display.*field->text, copy);
    }
    return Write(built, copy);
}

bool CReadingsCopy::CopyAll()
{
    std::string report;
    bool built = false;
    {
        std::lock_guard<std::mutex> guard(displayLock);
        built = BuildReport(display, report);
    }
    return Write(built, report);
}

bool CReadingsCopy::Write(bool built, const std::string& text)
{
    // CClipboard cannot be copied, so the optional lets the constructor be chosen at run time.
    std::optional<CClipboard> writer;
    if (clipboard)
        writer.emplace(&window, *clipboard);
    else
        writer.emplace(&window);
    // A failed build is tested first and leaves the clipboard unopened.
    if (!built || !writer->Open())
        return false;
    const bool written = writer->WriteText(text);
    writer->Close();
    return written;
}
