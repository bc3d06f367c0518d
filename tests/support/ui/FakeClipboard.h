#pragma once

#include "ui/clipboard/SystemClipboard.h"

#include <string>

// A clipboard for tests: can be held by "another program", can refuse the text, can fail to
// close a number of times, and keeps the bytes it was given.
class CFakeClipboard : public ISystemClipboard
{
public:
    bool Open(QWidget* owner) override;
    bool Write(const std::string& text) override;
    bool Close() override;

    // What the test sets.
    bool heldByOther = false;
    bool refuseWrite = false;
    int closeFailures = 0; // Close fails this many times first

    // What the test reads.
    std::string text; // the clipboard's content, byte for byte
    bool isOpen = false;
    QWidget* owner = nullptr;
    int opens = 0;  // successful opens
    int writes = 0; // write attempts
    int closeAttempts = 0;
};
