#include "upnp/GatewayDescription.h"

#include <cstring>
#include <memory>
#include <miniupnpc/igd_desc_parse.h>
#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpreplyparse.h>

namespace {

// A service type goes into a SOAPAction header and an XML namespace: the letters of a URN only.
bool IsServiceType(const std::string& type)
{
    if (type.empty())
        return false;
    for (const char c : type) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != ':' && c != '-' && c != '.' && c != '_')
            return false;
    }
    return true;
}

// Names shown in the Settings window: printable, one line.
std::string Printable(const char* text)
{
    std::string clean = text != nullptr ? text : "";
    for (char& c : clean) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            c = ' ';
    }
    return clean;
}

// The first element of that name in the document: the library lists them last first.
std::string FirstValue(NameValueParserData& data, const char* name)
{
    const char* found = nullptr;
    for (const NameValue* entry = data.l_head; entry != nullptr; entry = entry->l_next) {
        if (std::strcmp(entry->name, name) == 0)
            found = entry->value;
    }
    return Printable(found);
}

// The library's URL set, freed however the parse ends.
class CUrls
{
public:
    CUrls() { std::memset(&urls, 0, sizeof urls); }
    ~CUrls() { FreeUPNPUrls(&urls); }
    CUrls(const CUrls&) = delete;
    CUrls& operator=(const CUrls&) = delete;
    UPNPUrls urls;
};

bool TakeService(const char* type, const char* controlUrl, const SGatewayUrl& location,
                 SGatewayDescription::SService& service)
{
    service.type = type;
    // A control URL on another host would send the monitor's requests elsewhere.
    return IsServiceType(service.type) && controlUrl != nullptr &&
           SGatewayUrl::Parse(controlUrl, service.control) && service.control.host == location.host;
}

} // namespace

SGatewayDescription::EParse SGatewayDescription::Parse(const std::string& document,
                                                       const SGatewayUrl& location,
                                                       SGatewayDescription& description)
{
    ParseNames(document, description);
    // About 2.5 KB of fixed fields: on the heap, not on the session thread's stack.
    std::unique_ptr<IGDdatas> data(new IGDdatas{});
    parserootdesc(document.data(), static_cast<int>(document.size()), data.get());
    // Of two connection services the library keeps the first one listed in `first`; that one is
    // polled.
    if (data->first.controlurl[0] == '\0' || data->CIF.controlurl[0] == '\0')
        return EParse::NotAGateway;
    CUrls urls;
    GetUPNPUrls(&urls.urls, data.get(), location.Text().c_str(), 0);
    if (!TakeService(data->first.servicetype, urls.urls.controlURL, location,
                     description.connection) ||
        !TakeService(data->CIF.servicetype, urls.urls.controlURL_CIF, location,
                     description.interfaceConfig))
        return EParse::Unsafe;
    return EParse::Ok;
}

void SGatewayDescription::ParseNames(const std::string& document, SGatewayDescription& description)
{
    NameValueParserData data{};
    ParseNameValue(document.data(), static_cast<int>(document.size()), &data);
    description.friendlyName = FirstValue(data, "friendlyName");
    description.modelName = FirstValue(data, "modelName");
    ClearNameValueList(&data);
}
