/*
 * Builds the request text for one SOAP action and turns the answer into named values or a fault.
 * Read decides the outcome from the HTTP status together with the parsed body, and callers then
 * fetch single arguments through Value.
 */
#include "upnp/SoapMessage.h"

#include "core/DecimalText.h"

#include <miniupnpc/upnpreplyparse.h>

namespace {

constexpr int kHttpOk = 200;
// Faults come with 500 Internal Server Error; some gateways use other error statuses.
constexpr int kLowestErrorStatus = 400;
constexpr int kLargestFaultCode = 9999;

} // namespace

std::string SSoapMessage::Envelope(const std::string& serviceType, const std::string& action)
{
    // Both texts go into the XML unescaped, so they must hold no markup characters.
    return "<?xml version=\"1.0\"?>\r\n"
           "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
           "<s:Body><u:" +
           action + " xmlns:u=\"" + serviceType + "\"></u:" + action +
           "></s:Body></s:Envelope>\r\n";
}

std::string SSoapMessage::ActionHeader(const std::string& serviceType, const std::string& action)
{
    return serviceType + "#" + action;
}

SSoapMessage SSoapMessage::Read(int httpStatus, const std::string& body)
{
    SSoapMessage message;
    NameValueParserData data{};
    ParseNameValue(body.data(), static_cast<int>(body.size()), &data);
    // The library lists the values last first; they are kept in the document's order.
    for (const NameValue* entry = data.l_head; entry != nullptr; entry = entry->l_next)
        message.values.insert(message.values.begin(), {entry->name, entry->value});
    // The library's list is freed only after its names and values were copied into strings.
    ClearNameValueList(&data);
    std::string code;
    // The error status is required too, so an argument named errorCode in a 200 answer is no
    // fault.
    if (httpStatus >= kLowestErrorStatus && message.Value("errorCode", code)) {
        message.outcome = EOutcome::Fault;
        const std::int64_t figure = decimal_text::Parse(code, kLargestFaultCode);
        // A code that is no number, or is above 9999, becomes 0; the answer remains a fault.
        message.faultCode = figure < 0 ? 0 : static_cast<int>(figure);
    } else if (httpStatus == kHttpOk) {
        message.outcome = EOutcome::Values;
    } else if (httpStatus >= kLowestErrorStatus) {
        message.outcome = EOutcome::Fault; // an error status with no SOAP detail
    }
    // Other statuses, such as 302, keep the default outcome, Unusable.
    return message;
}

bool SSoapMessage::Value(const char* name, std::string& value) const
{
    // Names must match exactly, and the first of duplicates wins. Without a match `value` stays as
    // the caller set it.
    for (const auto& [key, text] : values) {
        if (key == name) {
            value = text;
            return true;
        }
    }
    return false;
}
