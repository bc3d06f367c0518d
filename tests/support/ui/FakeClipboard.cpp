/*
 * Imitates a clipboard that must be opened before it is written, with failures set by the test.
 */
#include "tests/support/ui/FakeClipboard.h"

bool CFakeClipboard::Open(QWidget* newOwner)
{
    if (heldByOther || isOpen) {
        return false;
    }
    isOpen = true;
    owner = newOwner;
    ++opens;
    return true;
}

bool CFakeClipboard::Write(const std::string& newText)
{
    ++writes;
    if (!isOpen) {
        return false;
    }
    // The old text goes even when the new one is refused.
    text.clear();
    if (refuseWrite) {
        return false;
    }
    text = newText;
    return true;
}

bool CFakeClipboard::Close()
{
    ++closeAttempts;
    // With closeFailures at 2, the third call closes; until then the owner stays.
    if (closeFailures > 0) {
        --closeFailures;
        return false;
    }
    isOpen = false;
    owner = nullptr;
    return true;
}
