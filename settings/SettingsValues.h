#pragma once

#include <string>

// Every user setting at once, as the Settings window edits them and CSettings::Update takes
// them; the password in plain text. The initialisers are the defaults of a new record, so a
// caller names only what it sets, in the order declared here:
//     settings.Update({.timerInterval = 5, .address = "192.168.1.1", .model = "SAR703"});
struct SSettingsValues
{
    // The settings of the Settings window's first three groups, in the order of the
    // fourteen-value Update.
    int alwaysOnTop = 0;
    int autoLoad = 1;
    int hourLimit = 72;
    int maintainHistory = 1;
    int megabyteLimit = 1000;
    int timerInterval = 10;
    std::string address{};
    std::string model{};
    std::string password{}; // plain text
    int routerRestartHour = 0;
    int routerRestartMegabyte = 0;
    std::string username{};
    int showKilobitsPerSecond = 0;
    int showSystemTrayIcon = 1;
    // Extras: the samples log and usage, notifications and reconnection, the graph window.
    int samplesLog = 1;
    int samplesDaysKept = 31;
    int monthlyAllowanceGB = 0; // 0: no allowance
    int billingDay = 1;         // the day of the month that a billing month starts on
    int notifications = 1;
    int autoReconnect = 1;
    int graphLeft = 0; // the graph window's place; all 0: never placed
    int graphTop = 0;
    int graphWidth = 0;
    int graphHeight = 0;
    int graphSpan = 0; // 0: 10 minutes, 1: 1 hour, 2: 24 hours, 3: 7 days

    bool operator==(const SSettingsValues&) const = default;
};
