#pragma once

#include <string>

// A plain HTTP/1.1 client over loopback TCP for the exporter's tests.
struct SHttpResult
{
    bool answered = false; // a whole status line came back
    int status = 0;
    std::string headers;
    std::string body;
};

class CHttpClient
{
public:
    // GET `path` from 127.0.0.1:`port` with "Connection: close", read to the end.
    static SHttpResult Get(unsigned short port, const std::string& path, int timeoutMs = 5000);
    // Sends `request` as it is and reads the answer to the end (or the timeout).
    static SHttpResult Exchange(unsigned short port, const std::string& request, int timeoutMs);
    // A connected socket to 127.0.0.1:`port`, or -1.
    static int Connect(unsigned short port);
};
