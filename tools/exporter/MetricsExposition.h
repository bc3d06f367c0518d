#pragma once

#include "tools/exporter/RouterStatus.h"

#include <string>
#include <vector>

// The routers' statuses in Prometheus's text exposition format 0.0.4: every family with its
// HELP and TYPE lines, then one sample per router (and direction or reason) in the order of the
// configuration. Values the routers did not report are left out, never written as -1.
class CMetricsExposition
{
public:
    static constexpr const char* kContentType = "text/plain; version=0.0.4; charset=utf-8";

    static std::string Render(const std::vector<SRouterStatus>& routers);
    // Appends the page to `text`, whose room is kept from one page to the next.
    static void Render(const std::vector<SRouterStatus>& routers, std::string& text);

    // A label value with backslash, double quote and line feed escaped.
    static std::string EscapeLabel(const std::string& value);
    // The shortest decimal text that reads back as the same double.
    static std::string FormatValue(double value);
};
