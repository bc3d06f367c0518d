#pragma once

#include "tests/support/FullListener.h"
#include "tests/support/HostileRouter.h"

#include <memory>
#include <string>

// What a hostile case puts in front of the client: a listener whose handshake never completes,
// or a hostile router relaying to the router console on `routerPort`.
class CHostileEndpoint
{
public:
    CHostileEndpoint(bool neverCompletesHandshake, unsigned short routerPort,
                     CHostileRouter::EMode mode, const std::string& trigger)
    {
        if (neverCompletesHandshake)
            unanswered = std::make_unique<CFullListener>();
        else
            router = std::make_unique<CHostileRouter>(routerPort, mode, trigger);
    }

    unsigned short Port() const { return unanswered ? unanswered->port : router->Port(); }
    // The hostile router; none in front of a listener that never completes the handshake.
    CHostileRouter* Router() const { return router.get(); }

private:
    std::unique_ptr<CFullListener> unanswered;
    std::unique_ptr<CHostileRouter> router;
};
