#pragma once

#include "samples/SamplesLog.h"
#include "ui/graph/GraphWindow.h"
#include "ui/graph/SpeedChart.h"

#include <QTest>
#include <cstdint>
#include <vector>

// Samples of one steady connection for the graph tests: a reading every `step` seconds with
// known speeds and line rates.
inline SSample GraphSample(std::int64_t time, double downSpeed = 2048.0, double upSpeed = 512.0)
{
    SSample sample;
    sample.time = time;
    sample.utcOffset = 3600;
    sample.lineUp = sample.pppUp = true;
    sample.downRate = 8192 * 1024;
    sample.upRate = 1024 * 1024;
    sample.bytesReceived = (time - 1798000000) * 2048;
    sample.bytesSent = (time - 1798000000) * 512;
    sample.downSpeed = downSpeed;
    sample.upSpeed = upSpeed;
    sample.connectionSeconds = time - 1798000000;
    sample.uptimeSeconds = time - 1797990000;
    return sample;
}

// The same link down: nothing known but the router's uptime.
inline SSample DownSample(std::int64_t time)
{
    SSample sample;
    sample.time = time;
    sample.utcOffset = 3600;
    sample.uptimeSeconds = time - 1797990000;
    return sample;
}

// One line as the chart draws it: each column's first reading time and mean, in bytes per
// second; a new line wherever a column does not join the one before.
struct SDrawnPoint
{
    std::int64_t time;
    double mean;
};
using DrawnLine = std::vector<SDrawnPoint>;

inline std::vector<DrawnLine> LinesOf(const CSpeedChart& chart, CSpeedChart::ETrack track)
{
    std::vector<DrawnLine> lines;
    for (const CSpeedTrack::SColumn& column : chart.ColumnsOf(track)) {
        if (!column.joinsPrevious || lines.empty())
            lines.emplace_back();
        lines.back().push_back({column.first, column.mean});
    }
    return lines;
}

// Waits until the window has read what it asked the files for.
inline bool WaitRead(const CGraphWindow& window)
{
    return QTest::qWaitFor([&window] { return !window.Loading(); }, 10000);
}
