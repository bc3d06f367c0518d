#include "core/TelnetFilter.h"

namespace {

constexpr char kIac = static_cast<char>(CTelnetFilter::IAC);

bool IsByte(const std::string& text, std::size_t i, unsigned char value)
{
    return i < text.size() && static_cast<unsigned char>(text[i]) == value;
}

bool IsNegotiationVerb(unsigned char c)
{
    return c == CTelnetFilter::WILL || c == CTelnetFilter::WONT || c == CTelnetFilter::DO ||
           c == CTelnetFilter::DONT;
}

// Appends the data from `i` up to the next IAC to `data` and leaves `i` on that IAC; false,
// with `i` at the end, when no IAC follows. Data runs are copied whole, once: erasing each
// command in place would make a reply full of commands quadratic.
bool CopyDataRun(const std::string& text, std::size_t& i, std::string& data)
{
    const std::size_t next = text.find(kIac, i);
    const std::size_t end = next == std::string::npos ? text.size() : next;
    data.append(text, i, end - i);
    i = end;
    return next != std::string::npos;
}

} // namespace

bool CTelnetFilter::Scan(std::string& text, std::size_t& scanned, std::string& refusals)
{
    const std::size_t start = text.find(kIac, scanned);
    if (start == std::string::npos) {
        scanned = text.size();
        return true;
    }
    std::size_t i = start;
    std::string data; // the text from `start` on, commands removed
    while (CopyDataRun(text, i, data)) {
        if (i + 1 >= text.size())
            break; // the rest of the command has not arrived yet
        const auto c = static_cast<unsigned char>(text[i + 1]);
        if (IsNegotiationVerb(c)) {
            if (i + 2 >= text.size())
                break; // the option byte has not arrived yet
            const auto option = static_cast<unsigned char>(text[i + 2]);
            i += 3;
            if (c == DO || c == WILL)
                Refuse(c, option, refusals);
        } else if (c == GA) {
            i += 2;
        } else if (c == IAC) {
            data.append(text, i, 2); // an escaped data byte, undoubled by Finish
            i += 2;
        } else {
            return false; // subnegotiation and every other command are not spoken here
        }
    }
    scanned = start + data.size();
    data.append(text, i, std::string::npos);
    text.replace(start, std::string::npos, data);
    return true;
}

void CTelnetFilter::Refuse(unsigned char verb, unsigned char option, std::string& refusals)
{
    std::string refusal{kIac, static_cast<char>(verb == DO ? WONT : DONT),
                        static_cast<char>(option)};
    if (refusal == lastRefusal)
        return;
    lastRefusal = refusal;
    refusals += refusal;
}

void CTelnetFilter::Finish(std::string& text, std::string& held)
{
    for (std::size_t i = text.find(kIac); i != std::string::npos; i = text.find(kIac, i)) {
        if (IsByte(text, i + 1, IAC)) {
            i += 2; // step over the escaped pair
            continue;
        }
        if (i + 1 == text.size()) {
            held += text.substr(i);
            text.erase(i);
        } else if (IsNegotiationVerb(static_cast<unsigned char>(text[i + 1]))) {
            held += text.substr(i, 2);
            text.erase(i, 2);
        }
        break;
    }
    std::size_t i = text.find(kIac);
    if (i == std::string::npos)
        return;
    std::string data(text, 0, i);
    while (CopyDataRun(text, i, data)) {
        data += kIac;
        i += IsByte(text, i + 1, IAC) ? 2 : 1; // keep one byte of a pair
    }
    text.swap(data);
}

void CTelnetFilter::Escape(std::string& text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsByte(text, i, IAC))
            text.insert(++i, 1, kIac);
    }
}
