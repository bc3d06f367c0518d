/*
 * Adds one command to the console it inherits: a port report built from the readings at the time
 * of the call.
 */
#include "tools/routersim/PortAtmDialect.h"

namespace {

const std::string kRxBitRate = "RxBitRate                                          =";
const std::string kTxBitRate = "TxBitRate                                          =";
static_assert(sizeof("RxBitRate                                          =") - 1 == 52);
static_assert(sizeof("TxBitRate                                          =") - 1 == 52);

// The port report aligns every "=" in column 52.
std::string Row(const std::string& name, const std::string& value)
{
    // The name may have at most 51 characters, as the subtraction is unsigned and would wrap.
    // "AdminStatus" has 11, so 40 blanks follow and "=" is character 52.
    return name + std::string(51 - name.size(), ' ') + "= " + value + "\n";
}

} // namespace

CPortAtmDialect::CPortAtmDialect(const SConsoleSetup& setup, CRouterState& state, CFaultSet& faults)
    : CConsoleEnableDialect(setup, state, faults)
{
    AddTopCommand({"port atm show", [this] { return Print(PortStatus(), TopPrompt()); }});
}

std::string CPortAtmDialect::PortStatus() const
{
    const SRouterReadings readings = Readings();
    // The two rate labels carry their own padding and "=", so they bypass Row().
    return "ATM port 0\n" + Row("AdminStatus", "up") +
           Row("OperStatus", readings.lineUp ? "up" : "down") + kRxBitRate + " " +
           std::to_string(readings.downRate) + "\n" + kTxBitRate + " " +
           std::to_string(readings.upRate) + "\n" + Row("MaxVcs", "8");
}
