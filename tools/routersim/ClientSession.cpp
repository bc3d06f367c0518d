/*
 * Plays the console side of one telnet connection: Run sends the option offers, prints the
 * greeting and then reads until a step reports the end. ReceiveOnce passes bytes to the parser,
 * HandleEvents sorts the events, HandleData builds input for the dialect, and Present prints its
 * answers. Faults are applied on the way out, in Present and Write. From ReceiveOnce down to
 * SendAll, a false result means that the connection is to end. Client data that arrives during the
 * negotiation waits in `held` until the greeting is out.
 */
#include "tools/routersim/ClientSession.h"

#include "tools/routersim/DialectFactory.h"
#include "tools/routersim/SimText.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr size_t kReadSize = 4096;
constexpr int kMinChunk = 1;
constexpr int kMaxChunk = 7;
constexpr int kMinPauseMs = 1;
constexpr int kMaxPauseMs = 20;
constexpr size_t kMinGarbage = 48;
constexpr size_t kMaxHeld = 4096; // typed ahead before the banner; the rest is dropped
const std::string kAreYouThere = "\r\n[Yes]\r\n";

std::string Hex(const std::string& bytes)
{
    std::string out;
    for (unsigned char c : bytes)
        out += CSimText::Format(" %02x", c);
    return out;
}

// NAWS carries the window size as two 16-bit numbers; anything else is shown as bytes.
std::string DescribeSubnegotiation(const STelnetEvent& event)
{
    std::string text = "telnet received SB " + CTelnetParser::OptionName(event.option);
    if (event.option == telnet::kNaws && event.bytes.size() == 4) {
        const auto at = [&](size_t i) { return static_cast<unsigned char>(event.bytes[i]); };
        // High byte first: 00 50 00 18 is shown as 80x24.
        return text + CSimText::Format(" %dx%d", at(0) * 256 + at(1), at(2) * 256 + at(3));
    }
    return text + Hex(event.bytes);
}

long long MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

} // namespace

// The setup's seed and the id together fix the random sequence: seed 1 and id 3 give 4, so a
// connection with the same id starts from the same sequence.
CClientSession::CClientSession(int socket, int id, const SSessionSetup& setup, CRouterState& state,
                               CFaultSet& faults, CSimLog& log, std::function<void()> onRestart)
    : socket(socket), id(id), setup(setup), faults(faults), log(log),
      onRestart(std::move(onRestart)),
      dialect(CDialectFactory::Create(setup.console, state, faults)), negotiation(setup.offers),
      random(setup.seed + static_cast<unsigned>(id))
{
    const int on = 1;
    // Small pieces of a chunked answer must leave as segments of their own.
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

CClientSession::~CClientSession()
{
    close(socket);
}

void CClientSession::Interrupt()
{
    // Only shuts the socket down; the descriptor stays open until the destructor, so its number
    // cannot be reused while Run still reads from it.
    shutdown(socket, SHUT_RDWR);
}

void CClientSession::LogAll(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        Log(line);
}

void CClientSession::Run()
{
    Log("connected");
    // A connection lost here is not reported; the writes or reads below find it out.
    Negotiate();
    greeted = true;
    bool open = Present(dialect->Greeting());
    // Present compares the count after adding one, so it never matches 0 there; that case is
    // handled here.
    if (open && faults.Get().dropAfter == 0) {
        Log("dropping the connection after 0 commands");
        open = false;
    }
    if (open && !held.empty()) {
        std::string early;
        early.swap(held);
        open = HandleData(early);
    }
    while (open)
        open = ReceiveOnce();
    Log("closed");
    Interrupt();
    // Set last: once Done() is true, Run touches no member again.
    done = true;
}

void CClientSession::Negotiate()
{
    for (const CTelnetNegotiation::SBatch& batch : negotiation.Batches()) {
        std::vector<std::string> lines;
        const std::string bytes = negotiation.Send(batch, lines);
        LogAll(lines);
        if (!Write(bytes))
            return;
        if (batch.waitForAnswers && !WaitForAnswers())
            return;
    }
}

bool CClientSession::WaitForAnswers()
{
    const auto start = std::chrono::steady_clock::now();
    while (!negotiation.AllAnswered()) {
        // The time left counts from the start of this wait: with 1000 ms allowed and 300 ms gone,
        // poll waits at most 700 ms, whatever arrives in between or interrupts it.
        const long long left = setup.negotiationTimeoutMs - MillisecondsSince(start);
        if (left <= 0) {
            for (const std::string& offer : negotiation.Unanswered())
                Log("telnet no answer to " + offer);
            // Silence is no failure: the session goes on without the answers.
            return true;
        }
        pollfd watch{socket, POLLIN, 0};
        const int ready = poll(&watch, 1, static_cast<int>(left));
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready > 0 && !ReceiveOnce())
            return false;
    }
    return true;
}

bool CClientSession::ReceiveOnce()
{
    char buffer[kReadSize];
    ssize_t got;
    do {
        got = recv(socket, buffer, sizeof buffer, 0);
    } while (got < 0 && errno == EINTR);
    if (got <= 0)
        return false;
    return HandleEvents(parser.Feed(buffer, static_cast<size_t>(got)));
}

bool CClientSession::HandleEvents(const std::vector<STelnetEvent>& events)
{
    for (const STelnetEvent& event : events) {
        switch (event.kind) {
        case STelnetEvent::Data:
            // With 4000 bytes held, 96 more are taken; at 4096 the room is 0 and nothing is added.
            if (!greeted)
                held += event.bytes.substr(0, kMaxHeld - std::min(kMaxHeld, held.size()));
            else if (!HandleData(event.bytes))
                return false;
            break;
        case STelnetEvent::Option: {
            std::vector<std::string> lines;
            const std::string reply =
                negotiation.OnClientOption(event.command, event.option, lines);
            LogAll(lines);
            if (!reply.empty() && !Write(reply))
                return false;
            break;
        }
        case STelnetEvent::Subnegotiation:
            Log(DescribeSubnegotiation(event));
            break;
        case STelnetEvent::Command:
            HandleCommand(event);
            break;
        }
    }
    return true;
}

void CClientSession::HandleCommand(const STelnetEvent& event)
{
    Log("telnet received " + CTelnetParser::CommandName(event.command));
    if (event.command == telnet::kAyt)
        Write(kAreYouThere);
}

bool CClientSession::HandleData(const std::string& bytes)
{
    std::string echo;
    for (char byte : bytes) {
        std::string input;
        // The mode is asked for at each byte, since input handled earlier in the same data may
        // have changed it.
        if (!reader.Feed(byte, dialect->Mode(), echo, input))
            continue;
        // The echo goes out before the answer, so the client sees its input first; the echo of an
        // unfinished line goes out at the end.
        if (!echo.empty() && !Write(echo))
            return false;
        echo.clear();
        if (!sawFirstLine) {
            sawFirstLine = true;
            std::vector<std::string> lines;
            const std::string again = negotiation.AfterFirstLine(lines);
            LogAll(lines);
            if (!again.empty() && !Write(again))
                return false;
        }
        if (!Present(dialect->Handle(input)))
            return false;
    }
    return echo.empty() || Write(echo);
}

bool CClientSession::Present(const SAnswer& answer)
{
    if (!answer.log.empty())
        Log(answer.log);
    // One copy of the faults decides the text, the prompt and the drop, even if they are changed
    // meanwhile.
    const SFaults active = faults.Get();
    const bool isCommand = !answer.command.empty();
    std::string text = answer.text;
    if (isCommand && active.IsGarbage(answer.command)) {
        Log("answering with garbage");
        // As long as the text it replaces, but at least 48 bytes: 10 become 48, 500 stay 500.
        text = Garbage(std::max(text.size(), kMinGarbage));
    } else {
        text = CSimText::ToCrLf(active.WithoutMissingLabels(text));
    }
    std::string prompt = active.WithoutMissingLabels(answer.prompt);
    if (isCommand && active.IsSilentPrompt(answer.command))
        prompt.clear();
    if (!Write(text + prompt))
        return false;
    switch (answer.action) {
    case SAnswer::Restart:
        Log("restarting the router");
        // Called on this session's thread, so the callback must not wait for the session to end.
        onRestart();
        return false;
    case SAnswer::Close:
        return false;
    case SAnswer::Stay:
        break;
    }
    // The count grows only for commands, and after the answer is written: with dropAfter 2 the
    // second answer is still sent whole.
    if (isCommand && ++commandsAnswered == active.dropAfter) {
        Log(CSimText::Format("dropping the connection after %d commands", commandsAnswered));
        return false;
    }
    return true;
}

std::string CClientSession::Garbage(size_t size)
{
    // Any byte but IAC, so the client sees data and never a telnet command.
    std::uniform_int_distribution<int> byte(0, 254);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(byte(random));
    return bytes;
}

bool CClientSession::Write(const std::string& bytes)
{
    if (!faults.Get().chunked)
        return SendAll(bytes.data(), bytes.size());
    std::uniform_int_distribution<int> chunk(kMinChunk, kMaxChunk);
    std::uniform_int_distribution<int> pause(kMinPauseMs, kMaxPauseMs);
    for (size_t at = 0; at < bytes.size();) {
        // Ten bytes may leave as 7 and 3: the last piece is cut to what remains.
        const size_t size = std::min(bytes.size() - at, static_cast<size_t>(chunk(random)));
        if (!SendAll(bytes.data() + at, size))
            return false;
        at += size;
        std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
    }
    return true;
}

bool CClientSession::SendAll(const char* data, size_t size)
{
    while (size > 0) {
        // A closed peer gives an error here instead of SIGPIPE, which would by default end the
        // whole process; after a partial send the loop goes on with the rest.
        const ssize_t sent = send(socket, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}
