#pragma once

#include <string>

// The nineteen texts the main window shows: its labels, the tray tip and the clipboard copies.
struct SDisplayTexts
{
    std::string uptimeText;
    std::string statusText;
    std::string addressText;
    std::string durationText;
    std::string networkLoadText;
    std::string processorLoadText;
    std::string rateDownText;
    std::string rateUpText;
    std::string dataDownText;
    std::string dataUpText;
    std::string averageDownText;
    std::string averageUpText;
    std::string currentDownText;
    std::string currentUpText;
    std::string minimumDownText;
    std::string minimumUpText;
    std::string maximumDownText;
    std::string maximumUpText;
    std::string statsDurationText;
};
