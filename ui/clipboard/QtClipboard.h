#pragma once

#include "ui/clipboard/SystemClipboard.h"

// The clipboard through QClipboard. Nothing holds a Qt clipboard open, so opening and closing
// always succeed; a write counts when the clipboard then holds the text.
class CQtClipboard : public ISystemClipboard
{
public:
    static CQtClipboard& Instance();

    bool Open(QWidget* owner) override;
    bool Write(const std::string& text) override;
    bool Close() override;
};
