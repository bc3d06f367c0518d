#pragma once

#include "core/ReadingsListener.h"
#include "core/RouterDriver.h"
#include "core/RouterInfo.h"
#include "tests/support/ScriptedSocket.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// A driver of class TDriver on a scripted router, with prompt waits on the router's own clock.
template <class TDriver> struct TScriptedDriver
{
    TScriptedDriver() { driver.Attach(&router); }

    CScriptedSocket router;
    TDriver driver;
};

// Counts what a record tells its listener.
class CCountingListener final : public IReadingsListener
{
public:
    void OnConnectionEnded() override { ++ended; }
    void OnReadingsUpdated() override { ++updated; }
    int ended = 0;
    int updated = 0;
};

// Every field of two records, the listener included.
inline void ExpectSameRecord(const CRouterInfo& expected, const CRouterInfo& actual)
{
    EXPECT_EQ(expected.statsDuration, actual.statsDuration);
    EXPECT_EQ(expected.avgDownSpeed, actual.avgDownSpeed);
    EXPECT_EQ(expected.avgUpSpeed, actual.avgUpSpeed);
    EXPECT_EQ(expected.connectionDuration, actual.connectionDuration);
    EXPECT_EQ(expected.downRate, actual.downRate);
    EXPECT_EQ(expected.upRate, actual.upRate);
    EXPECT_EQ(expected.connected, actual.connected);
    EXPECT_EQ(expected.curDownSpeed, actual.curDownSpeed);
    EXPECT_EQ(expected.curUpSpeed, actual.curUpSpeed);
    EXPECT_EQ(expected.bytesDown, actual.bytesDown);
    EXPECT_EQ(expected.bytesUp, actual.bytesUp);
    EXPECT_EQ(expected.ipAddress, actual.ipAddress);
    EXPECT_EQ(expected.statusMessage, actual.statusMessage);
    EXPECT_EQ(expected.statsValid, actual.statsValid);
    EXPECT_EQ(expected.maxDownSpeed, actual.maxDownSpeed);
    EXPECT_EQ(expected.maxUpSpeed, actual.maxUpSpeed);
    EXPECT_EQ(expected.minDownSpeed, actual.minDownSpeed);
    EXPECT_EQ(expected.minUpSpeed, actual.minUpSpeed);
    EXPECT_EQ(expected.networkLoad, actual.networkLoad);
    EXPECT_EQ(expected.processorLoad, actual.processorLoad);
    EXPECT_EQ(expected.listener, actual.listener);
    EXPECT_EQ(expected.uptime, actual.uptime);
}

// A record that already holds one online reading, so that a poll that must leave it alone has
// something to spoil.
inline CRouterInfo RecordWithReadings()
{
    CRouterInfo info;
    info.UpdateOnline(100, 100, "512", "128", "800", "300", "10.1.1.1", "7", "9", 3600);
    return info;
}

// Router answers written as text files: "@@ line" starts the answer to that line ("@@" alone:
// what the router shows at connect; a line named twice is answered in that order); the lines up
// to the next "@@" are the answer, joined with CR LF and without a line end after the last (the
// prompt). Lines starting with "##" are notes.
class CAnswerFile
{
public:
    using Answers = std::vector<std::pair<std::string, std::string>>;

    static Answers Load(const std::string& name)
    {
        std::ifstream file(std::string(CORVALINK_SOURCE_DIR) + "/tests/drivers/fixtures/" + name);
        EXPECT_TRUE(file.good()) << name;
        Answers answers;
        std::string line;
        std::string* answer = nullptr;
        bool first = true;
        while (std::getline(file, line)) {
            if (line.rfind("##", 0) == 0)
                continue;
            if (line.rfind("@@", 0) == 0) {
                answers.emplace_back(line.size() > 3 ? line.substr(3) : std::string(), "");
                answer = &answers.back().second;
                first = true;
                continue;
            }
            if (answer == nullptr)
                continue;
            if (!first)
                *answer += "\r\n";
            *answer += line;
            first = false;
        }
        return answers;
    }

    // Scripts the router with the file's answers.
    static void Script(CScriptedSocket& router, const std::string& name)
    {
        for (const auto& [line, answer] : Load(name)) {
            if (line.empty())
                router.Greet(answer);
            else
                router.Answer(line, answer);
        }
    }
};
