/*
 * Turns the text fields of one router poll into numbers and derives average, current, lowest and
 * highest speeds from successive polls. UpdateOnline and UpdateOffline parse into locals before
 * they change a field, so a poll they reject leaves the previous readings as they were. The
 * current speeds are differences from the stored readings and have to be derived before the new
 * ones overwrite them. A listener hears that a connection ended while the fields still hold its
 * last figures, and that readings were updated once all of them are stored.
 */
#include "core/RouterInfo.h"

#include "core/DecimalText.h"
#include "core/ReadingsListener.h"

#include <limits>
#include <string_view>

namespace {

// A text cut out of a router answer goes to the window, the clipboard and the history file: it
// is short and printable UTF-8 whatever the router sends. Control characters (C0, DEL and the
// C1 range, which terminals take as escapes) and bytes that are not UTF-8 each become '?'.
constexpr std::size_t kRouterTextLimit = 255;
constexpr char kReplacement = '?';

// The length of the printable UTF-8 character at the start of `rest`, or 0 for a control
// character or a byte that starts no valid sequence (overlong forms, surrogates and code points
// beyond U+10FFFF included).
std::size_t PrintableCharacterLength(std::string_view rest)
{
    // `rest` must not be empty. The unsigned cast matters where char is signed: 0xC3 would
    // otherwise be negative and pass for ASCII.
    const auto lead = static_cast<unsigned char>(rest[0]);
    if (lead < 0x80)
        return lead >= 0x20 && lead != 0x7F ? 1 : 0;
    std::size_t length = 0;
    char32_t point = 0;
    // 0xC0 and 0xC1 could start only overlong forms, so the two-byte leads begin at 0xC2.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07u;
    } else {
        return 0;
    }
    // A character cut in two by the 255-byte limit ends up here, and each of its remaining bytes
    // becomes '?'.
    if (rest.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(rest[i]);
        if ((next & 0xC0u) != 0x80u)
            return 0;
        point = (point << 6) | (next & 0x3Fu);
    }
    // The smallest code point that needs each length, indexed by that length. E0 80 AF decodes to
    // 0x2F, below the 0x800 of three bytes, and is refused as overlong; C2 85 decodes to 0x85 and
    // is refused as a C1 control.
    constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool valid = point >= kShortest[length] && point <= 0x10FFFF &&
                       !(point >= 0xD800 && point <= 0xDFFF) && !(point >= 0x80 && point <= 0x9F);
    return valid ? length : 0;
}

// The result never outgrows the cut text, because a refused byte is replaced by exactly one byte.
std::string RouterText(const std::string& text)
{
    const std::string_view cut = std::string_view(text).substr(0, kRouterTextLimit);
    std::string clean;
    clean.reserve(cut.size());
    for (std::size_t at = 0; at < cut.size();) {
        const std::size_t length = PrintableCharacterLength(cut.substr(at));
        if (length == 0) {
            clean += kReplacement;
            // Only the one bad byte is skipped, so a good character right after it survives: E2 41
            // becomes "?A".
            ++at;
        } else {
            clean.append(cut.substr(at, length));
            at += length;
        }
    }
    return clean;
}

constexpr double kUnknownSpeed = -1.0;
constexpr std::uint8_t kUnknownPercent = 255;
constexpr std::int64_t kBytesPerMegabyte = 1048576;
constexpr std::int64_t kSecondsPerHour = 3600;
constexpr std::int32_t kBitsPerKilobit = 1024;

using decimal_text::IsDigit;

// The utilisation texts are read only when the model reports both; otherwise both are unknown.
bool ParseLoads(const std::string& networkText, const std::string& processorText,
                std::uint8_t& network, std::uint8_t& processor)
{
    // Set first, so that "37" with an empty second text still succeeds and reports both loads as
    // unknown.
    network = processor = kUnknownPercent;
    if (networkText.empty() || processorText.empty())
        return true;
    network = CRouterInfo::ParsePercent(networkText);
    processor = CRouterInfo::ParsePercent(processorText);
    return network != kUnknownPercent && processor != kUnknownPercent;
}

} // namespace

CRouterInfo::CRouterInfo()
    : statsDuration(-1), avgDownSpeed(kUnknownSpeed), avgUpSpeed(kUnknownSpeed),
      connectionDuration(-1), downRate(-1), upRate(-1), connected(false),
      curDownSpeed(kUnknownSpeed), curUpSpeed(kUnknownSpeed), bytesDown(-1), bytesUp(-1),
      statusMessage(0), statsValid(false), maxDownSpeed(kUnknownSpeed), maxUpSpeed(kUnknownSpeed),
      minDownSpeed(kUnknownSpeed), minUpSpeed(kUnknownSpeed), networkLoad(kUnknownPercent),
      processorLoad(kUnknownPercent), listener(nullptr), uptime(-1)
{
}

// The copy takes the listener pointer along, so an update of the copy notifies the same listener.
CRouterInfo::CRouterInfo(const CRouterInfo& other) = default;
CRouterInfo& CRouterInfo::operator=(const CRouterInfo& other) = default;
CRouterInfo::~CRouterInfo() = default;

void CRouterInfo::SetListener(IReadingsListener* newListener)
{
    listener = newListener;
}

std::int32_t CRouterInfo::ParseRate(const std::string& text)
{
    return static_cast<std::int32_t>(
        decimal_text::Parse(text, std::numeric_limits<std::int32_t>::max()));
}

std::int64_t CRouterInfo::ParseCounter(const std::string& text)
{
    return decimal_text::Parse(text, std::numeric_limits<std::int64_t>::max());
}

std::uint8_t CRouterInfo::ParsePercent(const std::string& text)
{
    if (text.empty())
        return kUnknownPercent;
    std::uint8_t value = 0;
    for (char c : text) {
        if (!IsDigit(c))
            return kUnknownPercent;
        // "300" runs through 3 and 30 to 300 - 256 = 44.
        value = static_cast<std::uint8_t>(value * 10 + (c - '0')); // modulo 256 by design
    }
    return value;
}

bool CRouterInfo::UpdateOnline(std::int32_t statsSeconds, std::int32_t connectionSeconds,
                               const std::string& downRateText, const std::string& upRateText,
                               const std::string& bytesDownText, const std::string& bytesUpText,
                               const std::string& ipText, const std::string& networkText,
                               const std::string& processorText, std::int32_t uptimeSeconds)
{
    const std::int32_t down = ParseRate(downRateText);
    const std::int32_t up = ParseRate(upRateText);
    const std::int64_t rx = ParseCounter(bytesDownText);
    const std::int64_t tx = ParseCounter(bytesUpText);
    std::uint8_t network = kUnknownPercent;
    std::uint8_t processor = kUnknownPercent;
    if (!ParseLoads(networkText, processorText, network, processor))
        return false;
    // One unreadable figure rejects the whole poll, so rates and counters of different polls are
    // never mixed.
    if (down == -1 || up == -1 || rx == -1 || tx == -1)
        return false;
    // The line rates are kept in bits per second; a kbps figure beyond that range is not a rate.
    if (down > std::numeric_limits<std::int32_t>::max() / kBitsPerKilobit ||
        up > std::numeric_limits<std::int32_t>::max() / kBitsPerKilobit)
        return false;

    // The first poll of a connection has no earlier counters to subtract, so it yields averages at
    // most; current speeds need a second poll.
    if (!connected) {
        connected = true;
        if (statsSeconds != 0)
            SetAverages(rx, tx, statsSeconds);
    } else if (connectionDuration > connectionSeconds) {
        // The connection was re-established between two polls.
        if (listener != nullptr)
            listener->OnConnectionEnded();
        // A duration that fell, say from 7200 to 30 seconds, means new counters. The old extremes
        // must not be compared with the new connection's speeds, and no current speed is derived
        // across the break.
        ForgetSpeeds();
        // Zero seconds of statistics would be a division by zero. Here the averages of the ended
        // connection are cleared instead; on a continuing connection they simply stay as they
        // were.
        if (statsSeconds != 0) {
            SetAverages(rx, tx, statsSeconds);
        } else {
            avgDownSpeed = kUnknownSpeed;
            avgUpSpeed = kUnknownSpeed;
            statusMessage = 0;
            statsValid = false;
        }
    } else if (statsSeconds != 0) {
        SetAverages(rx, tx, statsSeconds);
        // Reads connectionDuration, bytesDown and bytesUp of the previous poll, so it must run
        // before the assignments below.
        DeriveCurrentSpeeds(rx, tx, connectionSeconds);
    }

    statsDuration = statsSeconds;
    connectionDuration = connectionSeconds;
    // The range check above admits at most 2097151, which gives 2147482624 and still fits 32 bits.
    downRate = down * kBitsPerKilobit;
    upRate = up * kBitsPerKilobit;
    bytesDown = rx;
    bytesUp = tx;
    ipAddress = RouterText(ipText);
    uptime = uptimeSeconds;
    networkLoad = network;
    processorLoad = processor;
    if (listener != nullptr)
        listener->OnReadingsUpdated();
    return true;
}

// Callers make sure that statsSeconds is not zero. The counters are converted before the division
// to keep the fraction: 100 bytes in 8 seconds are 12.5 bytes per second, not 12.
void CRouterInfo::SetAverages(std::int64_t rx, std::int64_t tx, std::int32_t statsSeconds)
{
    statusMessage = 0;
    statsValid = true;
    avgDownSpeed = static_cast<double>(rx) / statsSeconds;
    avgUpSpeed = static_cast<double>(tx) / statsSeconds;
}

void CRouterInfo::DeriveCurrentSpeeds(std::int64_t rx, std::int64_t tx,
                                      std::int32_t connectionSeconds)
{
    // Not negative here, since UpdateOnline treats a shorter duration as a new connection. From
    // 100 to 110 seconds and from 5000 to 25000 bytes the speed is 20000 / 10 = 2000 bytes per
    // second.
    const std::int64_t elapsed = static_cast<std::int64_t>(connectionSeconds) - connectionDuration;
    if (elapsed == 0)
        return; // two polls within one second of the router's clock
    // A counter that went backwards gives no speed rather than a negative one.
    auto speed = [elapsed](std::int64_t now, std::int64_t before) {
        // Subtract the counters as integers: as doubles, counters above 2^53 lose the difference.
        const double value = static_cast<double>(now - before) / static_cast<double>(elapsed);
        // The floor of zero also keeps a computed speed from ever equalling -1.0, the unknown mark
        // that the comparisons below test for exactly.
        return value < 0.0 ? 0.0 : value;
    };
    curDownSpeed = speed(rx, bytesDown);
    curUpSpeed = speed(tx, bytesUp);
    // The first speed derived becomes both the lowest and the highest.
    if (minDownSpeed == kUnknownSpeed || minDownSpeed > curDownSpeed)
        minDownSpeed = curDownSpeed;
    if (minUpSpeed == kUnknownSpeed || minUpSpeed > curUpSpeed)
        minUpSpeed = curUpSpeed;
    if (maxDownSpeed == kUnknownSpeed || maxDownSpeed < curDownSpeed)
        maxDownSpeed = curDownSpeed;
    if (maxUpSpeed == kUnknownSpeed || maxUpSpeed < curUpSpeed)
        maxUpSpeed = curUpSpeed;
}

bool CRouterInfo::UpdateOffline(const std::string& networkText, const std::string& processorText,
                                std::int32_t uptimeSeconds)
{
    std::uint8_t network = kUnknownPercent;
    std::uint8_t processor = kUnknownPercent;
    if (!ParseLoads(networkText, processorText, network, processor))
        return false;
    // Only the change from online to offline is announced; further offline polls just refresh the
    // loads and the uptime.
    if (connected) {
        if (listener != nullptr)
            listener->OnConnectionEnded();
        ForgetConnection();
    }
    networkLoad = network;
    processorLoad = processor;
    uptime = uptimeSeconds;
    if (listener != nullptr)
        listener->OnReadingsUpdated();
    return true;
}

void CRouterInfo::ForgetSpeeds()
{
    curDownSpeed = curUpSpeed = kUnknownSpeed;
    minDownSpeed = minUpSpeed = kUnknownSpeed;
    maxDownSpeed = maxUpSpeed = kUnknownSpeed;
}

// Leaves the loads, the uptime, the line state and the listener alone, as they do not belong to
// the connection. With `connected` false, the next online poll counts as a first one.
void CRouterInfo::ForgetConnection()
{
    statsDuration = connectionDuration = downRate = upRate = -1;
    bytesDown = bytesUp = -1;
    avgDownSpeed = avgUpSpeed = kUnknownSpeed;
    ForgetSpeeds();
    ipAddress.clear();
    connected = false;
    statusMessage = 0;
    statsValid = false;
}

// Restarts the extremes from the next derived speed; the current speeds and averages stay.
void CRouterInfo::ResetActivity()
{
    minDownSpeed = minUpSpeed = kUnknownSpeed;
    maxDownSpeed = maxUpSpeed = kUnknownSpeed;
}

bool CRouterInfo::HoursExceeded(std::int32_t hours) const
{
    // Widened first, because 600000 hours are 2160000000 seconds, too many for 32 bits. The limit
    // itself does not exceed: with one hour, 3600 seconds give false and 3601 true.
    return static_cast<std::int64_t>(hours) * kSecondsPerHour < connectionDuration;
}

// Each direction is held against the limit by itself, not their sum. Unknown counters of -1 stay
// below any limit from zero up.
bool CRouterInfo::MegabytesExceeded(std::int32_t megabytes) const
{
    const std::int64_t limit = static_cast<std::int64_t>(megabytes) * kBytesPerMegabyte;
    return limit < bytesDown || limit < bytesUp;
}

void CRouterInfo::GetStartTime(std::time_t& start, std::time_t& now) const
{
    now = std::time(nullptr);
    // Counts back from the present by the duration of the last poll, so the start is late by the
    // age of that poll.
    start = now - connectionDuration;
}
