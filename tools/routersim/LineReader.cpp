/*
 * Decides byte by byte what to echo and when an input is complete; the unfinished line and a
 * preceding CR are remembered between calls.
 */
#include "tools/routersim/LineReader.h"

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kNul = '\0';
constexpr char kBackspace = '\b';
constexpr char kDelete = 127;
const std::string kNewLine = "\r\n";
const std::string kErase = "\b \b";

bool IsPrintable(char byte)
{
    // The cast makes bytes from 128 up count as printable: 0xE9 is 233 here but -23 as a signed
    // char.
    const auto value = static_cast<unsigned char>(byte);
    return value >= 32 && value != 127;
}

} // namespace

bool CLineReader::Feed(char byte, EInputMode mode, std::string& echo, std::string& input)
{
    // Read before afterCr is updated. In CR LF the LF is dropped here, even if the mode has
    // changed to Key in between.
    const bool follower = afterCr && (byte == kLf || byte == kNul);
    afterCr = byte == kCr;
    if (follower)
        return false;
    const bool enter = byte == kCr || byte == kLf;
    if (mode == EInputMode::Key) {
        if (byte == kNul)
            return false;
        input = enter ? std::string() : std::string(1, byte);
        echo += enter ? kNewLine : input;
        return true;
    }
    if (enter) {
        echo += kNewLine;
        input = line;
        line.clear();
        return true;
    }
    if (byte == kBackspace || byte == kDelete) {
        if (!line.empty()) {
            line.pop_back();
            if (mode == EInputMode::Line)
                echo += kErase;
        }
        return false;
    }
    // Bytes beyond kMaxLine are dropped without echo; Enter still ends the line.
    if ((IsPrintable(byte) || byte == '\t') && line.size() < kMaxLine) {
        line += byte;
        if (mode == EInputMode::Line)
            echo += byte;
    }
    return false;
}
