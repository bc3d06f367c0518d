/*
 * Builds a small network out of three namespaces by running ip as child processes, then runs
 * daemons and moves bytes inside it. setns changes only the calling thread, so the methods that
 * need another namespace start a short-lived thread, let it enter, and join it before they read
 * what it left in their locals. The constructor records in ready whether each step worked. A
 * daemon is started first and then waited for, since its process id says nothing about its port
 * being open. The destructor undoes things in reverse: daemons, the thread's namespace, the
 * namespaces, the folder.
 */
#include "tests/upnp/GatewayNamespaces.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <sched.h>
#include <spawn.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using namespace std::chrono_literals;

constexpr char kIp[] = "/usr/sbin/ip";
constexpr char kDaemon[] = "/usr/sbin/miniupnpd";
constexpr unsigned short kSinkPort = 5999;
constexpr std::size_t kBlock = 1 << 20;

// The first argument must be the full path of the program, because posix_spawn does not search
// PATH. The result is the child's process id, which the caller has to wait for, or -1 when nothing
// was started.
pid_t Spawn(const std::vector<std::string>& arguments, bool quiet)
{
    std::vector<char*> argv;
    // The pointers lead into the caller's strings, which stay alive until posix_spawn has
    // returned.
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t child = -1;
    // posix_spawn returns its error number instead of setting errno, so 0 is the only success.
    const int failed = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? child : -1;
}

// A signal that interrupts the wait starts it again. A child that was ended by a signal has no
// exit code and gives -1, which Run takes as a failure.
int WaitExit(pid_t child)
{
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A socket to an address of the calling thread's namespace; -1 when it does not connect.
int ConnectTo(const char* address, unsigned short port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    inet_pton(AF_INET, address, &peer.sin_addr);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

} // namespace

std::string CGatewayNamespaces::WhyUnavailable()
{
    if (geteuid() != 0)
        return "network namespaces need root (CI runs the namespace tests as root)";
    if (access(kIp, X_OK) != 0)
        return "iproute2's ip is not installed";
    if (access(kDaemon, X_OK) != 0)
        return "miniupnpd is not installed (package miniupnpd-nftables)";
    return std::string();
}

// The process id in the prefix keeps test processes that run side by side apart. Process 1234 gets
// the interface "cvl1234xe0"; even a seven-digit id makes 13 characters, within the 15 that Linux
// allows for an interface name.
CGatewayNamespaces::CGatewayNamespaces()
    : prefix("cvl" + std::to_string(getpid()) + "x"), folder("/tmp/" + prefix)
{
    // Taken before anything calls Enter, so that the destructor can bring its thread back here.
    originalNamespace = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    mkdir(folder.c_str(), 0700);
    const std::string gateway = Name("g"), lan = Name("l"), isp = Name("i");
    // The chain stops at the first command that fails and leaves ready false. Each veth pair is
    // made in the current namespace and its ends are then moved; the addresses come after the
    // move, because an interface loses them when it changes namespace.
    ready =
        originalNamespace >= 0 && Run({kIp, "netns", "add", gateway}) &&
        Run({kIp, "netns", "add", lan}) && Run({kIp, "netns", "add", isp}) &&
        Run({kIp, "link", "add", Name("e0"), "type", "veth", "peer", "name", Name("e1")}) &&
        Run({kIp, "link", "set", Name("e0"), "netns", gateway}) &&
        Run({kIp, "link", "set", Name("e1"), "netns", isp}) &&
        Run({kIp, "link", "add", Name("n0"), "type", "veth", "peer", "name", Name("n1")}) &&
        Run({kIp, "link", "set", Name("n0"), "netns", gateway}) &&
        Run({kIp, "link", "set", Name("n1"), "netns", lan}) &&
        Run({kIp, "-n", gateway, "addr", "add", std::string(kGatewayExternal) + "/24", "dev",
             Name("e0")}) &&
        Run({kIp, "-n", isp, "addr", "add", std::string(kIspAddress) + "/24", "dev", Name("e1")}) &&
        Run({kIp, "-n", gateway, "addr", "add", std::string(kGatewayLan) + "/24", "dev",
             Name("n0")}) &&
        Run({kIp, "-n", lan, "addr", "add", std::string(kLanAddress) + "/24", "dev", Name("n1")});
    // Interfaces in a new namespace start down, lo included, and the route below needs its link
    // up. Only the first pair spells out its type; the others convert to it, so "lo" becomes a
    // std::string.
    for (const auto& [space, device] : {std::pair{gateway, Name("e0")},
                                        {gateway, Name("n0")},
                                        {isp, Name("e1")},
                                        {lan, Name("n1")},
                                        {gateway, "lo"},
                                        {isp, "lo"},
                                        {lan, "lo"}})
        ready = ready && Run({kIp, "-n", space, "link", "set", device, "up"});
    // The search goes out by the LAN's default route, to the gateway.
    ready = ready && Run({kIp, "-n", lan, "route", "add", "default", "via", kGatewayLan});
}

CGatewayNamespaces::~CGatewayNamespaces()
{
    for (const pid_t daemon : daemons) {
        kill(daemon, SIGTERM);
        WaitExit(daemon);
    }
    // Leaving comes before the deletion: a namespace lives on without its name as long as a thread
    // is inside it. Only the thread that runs the destructor is moved back.
    if (originalNamespace >= 0) {
        setns(originalNamespace, CLONE_NEWNET);
        close(originalNamespace);
    }
    // The veth pairs go with their namespaces.
    for (const char* which : {"g", "l", "i"})
        Run({kIp, "netns", "del", Name(which)});
    // With an error code remove_all reports a failure there instead of throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

bool CGatewayNamespaces::Run(const std::vector<std::string>& arguments)
{
    const pid_t child = Spawn(arguments, false);
    return child > 0 && WaitExit(child) == 0;
}

pid_t CGatewayNamespaces::StartDaemon(unsigned short httpPort, const std::string& friendlyName)
{
    const std::string base = folder + "/d" + std::to_string(httpPort);
    std::ofstream conf(base + ".conf");
    // The uuid ends in eight zeros and the port, so a four-digit port such as 5000 fills the last
    // group of twelve digits, and daemons on different ports differ in it.
    conf << "ext_ifname=" << Name("e0") << "\nlistening_ip=" << Name("n0")
         << "\nhttp_port=" << httpPort << "\nenable_natpmp=no\nenable_upnp=yes\n"
         << "uuid=3d3cec3a-8cf0-11e0-98ee-00000000" << httpPort
         << "\nfriendly_name=" << friendlyName << "\nmodel_name=Corvalink Test\nlease_file=" << base
         << ".leases\n"
         << "bitrate_down=50000000\nbitrate_up=10000000\n";
    // Closing writes the buffered text out before the daemon opens the file.
    conf.close();
    // ip replaces itself with the daemon, and -d keeps the daemon in the foreground, so this
    // process id stays the daemon's own and can be signalled and waited for.
    const pid_t daemon = Spawn(
        {kIp, "netns", "exec", Name("g"), kDaemon, "-f", base + ".conf", "-d", "-P", base + ".pid"},
        true);
    if (daemon > 0)
        daemons.push_back(daemon);
    return daemon;
}

// An id that is not in the list is ignored, so stopping a daemon twice does not signal a process
// id that may have been reused.
void CGatewayNamespaces::StopDaemon(pid_t daemon)
{
    for (auto it = daemons.begin(); it != daemons.end(); ++it) {
        if (*it == daemon) {
            kill(daemon, SIGTERM);
            WaitExit(daemon);
            daemons.erase(it);
            return;
        }
    }
}

bool CGatewayNamespaces::WaitForDaemon(unsigned short httpPort)
{
    // Asked from a thread of its own in the LAN, whatever namespace the caller is in.
    bool up = false;
    std::thread probe([&] {
        if (!Enter("lan"))
            return;
        // Up to 200 attempts with 10 ms between them: about two seconds when each connect is
        // refused at once. An accepted connection is enough, no request is sent.
        for (int attempt = 0; attempt < 200 && !up; ++attempt) {
            const int fd = ConnectTo(kGatewayLan, httpPort);
            up = fd >= 0;
            if (up)
                close(fd);
            else
                std::this_thread::sleep_for(10ms);
        }
    });
    probe.join();
    return up;
}

bool CGatewayNamespaces::Enter(const std::string& which)
{
    // A name other than "gateway" and "isp" means the LAN.
    const std::string name = which == "gateway" ? Name("g")
                             : which == "isp"   ? Name("i")
                                                : Name("l");
    const int fd = open(("/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool entered = setns(fd, CLONE_NEWNET) == 0;
    close(fd);
    return entered;
}

bool CGatewayNamespaces::Transfer(unsigned long long bytes, bool toGateway)
{
    // The sink listens on the gateway's external address; the ISP connects to it.
    int listener = -1;
    bool listening = false;
    unsigned long long sunk = 0;
    std::thread sink([&] {
        if (!Enter("gateway"))
            return;
        // A socket stays in the namespace it was created in. The listener can therefore be used
        // after this thread has ended, by a thread that has not entered the gateway.
        listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(kSinkPort);
        inet_pton(AF_INET, kGatewayExternal, &address.sin_addr);
        listening = bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                    listen(listener, 1) == 0;
    });
    sink.join();
    if (!listening) {
        if (listener >= 0)
            close(listener);
        return false;
    }
    // Moves bytes until the count is reached or the connection ends, and leaves in moved how far
    // it came. For 2.5 MiB a sender asks for 1 MiB, 1 MiB and 0.5 MiB if each send takes all it is
    // offered; a shorter send only means more rounds.
    auto pump = [bytes](int fd, bool sending, unsigned long long& moved) {
        std::unique_ptr<char[]> block(new char[kBlock]());
        moved = 0;
        while (moved < bytes) {
            const std::size_t want =
                static_cast<std::size_t>(std::min<unsigned long long>(kBlock, bytes - moved));
            // MSG_NOSIGNAL turns a connection closed by the peer into an error return, where
            // SIGPIPE would end the test process.
            const ssize_t n = sending ? send(fd, block.get(), want, MSG_NOSIGNAL)
                                      : recv(fd, block.get(), kBlock, 0);
            if (n <= 0)
                return;
            moved += static_cast<unsigned long long>(n);
        }
    };
    std::thread gatewaySide([&] {
        const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return;
        pump(client, !toGateway, sunk);
        close(client);
    });
    unsigned long long pumped = 0;
    std::thread ispSide([&] {
        if (!Enter("isp"))
            return;
        const int fd = ConnectTo(kGatewayExternal, kSinkPort);
        if (fd < 0) {
            // No client will come now, and accept4 would wait on; shutting the listener down makes
            // it return with an error.
            shutdown(listener, SHUT_RDWR);
            return;
        }
        pump(fd, toGateway, pumped);
        close(fd);
    });
    ispSide.join();
    gatewaySide.join();
    // Closed only after both joins, since both threads use the descriptor.
    close(listener);
    return sunk == bytes && pumped == bytes;
}

bool CGatewayNamespaces::ExternalCounters(unsigned long long& received, unsigned long long& sent)
{
    bool found = false;
    std::thread reader([&] {
        if (!Enter("gateway"))
            return;
        // thread-self matters: /proc/net shows the namespace of the process's main thread, not of
        // this one.
        std::ifstream dev("/proc/thread-self/net/dev");
        std::string line;
        while (std::getline(dev, line)) {
            // The two heading lines have no colon and are passed over.
            const std::size_t colon = line.find(':');
            if (colon == std::string::npos)
                continue;
            std::string name = line.substr(0, colon);
            name.erase(0, name.find_first_not_of(' '));
            if (name != ExternalInterface())
                continue;
            std::istringstream figures(line.substr(colon + 1));
            unsigned long long skip = 0;
            // Received bytes are the first of eight receive columns, so seven are skipped to reach
            // the sent bytes, the first transmit column.
            figures >> received;
            for (int i = 0; i < 7; ++i)
                figures >> skip;
            figures >> sent;
            found = true;
        }
    });
    reader.join();
    return found;
}
