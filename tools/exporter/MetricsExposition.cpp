/*
 * Writes the statuses of the routers as a metrics page, driven by one static table of families.
 * Each family pairs its name, type and help with a function that turns a router's status into zero
 * or more samples; Render walks the table, and for each family the routers, appending one line per
 * sample. A figure that is not known becomes an empty sample set, so its line is simply missing.
 * Numbers are formatted into fixed buffers inside the samples, and the extra labels are borrowed
 * pointers to text that lives as long as the program.
 */
#include "tools/exporter/MetricsExposition.h"

#include "tools/exporter/FailureReasons.h"

#include <charconv>
#include <cstdint>
#include <functional>
#include <optional>

namespace {

constexpr std::uint8_t kUnknownLoad = 255;
constexpr double kPercent = 100.0;

// A value's text, made without taking memory: the page of 10,000 routers has 200,000 of them.
struct SValue
{
    // Room for the longest text of either kind: 20 characters for a 64-bit integer, 24 for the
    // shortest form of a double. The text has no terminating zero, so it must be read together
    // with length.
    char text[32];
    std::size_t length = 0;
};

SValue Integer(std::int64_t value)
{
    SValue made;
    made.length = static_cast<std::size_t>(
        std::to_chars(made.text, made.text + sizeof made.text, value).ptr - made.text);
    return made;
}

SValue Decimal(double value)
{
    SValue made;
    made.length = static_cast<std::size_t>(
        std::to_chars(made.text, made.text + sizeof made.text, value).ptr - made.text);
    return made;
}

// One sample of a family for one router: extra labels after router and model, and the value.
struct SSample
{
    // Not owned: it has to outlive the sample, as string literals and the strings behind
    // ReasonLabels do.
    const char* labels; // `name="value"` pairs after router and model, comma-led; or empty
    SValue value;
};

// The samples of one family for one router: at most one per failure reason.
struct SSamples
{
    // Add does not check for room, so a family may give no more samples than there are failure
    // reasons; Directions needs two places.
    SSample items[kFailureReasonCount];
    std::size_t count = 0;
    void Add(const char* labels, const SValue& value) { items[count++] = {labels, value}; }
};

using SampleSource = std::function<SSamples(const SRouterStatus&)>;

struct SFamily
{
    const char* name;
    const char* type;
    const char* help;
    SampleSource samples;
};

// No value gives an empty set, for which Render writes no line.
SSamples One(std::optional<SValue> value)
{
    SSamples samples;
    if (value)
        samples.Add("", *value);
    return samples;
}

std::optional<SValue> KnownCount(std::int64_t value)
{
    if (value < 0)
        return std::nullopt;
    return Integer(value);
}

// A share of 1 rather than a percentage: 37 becomes 0.37, while the marker for an unknown load
// gives no sample.
std::optional<SValue> KnownLoad(std::uint8_t percent)
{
    if (percent == kUnknownLoad)
        return std::nullopt;
    return Decimal(percent / kPercent);
}

// `,reason="..."` of each failure reason, made once.
const char* ReasonLabels(std::size_t reason)
{
    // Built at the first call and never changed afterwards, so the pointers handed out from it
    // stay valid.
    static const std::vector<std::string> labels = [] {
        std::vector<std::string> made;
        for (const SFailureReason& known : kFailureReasons)
            made.push_back(std::string(",reason=\"") + known.label + "\"");
        return made;
    }();
    return labels[reason].c_str();
}

constexpr std::int64_t kBitsPerByte = 8;

std::int64_t LineRateBytes(std::int32_t rate)
{
    const std::int64_t bits = CRouterInfo::SiBitsPerSecond(rate);
    // The sign is tested before the division, because integer division rounds towards zero: -1 / 8
    // would be 0 and pass for a real rate of nothing. A rate of 8,000,000 bits becomes 1,000,000
    // bytes.
    return bits < 0 ? -1 : bits / kBitsPerByte;
}

// The down and up readings of a router, each with its direction label.
SSamples Directions(const SRouterStatus& router, std::int64_t down, std::int64_t up)
{
    SSamples samples;
    // A router that is down gives neither direction, whatever its readings still hold. For one
    // that is up, each direction is judged by itself, so an unknown upstream figure does not hide
    // the downstream one.
    if (!router.up)
        return samples;
    if (down >= 0)
        samples.Add(",direction=\"down\"", Integer(down));
    if (up >= 0)
        samples.Add(",direction=\"up\"", Integer(up));
    return samples;
}

// A reading of a router that answered its last poll.
SampleSource Reading(std::function<std::optional<SValue>(const CRouterInfo&)> read)
{
    // The reader is captured by value, as the returned function stays in the static table long
    // after this call. It is not called for a router that is down.
    return [read](const SRouterStatus& router) {
        return router.up ? One(read(router.readings)) : SSamples();
    };
}

const std::vector<SFamily>& Families()
{
    // The order here is the order of the page. A new family needs only an entry here, provided its
    // samples fit in SSamples.
    static const std::vector<SFamily> families = {
        {"corvalink_up", "gauge", "1 when the last poll of the router succeeded, else 0.",
         [](const SRouterStatus& router) { return One(Integer(router.up ? 1 : 0)); }},
        {"corvalink_line_up", "gauge",
         "1 when the DSL line is up, 0 when it is down; left out where the model does not tell "
         "the line from the PPP link.",
         Reading([](const CRouterInfo& info) -> std::optional<SValue> {
             if (info.lineState == CRouterInfo::ELineState::Unknown)
                 return std::nullopt;
             return Integer(info.lineState == CRouterInfo::ELineState::Up ? 1 : 0);
         })},
        {"corvalink_ppp_up", "gauge", "1 when the PPP link is up, 0 when it is down.",
         Reading([](const CRouterInfo& info) -> std::optional<SValue> {
             return Integer(info.connected ? 1 : 0);
         })},
        {"corvalink_line_rate_bytes_per_second", "gauge",
         "Line rate of the DSL connection (SI: the router's kbps x 1000 / 8).",
         [](const SRouterStatus& router) {
             return Directions(router, LineRateBytes(router.readings.downRate),
                               LineRateBytes(router.readings.upRate));
         }},
        {"corvalink_transferred_bytes_total", "counter",
         "Bytes carried by the PPP link, as the router counts them.",
         [](const SRouterStatus& router) {
             return Directions(router, router.readings.bytesDown, router.readings.bytesUp);
         }},
        {"corvalink_connection_seconds", "gauge", "Age of the PPP connection.",
         Reading([](const CRouterInfo& info) { return KnownCount(info.connectionDuration); })},
        {"corvalink_router_uptime_seconds", "gauge", "Time since the router started.",
         Reading([](const CRouterInfo& info) { return KnownCount(info.uptime); })},
        {"corvalink_network_load_ratio", "gauge",
         "Network utilisation that the router reports (1 = 100 %).",
         Reading([](const CRouterInfo& info) { return KnownLoad(info.networkLoad); })},
        {"corvalink_processor_load_ratio", "gauge",
         "Processor utilisation that the router reports (1 = 100 %).",
         Reading([](const CRouterInfo& info) { return KnownLoad(info.processorLoad); })},
        {"corvalink_poll_duration_seconds", "gauge", "Time the last successful poll took.",
         [](const SRouterStatus& router) {
             // Judged by the value alone, not by router.up: a router that is down still shows a
             // duration if its status carries one. The timestamp family below works the same way.
             if (router.pollDurationSeconds < 0)
                 return SSamples();
             return One(Decimal(router.pollDurationSeconds));
         }},
        {"corvalink_poll_failures_total", "counter",
         "Sessions with the router that ended in a failure, by reason.",
         [](const SRouterStatus& router) {
             SSamples samples;
             // Reasons that have not occurred are written too, with 0, and for routers that are
             // down as well, so the set of series does not change when a first failure comes.
             for (std::size_t i = 0; i < kFailureReasonCount; ++i)
                 samples.Add(ReasonLabels(i),
                             Integer(static_cast<std::int64_t>(router.failures[i])));
             return samples;
         }},
        {"corvalink_last_poll_timestamp_seconds", "gauge",
         "Time of the last successful poll, in seconds since the epoch.",
         [](const SRouterStatus& router) {
             if (router.lastPollTimestampSeconds < 0)
                 return SSamples();
             return One(Decimal(router.lastPollTimestampSeconds));
         }},
    };
    return families;
}

} // namespace

std::string CMetricsExposition::Render(const std::vector<SRouterStatus>& routers)
{
    std::string text;
    Render(routers, text);
    return text;
}

// Appends without clearing, so a caller that reuses a buffer has to empty it first.
void CMetricsExposition::Render(const std::vector<SRouterStatus>& routers, std::string& text)
{
    // Each router's labels once, not once a family.
    std::vector<std::string> labels;
    labels.reserve(routers.size());
    // The brace is left open here, so that a sample can add its own labels before Render closes
    // it: {router="a",model="b" followed by ,direction="down" and then the closing brace.
    for (const SRouterStatus& router : routers)
        labels.push_back("{router=\"" + EscapeLabel(router.name) + "\",model=\"" +
                         EscapeLabel(router.model) + "\"");
    constexpr std::size_t kBytesPerRouter = 1600; // what a router with every figure takes
    // An estimate, not a limit: 10 routers reserve 16,000 + 4,096 bytes beyond the text already
    // there, and a longer page merely makes the string grow.
    text.reserve(text.size() + routers.size() * kBytesPerRouter + 4096);
    // Families form the outer loop because the format wants all lines of one metric together,
    // under its HELP and TYPE. Those two lines appear even when no router has a sample.
    for (const SFamily& family : Families()) {
        text.append("# HELP ").append(family.name).append(" ").append(family.help).append("\n");
        text.append("# TYPE ").append(family.name).append(" ").append(family.type).append("\n");
        for (std::size_t i = 0; i < routers.size(); ++i) {
            const SSamples samples = family.samples(routers[i]);
            for (std::size_t j = 0; j < samples.count; ++j) {
                const SSample& sample = samples.items[j];
                text.append(family.name)
                    .append(labels[i])
                    .append(sample.labels)
                    .append("} ")
                    .append(sample.value.text, sample.value.length)
                    .append("\n");
            }
        }
    }
}

std::string CMetricsExposition::EscapeLabel(const std::string& value)
{
    std::string escaped;
    // One pass over the input, so the backslashes added are not escaped again: a"b becomes a\"b.
    // Bytes of multi-byte UTF-8 characters never equal the three tested and pass unchanged.
    for (const char c : value) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '"')
            escaped += "\\\"";
        else if (c == '\n')
            escaped += "\\n";
        else
            escaped += c;
    }
    return escaped;
}

std::string CMetricsExposition::FormatValue(double value)
{
    // Goes through the same conversion as the samples, so the text matches what the page shows for
    // that double.
    const SValue made = Decimal(value);
    return std::string(made.text, made.length);
}
