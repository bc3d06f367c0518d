// The response-parsing helpers and the readings record's text conversions on any text.
#include "core/RouterDriver.h"
#include "core/RouterInfo.h"
#include "fuzz/FuzzInput.h"

// Cuts the input into two marks and a text, runs the parsers on them, then updates and formats one
// readings record. No result is checked, so only a crash or sanitizer report shows a failure.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CFuzzInput input(data, size);
    // A length byte of 10 takes 10 % 8 = 2 bytes; input that runs out leaves later pieces empty.
    const std::string start = input.Bytes(input.Byte() % 8);
    const std::string end = input.Bytes(input.Byte() % 4);
    const std::string text = input.Rest();

    std::string value;
    CRouterDriver::ExtractField(text, value, start, end);
    CRouterDriver::ParseNumber(text);
    CRouterDriver::ParseClockDuration(text);
    CRouterDriver::ParseWordDuration(text);

    CRouterInfo info;
    info.UpdateOnline(CRouterDriver::ParseNumber(start), CRouterDriver::ParseNumber(end), text,
                      value, text, value, text, start, end, 0);
    // Reuses the record, so this update starts from whatever the first one left.
    info.UpdateOnline(1, 1, value, value, text, value, text, value, text, 1);
    info.FormatAvgDownSpeed(1);
    info.FormatCurDownSpeed(1);
    info.FormatDownRate();
    info.FormatBytesDown();
    return 0;
}
