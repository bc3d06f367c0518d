/*
 * Carries a set of fourteen values into a CSettings and back out again. Apply spreads an SValues
 * over the positional Update call, Held collects the same fields through the getters, and the
 * comparison and stream operators let a test compare the two sets and print a mismatch.
 */
#pragma once

#include "settings/Settings.h"

#include <ostream>
#include <string>

// The values of one CSettings::Update call, in its parameter order; the defaults to start with.
struct SValues
{
    int alwaysOnTop = 0;
    int autoLoad = 1;
    int hourLimit = 72;
    int maintainHistory = 1;
    int megabyteLimit = 1000;
    int timerInterval = 10;
    std::string address;
    std::string model;
    std::string password;
    int routerRestartHour = 0;
    int routerRestartMegabyte = 0;
    std::string username;
    int showKilobitsPerSecond = 0;
    int showSystemTrayIcon = 1;

    // Compares all members, so a new field is covered here by itself, while Apply, Held and the
    // stream operator each need it added by hand.
    bool operator==(const SValues&) const = default;
};

inline void Apply(CSettings& settings, const SValues& v)
{
    // The order has to follow Update's parameters: neighbours often share a type, so two swapped
    // values would still compile.
    settings.Update(v.alwaysOnTop, v.autoLoad, v.hourLimit, v.maintainHistory, v.megabyteLimit,
                    v.timerInterval, v.address, v.model, v.password, v.routerRestartHour,
                    v.routerRestartMegabyte, v.username, v.showKilobitsPerSecond,
                    v.showSystemTrayIcon);
}

// What the record holds now, through its accessors.
inline SValues Held(const CSettings& settings)
{
    // Starts with the defaults, so a field that is not read below would show its default instead
    // of the held value.
    SValues v;
    v.alwaysOnTop = settings.GetAlwaysOnTop();
    v.autoLoad = settings.GetAutoLoad();
    v.hourLimit = settings.GetHourLimit();
    v.maintainHistory = settings.GetMaintainHistory();
    v.megabyteLimit = settings.GetMegabyteLimit();
    v.timerInterval = settings.GetTimerInterval();
    v.address = settings.GetAddress();
    v.model = settings.GetModel();
    v.password = settings.GetPassword();
    v.routerRestartHour = settings.GetRouterRestartHour();
    v.routerRestartMegabyte = settings.GetRouterRestartMegabyte();
    v.username = settings.GetUsername();
    v.showKilobitsPerSecond = settings.GetShowKilobitsPerSecond();
    v.showSystemTrayIcon = settings.GetShowSystemTrayIcon();
    return v;
}

inline std::ostream& operator<<(std::ostream& out, const SValues& v)
{
    return out << "{onTop " << v.alwaysOnTop << ", autoLoad " << v.autoLoad << ", hours "
               << v.hourLimit << ", history " << v.maintainHistory << ", megabytes "
               << v.megabyteLimit << ", interval " << v.timerInterval << ", address '" << v.address
               << "', model '" << v.model << "', password '" << v.password << "', restartHour "
               << v.routerRestartHour << ", restartMegabyte " << v.routerRestartMegabyte
               << ", user '" << v.username << "', kbps " << v.showKilobitsPerSecond << ", tray "
               << v.showSystemTrayIcon << "}";
}
