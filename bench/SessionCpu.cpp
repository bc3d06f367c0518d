// Corvalink's session core polling a router for a given number of polls, as one process whose
// CPU time a harness measures: the session thread, the registry's driver and the readings
// record, started and fed as the main window does, with each poll posted as soon as the
// readings of the one before have arrived.
//
//   bench_session --port N [--host 127.0.0.1] [--model SAR703] [--user admin]
//                 [--password secret] [--polls 1000] [--address TEXT]
//
// --address stands for the whole address setting (a UPnP gateway's description URL).
//
// The prompt waits are the product's own.
#include "bench/BenchOptions.h"
#include "core/PollTimer.h"
#include "core/RouterInfo.h"
#include "core/RouterModels.h"
#include "core/RouterThread.h"
#include "core/SessionEvents.h"
#include "settings/Settings.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace {

struct SOptions
{
    std::string host = "127.0.0.1";
    std::string port;
    std::string model = "SAR703";
    std::string user = "admin";
    std::string password = "secret";
    int polls = 1000;
    std::string address; // in place of host:port
};

// The main window's part, reduced to counting.
class CCountingWindow final : public ISessionEvents, public IPollTimer
{
public:
    void OnSessionCleared() override {}
    void OnHistoryEvent(const CRouterInfo&) override {}
    // Notified after the lock is let go, so that the woken thread does not at once wait for it.
    void OnReadings(const CRouterInfo& info) override
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            ++readings;
            bytesDown = info.bytesDown;
        }
        changed.notify_all();
    }
    void OnFailure(int exitCode) override
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            failure = exitCode;
        }
        changed.notify_all();
    }
    void OnThreadEnded(int) override {}
    bool Start(unsigned) override { return true; }
    bool Stop() override { return true; }

    bool WaitForReadings(int count)
    {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait_for(guard, std::chrono::seconds(30),
                         [&] { return readings >= count || failure != -1; });
        return readings >= count;
    }

    std::mutex lock;
    std::condition_variable changed;
    int readings = 0;
    int failure = -1;
    long long bytesDown = -1;
};

bool ParseOptions(int argc, char** argv, SOptions& options)
{
    const bool known =
        ReadBenchOptions(argc, argv,
                         {{"--host", [&](const char* value) { options.host = value; }},
                          {"--port", [&](const char* value) { options.port = value; }},
                          {"--model", [&](const char* value) { options.model = value; }},
                          {"--user", [&](const char* value) { options.user = value; }},
                          {"--password", [&](const char* value) { options.password = value; }},
                          {"--polls", [&](const char* value) { options.polls = std::atoi(value); }},
                          {"--address", [&](const char* value) { options.address = value; }}});
    return known && (!options.port.empty() || !options.address.empty()) && options.polls > 0;
}

} // namespace

int main(int argc, char** argv)
{
    SOptions options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: bench_session --port N [--host H] [--model M] [--user U] "
                             "[--password P] [--polls N]\n");
        return 2;
    }

    CRouterModels models;
    // Nothing is loaded or saved: the folder is never used.
    CSettings settings("/nonexistent/");
    settings.Update(
        {.autoLoad = 0,
         .maintainHistory = 0,
         .address = options.address.empty() ? options.host + ":" + options.port : options.address,
         .model = options.model,
         .password = options.password,
         .username = options.user,
         .showSystemTrayIcon = 0});
    CCountingWindow window;

    CRouterThread* thread = CRouterThread::Start();
    if (thread == nullptr)
        return 1;
    const auto end = thread->GetEndSignal();
    thread->Bind(&models, &window, &settings, &window);
    const auto started = std::chrono::steady_clock::now();
    thread->PostConnect();
    int done = window.WaitForReadings(1) ? 1 : 0;
    const auto firstReadings = std::chrono::steady_clock::now() - started;
    while (done > 0 && done < options.polls) {
        thread->PostUpdate();
        done = window.WaitForReadings(done + 1) ? done + 1 : 0;
    }
    int failure = -1;
    {
        std::lock_guard<std::mutex> guard(window.lock);
        failure = window.failure;
    }
    // A failed session waits for the quit with its own code, as the main window answers it.
    thread->PostQuit(failure != -1 ? failure : CRouterThread::ExitClosed);
    end->Wait();
    if (done != options.polls) {
        std::fprintf(stderr, "bench_session: the session failed (code %d)\n", failure);
        return 1;
    }
    std::printf("polls %d bytes-down %lld\nfirst-readings-us %lld\n", options.polls,
                window.bytesDown,
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::microseconds>(firstReadings).count()));
    return 0;
}
