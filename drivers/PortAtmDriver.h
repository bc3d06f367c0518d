#pragma once

#include "drivers/ConsoleEnableDriver.h"

#include <string>

// The console-enable routers that report their line on the ATM port: the receive and transmit
// bit rates are read in every poll, and a rate of "0" means the line is down. Login, restart and
// the console switch are those of the console-enable routers.
class CPortAtmDriver : public CConsoleEnableDriver
{
public:
    static constexpr char kPortCommand[] = "port atm show";
    static constexpr char kReceiveRateLabel[] =
        "RxBitRate                                          =";
    static constexpr char kTransmitRateLabel[] =
        "TxBitRate                                          =";
    static constexpr char kZeroRate[] = "0";

    bool ReadRouterInfo(CRouterInfo& info) override;
};
