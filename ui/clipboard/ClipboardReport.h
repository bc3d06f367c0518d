#pragma once

#include "core/DisplayTexts.h"

#include <span>
#include <string>

// The texts that the main window copies to the clipboard: one value (a click on its label) or
// the whole report (Copy All). Labels and units come from the string table.

// One row of the click table: the value label, its label and unit strings, and its text.
struct SFieldCopy
{
    int valueLabelId;
    unsigned labelString;
    unsigned unitString; // 0: no unit word
    std::string SDisplayTexts::*text;
};

// The nineteen value labels, in the order of the main window's table.
std::span<const SFieldCopy> FieldCopyTable();
// The row of a value label, nullptr for any other id.
const SFieldCopy* FindFieldCopy(int valueLabelId);

// The title, then "label:  value[ unit]" and CR LF. False when a string cannot be loaded.
bool BuildFieldText(unsigned unitString, unsigned labelString, const std::string& displayText,
                    std::string& text);
// The whole report, every line ending with CR LF. False when a string cannot be loaded.
bool BuildReport(const SDisplayTexts& texts, std::string& text);
