// A samples file of any content read back, its lines reformatted and read again, and the
// usage totals summed over what was read.
#include "fuzz/FuzzFolder.h"
#include "samples/SampleLine.h"
#include "samples/SamplesReader.h"
#include "samples/UsageTotals.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CFuzzFolder::Write("Samples.csv", std::string(reinterpret_cast<const char*>(data), size));
    std::vector<SSample> samples;
    if (!CSamplesReader::ReadFile(CFuzzFolder::File("Samples.csv"),
                                  [&samples](const SSample& sample) { samples.push_back(sample); }))
        std::abort();

    CUsageTotals totals;
    for (const SSample& sample : samples) {
        // A sample read back formats to a line that reads back to a sample formatting the same.
        const std::string line = CSampleLine::Format(sample);
        SSample again;
        if (!CSampleLine::Parse(line, again) || CSampleLine::Format(again) != line ||
            again.time != sample.time || again.utcOffset != sample.utcOffset ||
            again.bytesReceived != sample.bytesReceived || again.bytesSent != sample.bytesSent)
            std::abort();
        totals.Add(sample);
        const CUsageTotals::SUsage day =
            totals.Day(SCivilDate::AtOffset(sample.time, sample.utcOffset));
        if (day.received < 0 || day.sent < 0)
            std::abort();
    }
    return 0;
}
