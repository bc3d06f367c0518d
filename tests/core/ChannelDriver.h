#pragma once

#include "core/RouterDriver.h"

// The channel of CRouterDriver without any model's dialogue, for testing the channel alone.
class CChannelDriver : public CRouterDriver
{
public:
    bool Login(const std::string&, const std::string&) override { return true; }
    bool EnterCommandMode() override { return true; }
    bool RestartRouter() override { return true; }
    bool ReadRouterInfo(CRouterInfo&) override { return true; }

    const std::string& Pending() const { return pending; }
    void SetPending(std::string text) { pending = std::move(text); }
    const std::string& LastNegotiationReply() const { return telnet.LastRefusal(); }
};
