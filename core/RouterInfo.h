#pragma once

#include <cstdint>
#include <ctime>
#include <string>

class IReadingsListener;

// One set of router readings with the statistics derived from successive readings. Every field
// has an unknown value (-1, -1.0, 255 or the empty text) instead of a validity flag.
class CRouterInfo
{
public:
    CRouterInfo();
    CRouterInfo(const CRouterInfo& other);
    CRouterInfo& operator=(const CRouterInfo& other);
    virtual ~CRouterInfo();

    void SetListener(IReadingsListener* newListener);

    bool UpdateOnline(std::int32_t statsSeconds, std::int32_t connectionSeconds,
                      const std::string& downRateText, const std::string& upRateText,
                      const std::string& bytesDownText, const std::string& bytesUpText,
                      const std::string& ipText, const std::string& networkText,
                      const std::string& processorText, std::int32_t uptimeSeconds);
    bool UpdateOffline(const std::string& networkText, const std::string& processorText,
                       std::int32_t uptimeSeconds);
    void ResetActivity();

    void SetStatusMessage(std::int32_t stringId) { statusMessage = stringId; }
    std::int32_t GetStatusMessage() const { return statusMessage; }
    bool IsStatsValid() const { return statsValid; }
    bool HoursExceeded(std::int32_t hours) const;
    bool MegabytesExceeded(std::int32_t megabytes) const;
    // The time the connection was established and the current time.
    void GetStartTime(std::time_t& start, std::time_t& now) const;

    // Digit-only conversions; an empty text, another byte or a value too large fails.
    static std::int32_t ParseRate(const std::string& text);    // failure -1
    static std::int64_t ParseCounter(const std::string& text); // failure -1
    static std::uint8_t ParsePercent(const std::string& text); // failure 255, modulo 256
    // A line rate of the record in SI bits per second (the router's kbps times 1000), as the
    // samples log and the exporter carry it; -1 when unknown. The window shows the router's
    // own figure.
    static std::int64_t SiBitsPerSecond(std::int32_t rate);

    // Text forms of the fields; unknown values give the placeholder.
    std::string FormatUptime() const;
    std::string FormatStatus() const;
    std::string FormatAddress() const;
    std::string FormatConnectionDuration(bool withSeconds) const;
    std::string FormatNetworkLoad() const;
    std::string FormatProcessorLoad() const;
    std::string FormatDownRate() const;
    std::string FormatUpRate() const;
    std::string FormatBytesDown() const;
    std::string FormatBytesUp() const;
    std::string FormatAvgDownSpeed(int unit) const;
    std::string FormatAvgUpSpeed(int unit) const;
    std::string FormatCurDownSpeed(int unit) const;
    std::string FormatCurUpSpeed(int unit) const;
    std::string FormatMinDownSpeed(int unit) const;
    std::string FormatMinUpSpeed(int unit) const;
    std::string FormatMaxDownSpeed(int unit) const;
    std::string FormatMaxUpSpeed(int unit) const;
    std::string FormatStatsDuration(bool withSeconds) const;

    // The record's fields, public as in a plain record: the user interface reads copies.
    std::int32_t statsDuration;
    double avgDownSpeed;
    double avgUpSpeed;
    std::int32_t connectionDuration;
    std::int32_t downRate; // bits per second
    std::int32_t upRate;
    bool connected;
    double curDownSpeed;
    double curUpSpeed;
    std::int64_t bytesDown;
    std::int64_t bytesUp;
    std::string ipAddress;
    std::int32_t statusMessage;
    bool statsValid;
    double maxDownSpeed;
    double maxUpSpeed;
    double minDownSpeed;
    double minUpSpeed;
    std::uint8_t networkLoad;
    std::uint8_t processorLoad;
    IReadingsListener* listener; // not owned
    std::int32_t uptime;

    // Beyond the window's fields: the DSL line's own state, which a poll sets where its dialect
    // tells the line apart from the PPP link (the window shows only the link's).
    enum class ELineState : std::uint8_t
    {
        Unknown,
        Down,
        Up
    };
    ELineState lineState = ELineState::Unknown;
    void SetLineUp(bool up) { lineState = up ? ELineState::Up : ELineState::Down; }

private:
    void ForgetConnection();
    void ForgetSpeeds();
    void SetAverages(std::int64_t rx, std::int64_t tx, std::int32_t statsSeconds);
    void DeriveCurrentSpeeds(std::int64_t rx, std::int64_t tx, std::int32_t connectionSeconds);
};
