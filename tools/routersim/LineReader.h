#pragma once

#include <string>

// How a console reads its next input.
enum class EInputMode
{
    Line,   // a line, echoed as it is typed
    Secret, // a line, not echoed (a password)
    Key,    // one key press, no Enter needed
};

// Turns the client's data bytes into lines or key presses as a terminal in cooked mode would:
// a lone CR, CR LF, CR NUL and LF each end a line; backspace and DEL erase; input is echoed.
class CLineReader
{
public:
    // Takes one data byte. Returns true when it completed an input, given in `input`; what the
    // terminal echoes for the byte is appended to `echo`.
    bool Feed(char byte, EInputMode mode, std::string& echo, std::string& input);

private:
    static constexpr size_t kMaxLine = 256;

    std::string line;
    bool afterCr = false; // an LF or NUL right after a CR belongs to that CR
};
