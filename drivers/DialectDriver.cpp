/*
 * Gives the router dialects their shared exchange: send one line, then wait for a prompt, with a
 * failed send skipping the wait. Restart alone sends its line and returns without waiting.
 */
#include "drivers/DialectDriver.h"

CDialectDriver::CDialectDriver(const char* restartCommandLine) : restartCommand(restartCommandLine)
{
}

bool CDialectDriver::EnterCommandMode()
{
    return true;
}

bool CDialectDriver::RestartRouter()
{
    return SendLine(restartCommand);
}

bool CDialectDriver::SendAndAwait(const std::string& line, const std::string& prompt,
                                  std::string& answer)
{
    return SendLine(line) && Await(answer, prompt);
}

bool CDialectDriver::Contains(const std::string& answer, const char* text)
{
    return answer.find(text) != std::string::npos;
}

// The whole text is compared, so callers cut off surrounding characters first.
std::string CDialectDriver::AddressOrEmpty(const std::string& address)
{
    return address == kNoAddress ? std::string() : address;
}
