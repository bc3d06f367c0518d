// A gateway's HTTP answer of any content, fed in pieces of the sizes its first byte picks and
// whole: both reads must agree, and what reads as a whole answer is parsed as a description
// and as a SOAP answer by the UPnP library's parsers.
#include "upnp/CounterUnwrap.h"
#include "upnp/GatewayDescription.h"
#include "upnp/HttpAnswer.h"
#include "upnp/SoapMessage.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t piece = 1 + data[0] % 64;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    CHttpAnswer whole;
    whole.Feed(bytes.data(), bytes.size());
    whole.Close();
    CHttpAnswer pieces;
    for (std::size_t at = 0; at < bytes.size() && pieces.State() == CHttpAnswer::EState::Incomplete;
         at += piece)
        pieces.Feed(bytes.data() + at, std::min(piece, bytes.size() - at));
    pieces.Close();
    if (whole.State() != pieces.State() ||
        (whole.State() == CHttpAnswer::EState::Complete &&
         (whole.Status() != pieces.Status() || whole.Body() != pieces.Body())))
        std::abort();
    if (whole.Body().size() > CHttpAnswer::kMaxBytes)
        std::abort();

    const std::string& body = whole.State() == CHttpAnswer::EState::Complete ? whole.Body() : bytes;
    SGatewayDescription description;
    if (SGatewayDescription::Parse(body, SGatewayUrl{"192.168.1.1", 5000, "/d.xml"}, description) ==
            SGatewayDescription::EParse::Ok &&
        (description.connection.control.host != "192.168.1.1" ||
         description.interfaceConfig.control.host != "192.168.1.1"))
        std::abort(); // a service elsewhere than the description's host is never polled
    const SSoapMessage reply = SSoapMessage::Read(whole.Status(), body);

    // Totals of counters never go down within a connection.
    CCounterUnwrap counter;
    std::int64_t last = 0;
    for (const auto& [name, value] : reply.values) {
        std::uint64_t figure = 0;
        for (const char c : value)
            figure = figure * 31 + static_cast<unsigned char>(c);
        const std::int64_t total = counter.Next(figure, true);
        if (total < last)
            std::abort();
        last = total;
    }
    return 0;
}
