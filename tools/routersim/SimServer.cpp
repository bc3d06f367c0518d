/*
 * Serves telnet clients around one poll loop: signals, session threads and standard input reach it
 * through descriptors, and timed work limits how long it sleeps. Each client served gets a thread,
 * which reports back through the wake-up pipe, while the session list, the listener and the
 * scenario position stay with the loop's thread and need no lock. Typed commands and scenario
 * steps share one path; a session that wants a restart sets a flag and waits. A restart closes the
 * listener, ends the sessions and later binds the same port again.
 */
#include "tools/routersim/SimServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kBacklog = 16;
// Descriptors beside the connections: the listener, the wake-up pipe, the log and the rest.
constexpr rlim_t kOtherDescriptors = 64;

// Room for a burst of connections as large as the sessions served, within the system's limit.
int Backlog(std::size_t maxSessions)
{
    // With the bounds 16 and SOMAXCONN, 4 sessions give 16 and 32 give 32.
    return static_cast<int>(std::clamp<std::size_t>(maxSessions, kBacklog, SOMAXCONN));
}

// A simulator that serves more connections than the usual soft limit of descriptors allows
// raises it towards the hard one.
void AllowDescriptors(std::size_t maxSessions)
{
    // The default of 32 sessions wants 96 descriptors, so a soft limit of 1024 is left as it is.
    const rlim_t wanted = static_cast<rlim_t>(maxSessions) + kOtherDescriptors;
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < wanted) {
        // A soft limit above the hard one would be rejected, so the wish is cut to the hard limit.
        files.rlim_cur = std::min(wanted, files.rlim_max);
        setrlimit(RLIMIT_NOFILE, &files);
    }
}
constexpr int kIdlePollMs = 500;
constexpr int kRebindRetryMs = 100;

// Written by the signal handler; the main loop watches the reading end.
int signalWrite = -1;

void OnSignal(int)
{
    const char byte = 's';
    // write may be called in a signal handler, unlike logging or locking. A full pipe loses the
    // byte, but the bytes already in it wake the loop just as well.
    [[maybe_unused]] const ssize_t ignored = write(signalWrite, &byte, 1);
}

int signalRead = -1;

bool MakePipe(int& readEnd, int& writeEnd)
{
    int ends[2];
    // Non-blocking at both ends: Drain reads until the pipe is empty, and neither a signal handler
    // nor a session may hang on a full one.
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    readEnd = ends[0];
    writeEnd = ends[1];
    return true;
}

void InstallSignalHandlers()
{
    // The pipe must exist before a handler can write to it. If it cannot be made, signalRead stays
    // -1 and Run gives up.
    if (signalRead < 0 && !MakePipe(signalRead, signalWrite))
        return;
    struct sigaction action
    {
    };
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // Closed peers are seen as failed sends; a closed standard output must not end us either.
    signal(SIGPIPE, SIG_IGN);
}

void Drain(int fd)
{
    char buffer[64];
    while (read(fd, buffer, sizeof buffer) > 0) {
    }
}

void PrintLine(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    // Standard output is fully buffered when it is a pipe, so without the flush a reader would
    // wait for the line.
    std::fflush(stdout);
}

} // namespace

CSimServer::CSimServer(const SSimOptions& options, CRouterState& state, CFaultSet& faults,
                       CSimLog& log, const CScenario& scenario)
    : options(options), state(state), faults(faults), log(log), control(state, faults),
      scenario(scenario), port(options.port)
{
    AllowDescriptors(options.maxSessions);
    MakePipe(wakeRead, wakeWrite);
}

CSimServer::~CSimServer()
{
    // Sessions are joined before the pipe closes, because their threads write to it as they end.
    EndSessions(true);
    StopListening();
    for (int fd : {wakeRead, wakeWrite})
        if (fd >= 0)
            close(fd);
}

bool CSimServer::Listen(std::string& error)
{
    listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) {
        error = "cannot create a socket";
        return false;
    }
    const int on = 1;
    // A restart binds the same port again while old connections are still in TIME_WAIT.
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, options.bind.c_str(), &address.sin_addr);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, Backlog(options.maxSessions)) != 0) {
        error = "cannot listen on " + options.bind + ":" + std::to_string(port) + ": " +
                std::strerror(errno);
        // Leaves the listener at -1, so the loop does not watch it and a later attempt starts with
        // a new socket.
        StopListening();
        return false;
    }
    // Port 0 lets the system choose. If it picks 40001, that is kept in port, printed by Run and
    // bound again after a restart.
    socklen_t size = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    port = ntohs(address.sin_port);
    return true;
}

void CSimServer::StopListening()
{
    if (listener >= 0)
        close(listener);
    listener = -1;
}

int CSimServer::Run()
{
    InstallSignalHandlers();
    std::string error;
    if (wakeRead < 0 || signalRead < 0 || !Listen(error)) {
        std::fprintf(stderr, "corvalink-routersim: %s\n",
                     error.empty() ? "no pipes" : error.c_str());
        return 1;
    }
    // Scenario times count from here, once the port is open.
    started = Clock::now();
    log.Write(0, "listening on " + options.bind + ":" + std::to_string(port) + " as \"" +
                     options.session.console.model.name + "\"");
    PrintLine("PORT " + std::to_string(port));

    while (!quitting) {
        // Built anew on each pass, because the listener goes away during a restart and standard
        // input once it closes.
        std::vector<pollfd> watched = {{signalRead, POLLIN, 0}, {wakeRead, POLLIN, 0}};
        if (stdinOpen)
            watched.push_back({STDIN_FILENO, POLLIN, 0});
        if (listener >= 0)
            watched.push_back({listener, POLLIN, 0});
        const int ready = poll(watched.data(), watched.size(), PollTimeoutMs());
        // An interrupted poll leaves each revents at 0, so nothing is handled now; the byte from
        // the signal handler shows up in the next poll.
        if (ready < 0 && errno != EINTR)
            break;
        // Standard input comes before the listener: if a command there begins a restart, listener
        // becomes -1, the old entry no longer matches and Accept is not called on a closed
        // descriptor.
        for (const pollfd& entry : watched) {
            if (entry.revents == 0)
                continue;
            if (entry.fd == signalRead) {
                log.Write(0, "ending on a signal");
                quitting = true;
            } else if (entry.fd == wakeRead) {
                Drain(wakeRead);
            } else if (entry.fd == STDIN_FILENO) {
                ReadControl();
            } else if (entry.fd == listener) {
                Accept();
            }
        }
        // Reading and clearing are one step, so a request made just afterwards is kept for the
        // next pass. Requests made before it merge into one restart.
        if (restartRequested.exchange(false))
            BeginRestart();
        RunDueScenario();
        EndRestartIfDue();
        EndSessions(false);
    }
    EndSessions(true);
    StopListening();
    log.Write(0, "ended");
    return 0;
}

int CSimServer::PollTimeoutMs() const
{
    auto wait = std::chrono::milliseconds(kIdlePollMs);
    const auto now = Clock::now();
    if (nextStep < scenario.Steps().size()) {
        const auto due = started + std::chrono::milliseconds(scenario.Steps()[nextStep].atMs);
        wait = std::min(wait, std::chrono::duration_cast<std::chrono::milliseconds>(due - now));
    }
    if (restarting)
        wait = std::min(wait,
                        std::chrono::duration_cast<std::chrono::milliseconds>(restartEnds - now));
    // The cast drops fractions, so a step due in 2.7 ms gives 2, and adding 1 wakes the loop after
    // it is due instead of spinning just before. Overdue steps give 0, since a negative timeout
    // would make poll wait without end.
    return static_cast<int>(std::max<long long>(0, wait.count() + 1));
}

void CSimServer::Wake()
{
    const char byte = 'w';
    [[maybe_unused]] const ssize_t ignored = write(wakeWrite, &byte, 1);
}

void CSimServer::RequestRestart()
{
    std::unique_lock<std::mutex> guard(restartLock);
    // The count is read under the lock, which is held until the wait begins, so BeginRestart
    // cannot count and notify unnoticed in between.
    const int before = restartsBegun;
    restartRequested = true;
    Wake();
    // The wait is bounded because the main loop may be joining this very thread in EndSessions and
    // so unable to begin a restart.
    restartBegun.wait_for(guard, std::chrono::seconds(1), [&] { return restartsBegun != before; });
}

void CSimServer::Accept()
{
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    const int client = accept4(listener, reinterpret_cast<sockaddr*>(&peer), &size, SOCK_CLOEXEC);
    if (client < 0)
        return;
    // Numbers start at 1, as 0 marks the server's own log lines; refused connections use one up
    // too.
    const int id = ++connections;
    char address[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &peer.sin_addr, address, sizeof address);
    log.Write(id,
              std::string("accepted from ") + address + ":" + std::to_string(ntohs(peer.sin_port)));
    if (sessions.size() >= options.maxSessions) {
        log.Write(id, "too many connections: closed at once");
        close(client);
        return;
    }
    SRunning running;
    running.session = std::make_unique<CClientSession>(client, id, options.session, state, faults,
                                                       log, [this] { RequestRestart(); });
    // The thread keeps the session's own address, which stays the same when the SRunning holding
    // it moves within the vector.
    CClientSession* session = running.session.get();
    running.thread = std::thread([session, this] {
        session->Run();
        Wake();
    });
    sessions.push_back(std::move(running));
}

void CSimServer::EndSessions(bool all)
{
    for (auto it = sessions.begin(); it != sessions.end();) {
        // Without the interrupt, the join below could wait for as long as the client stays
        // connected.
        if (all)
            it->session->Interrupt();
        if (all || it->session->Done()) {
            // Destroying or overwriting a thread that is still joinable ends the program, so the
            // join must precede the erase.
            it->thread.join();
            it = sessions.erase(it);
        } else {
            ++it;
        }
    }
}

void CSimServer::ReadControl()
{
    char buffer[1024];
    const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got <= 0) {
        if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
            // poll would report a closed input on each pass and keep the loop spinning, so it is
            // no longer watched.
            stdinOpen = false;
            // A test's simulator ends with the test; otherwise the router goes on serving.
            if (options.quitOnEof) {
                log.Write(0, "ending: standard input closed");
                quitting = true;
            }
        }
        return;
    }
    // Reads need not end at a line's end: "qu" stays here until "it\r\n" arrives, and then "quit"
    // is applied.
    controlInput.append(buffer, static_cast<size_t>(got));
    for (auto end = controlInput.find('\n'); end != std::string::npos;
         end = controlInput.find('\n')) {
        std::string line = controlInput.substr(0, end);
        controlInput.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!ApplyControl(line, true))
            return;
    }
    // Only the unfinished rest is measured, after the complete lines have been taken out.
    if (controlInput.size() > kMaxControlLine) {
        controlInput.clear();
        PrintLine("error: control line too long");
    }
}

bool CSimServer::ApplyControl(const std::string& line, bool answer)
{
    if (line.find_first_not_of(" \t") == std::string::npos)
        return true;
    log.Write(0, "control \"" + line + "\"");
    const SControlResult result = control.Apply(line);
    // The restart has begun (connections are refused) before the answer says so: a test that
    // connects on "ok" must find the router down.
    if (result.action == SControlResult::Restart)
        BeginRestart();
    if (answer)
        PrintLine(result.Text());
    else if (!result.ok)
        std::fprintf(stderr, "corvalink-routersim: scenario: %s: %s\n", line.c_str(),
                     result.error.c_str());
    if (!result.ok)
        log.Write(0, "control error: " + result.error);
    // False makes ReadControl drop the lines after it; RunDueScenario stops on quitting instead.
    if (result.action == SControlResult::Quit) {
        quitting = true;
        return false;
    }
    return true;
}

void CSimServer::RunDueScenario()
{
    const auto& steps = scenario.Steps();
    // Catches up on steps that fell due together: 250 ms after the start, steps at 0, 100 and 200
    // run in one pass. Steps must be in order of time, since one not yet due holds back those
    // behind it.
    while (!quitting && nextStep < steps.size() &&
           Clock::now() >= started + std::chrono::milliseconds(steps[nextStep].atMs)) {
        ApplyControl(steps[nextStep].command, false);
        ++nextStep;
    }
}

void CSimServer::BeginRestart()
{
    // A restart asked for while one is under way does not lengthen it, but is still counted below
    // so that its caller stops waiting.
    const bool already = restarting;
    if (!already) {
        restarting = true;
        restartEnds = Clock::now() + std::chrono::milliseconds(options.restartDowntimeMs);
        log.Write(0, "restart: refusing connections for " +
                         std::to_string(options.restartDowntimeMs) + " ms");
        StopListening();
    }
    {
        std::lock_guard<std::mutex> guard(restartLock);
        ++restartsBegun;
    }
    restartBegun.notify_all();
    // Comes after the notification: a session waiting in RequestRestart could otherwise not be
    // joined until its wait timed out.
    if (!already)
        EndSessions(true);
}

void CSimServer::EndRestartIfDue()
{
    if (!restarting || Clock::now() < restartEnds)
        return;
    std::string error;
    if (!Listen(error)) {
        // Someone else may hold the port for a moment; try again shortly.
        restartEnds = Clock::now() + std::chrono::milliseconds(kRebindRetryMs);
        log.Write(0, "restart: " + error);
        return;
    }
    // Accept runs on this same thread, so no new session starts before the state has been
    // rebooted, even if clients are already queued.
    state.Reboot();
    restarting = false;
    log.Write(0, "restart: accepting connections again");
}
