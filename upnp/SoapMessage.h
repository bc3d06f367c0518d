#pragma once

#include <string>
#include <utility>
#include <vector>

// The SOAP side of one action of a gateway's service: the request envelope, and the answer read
// by the UPnP library's reply parser into its values or a fault.
struct SSoapMessage
{
    enum class EOutcome
    {
        Values,   // the action's out arguments
        Fault,    // the gateway refused it; faultCode holds its UPnP error code (or 0)
        Unusable, // neither: another status, or a body that is not a SOAP answer
    };

    // The request's body for an action without in arguments.
    static std::string Envelope(const std::string& serviceType, const std::string& action);
    // The SOAPAction header's value.
    static std::string ActionHeader(const std::string& serviceType, const std::string& action);
    static SSoapMessage Read(int httpStatus, const std::string& body);

    // The value of an out argument; false when the answer lacks it.
    bool Value(const char* name, std::string& value) const;

    EOutcome outcome = EOutcome::Unusable;
    int faultCode = 0;
    std::vector<std::pair<std::string, std::string>> values;
};
