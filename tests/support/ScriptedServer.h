#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A raw TCP peer on 127.0.0.1 that plays a script to each client it accepts: chunks of bytes,
// pauses, waits for what the client sends, a close or a reset. What the client sent is kept,
// except during a flood.
class CScriptedServer
{
public:
    struct SStep
    {
        enum Kind
        {
            Send,    // send `bytes`
            Pause,   // sleep `milliseconds`
            Expect,  // read until `bytes` has arrived (or the client goes, or 5 s pass)
            Close,   // orderly close
            Reset,   // close with RST
            Hang,    // keep the connection open, reading nothing, until the server stops
            Flood,   // send `bytes` again and again, taking in and dropping what the client
                     // sends, until the client goes or the server stops
            NoDelay, // from now on each Send goes at once in a segment of its own (TCP_NODELAY),
                     // not held until the one before is acknowledged
        } kind;
        std::string bytes;
        int milliseconds = 0;
    };
    using Script = std::vector<SStep>;

    static SStep Send(std::string bytes) { return {SStep::Send, std::move(bytes), 0}; }
    static SStep Pause(int ms) { return {SStep::Pause, {}, ms}; }
    static SStep Expect(std::string bytes) { return {SStep::Expect, std::move(bytes), 0}; }
    static SStep Close() { return {SStep::Close, {}, 0}; }
    static SStep Reset() { return {SStep::Reset, {}, 0}; }
    static SStep Hang() { return {SStep::Hang, {}, 0}; }
    static SStep Flood(std::string bytes) { return {SStep::Flood, std::move(bytes), 0}; }
    static SStep NoDelay() { return {SStep::NoDelay, {}, 0}; }

    // Listens on a free loopback port; every accepted connection runs `script`.
    explicit CScriptedServer(Script script);
    ~CScriptedServer();
    CScriptedServer(const CScriptedServer&) = delete;
    CScriptedServer& operator=(const CScriptedServer&) = delete;

    unsigned short Port() const { return port; }
    // Everything the clients sent so far, in arrival order.
    std::string Received() const;
    // Waits until the received bytes contain `text` or `timeout` passes.
    bool WaitForReceived(const std::string& text,
                         std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    int Connections() const { return connections.load(); }

private:
    void AcceptLoop();
    void Serve(int client);
    void Drain(int client, bool keep = true);
    bool Flood(int client, const std::string& bytes);

    Script script;
    int listener = -1;
    unsigned short port = 0;
    std::atomic<bool> stopping{false};
    std::atomic<int> connections{0};
    mutable std::mutex lock;
    std::string received;
    std::thread acceptThread;
    std::vector<std::thread> clients;
};
