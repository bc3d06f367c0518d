#include "upnp/HttpAnswer.h"

#include "core/DecimalText.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr std::size_t kLineEndSize = 2;
constexpr char kHttpPrefix[] = "HTTP/1.";
constexpr std::size_t kStatusDigits = 3;
// A chunk size line holds a hexadecimal figure and perhaps extensions; a longer one is not one.
constexpr std::size_t kMaxChunkLine = 256;

std::string Lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The hexadecimal size at the start of a chunk line (before any ';' extension); false when the
// line holds no figure. A size beyond any answer this reader takes stops at kMaxBytes + 1.
bool ParseChunkSize(const std::string& line, std::size_t& size)
{
    const std::string figure = Trimmed(line.substr(0, line.find(';')));
    if (figure.empty())
        return false;
    size = 0;
    for (const char c : figure) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
        const std::size_t digit =
            std::isdigit(static_cast<unsigned char>(c))
                ? static_cast<std::size_t>(c - '0')
                : static_cast<std::size_t>(std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
        size = size * 16 + digit;
        if (size > CHttpAnswer::kMaxBytes) {
            size = CHttpAnswer::kMaxBytes + 1;
            return true;
        }
    }
    return true;
}

} // namespace

void CHttpAnswer::Reset()
{
    *this = CHttpAnswer();
}

CHttpAnswer::EState CHttpAnswer::Feed(const char* data, std::size_t size)
{
    if (state != EState::Incomplete)
        return state;
    if (received.size() + size > kMaxBytes)
        return state = EState::TooLarge;
    received.append(data, size);
    if (!headDone && (state = ReadHead()) != EState::Incomplete)
        return state;
    return state = headDone ? ReadBody() : EState::Incomplete;
}

CHttpAnswer::EState CHttpAnswer::Close()
{
    if (state != EState::Incomplete)
        return state;
    if (headDone && framing == EFraming::UntilClose) {
        body.append(received, cursor, std::string::npos);
        cursor = received.size();
        return state = EState::Complete;
    }
    return state = EState::Malformed;
}

CHttpAnswer::EState CHttpAnswer::ReadHead()
{
    // The blank line may begin up to three bytes before what came last.
    const std::size_t from = cursor >= 3 ? cursor - 3 : 0;
    const std::size_t end = received.find("\r\n\r\n", from);
    if (end == std::string::npos) {
        cursor = received.size();
        return received.size() > kMaxHeaderBytes ? EState::TooLarge : EState::Incomplete;
    }
    if (end > kMaxHeaderBytes)
        return EState::TooLarge;
    std::size_t lineStart = 0;
    bool first = true;
    while (lineStart < end) {
        const std::size_t lineEnd = received.find(kLineEnd, lineStart);
        const std::string line = received.substr(lineStart, lineEnd - lineStart);
        if (first && !ParseStatusLine(line))
            return EState::Malformed;
        const EState header = first ? EState::Incomplete : ParseHeader(line);
        if (header != EState::Incomplete)
            return header;
        first = false;
        lineStart = lineEnd + kLineEndSize;
    }
    headDone = true;
    cursor = end + 2 * kLineEndSize;
    return EState::Incomplete;
}

bool CHttpAnswer::ParseStatusLine(const std::string& line)
{
    // "HTTP/1.1 200 OK": the version, a blank, three digits, then a blank or the end.
    const std::size_t prefix = sizeof kHttpPrefix - 1;
    if (line.compare(0, prefix, kHttpPrefix) != 0 || line.size() < prefix + 2 + kStatusDigits ||
        line[prefix + 1] != ' ')
        return false;
    const std::string digits = line.substr(prefix + 2, kStatusDigits);
    const std::int64_t value = decimal_text::Parse(digits, 999);
    if (value < 100 || (line.size() > prefix + 2 + kStatusDigits && line[prefix + 5] != ' '))
        return false;
    status = static_cast<int>(value);
    return true;
}

CHttpAnswer::EState CHttpAnswer::ParseHeader(const std::string& line)
{
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0)
        return EState::Malformed;
    const std::string name = Lowered(line.substr(0, colon));
    const std::string value = Trimmed(line.substr(colon + 1));
    if (name == "transfer-encoding") {
        if (Lowered(value).find("chunked") == std::string::npos)
            return EState::Malformed; // no other coding is spoken here
        framing = EFraming::Chunked;
    } else if (name == "content-length" && framing != EFraming::Chunked) {
        const std::int64_t figure =
            decimal_text::Parse(value, std::numeric_limits<std::int64_t>::max());
        if (figure < 0)
            return EState::Malformed;
        if (static_cast<std::uint64_t>(figure) > kMaxBytes)
            return EState::TooLarge;
        framing = EFraming::Length;
        length = static_cast<std::size_t>(figure);
    }
    return EState::Incomplete; // the header is taken
}

CHttpAnswer::EState CHttpAnswer::ReadBody()
{
    switch (framing) {
    case EFraming::Length:
        if (received.size() - cursor < length)
            return EState::Incomplete;
        body.assign(received, cursor, length);
        cursor += length;
        return EState::Complete;
    case EFraming::Chunked:
        return ReadChunks();
    case EFraming::UntilClose:
        break;
    }
    return EState::Incomplete;
}

CHttpAnswer::EState CHttpAnswer::ReadChunks()
{
    for (;;) {
        const std::size_t lineEnd = received.find(kLineEnd, cursor);
        if (lineEnd == std::string::npos)
            return received.size() - cursor > kMaxChunkLine ? EState::Malformed
                                                            : EState::Incomplete;
        std::size_t size = 0;
        if (lineEnd - cursor > kMaxChunkLine ||
            !ParseChunkSize(received.substr(cursor, lineEnd - cursor), size))
            return EState::Malformed;
        if (size > kMaxBytes)
            return EState::TooLarge;
        // The last chunk: whatever trailer follows is not needed.
        if (size == 0)
            return EState::Complete;
        const std::size_t dataStart = lineEnd + kLineEndSize;
        if (received.size() < dataStart + size + kLineEndSize)
            return EState::Incomplete;
        if (received.compare(dataStart + size, kLineEndSize, kLineEnd) != 0)
            return EState::Malformed;
        body.append(received, dataStart, size);
        cursor = dataStart + size + kLineEndSize;
    }
}
