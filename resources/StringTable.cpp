/*
 * Looks up the program's texts by number in a table fixed at compile time, and lets a test pretend
 * that some of them are gone. Load does the work: it searches the sorted table by halves, asks
 * IsMissing whether the text is hidden, and copies it out. Get goes through Load and turns a false
 * result into an exception. CScopedMissing objects enter their number in a mutex-guarded set and
 * withdraw it when they end; an atomic flag beside the set spares Load the lock while the set is
 * empty.
 */
#include "resources/StringTable.h"

#include "resources/ResourceException.h"
#include "resources/StringIds.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <mutex>
#include <set>

namespace {

struct SEntry
{
    // The search key. Rows stand in the order of these numbers, not by subject, which is why
    // IDS_MODEL_SAR705 comes long after IDS_MODEL_SAR703; a new row goes where its number puts it.
    unsigned id;
    // Points to a string literal, which lives as long as the program, so nobody frees it. Some
    // texts hold printf-style marks, such as the two %d of IDS_RANGE_SECONDS; a change to their
    // number, kind or order has to be matched where the text is filled in. Blanks can matter too:
    // IDS_HISTORY_SESSION_DURATION and IDS_HISTORY_AVERAGE_SPEED are both padded to 20 characters,
    // 17 + 3 and 14 + 6.
    const char* text;
};

using namespace strings;

// Kept sorted by id; a unit test checks the order and that no id appears twice.
constexpr SEntry kTable[] = {
    {IDS_MODEL_AAM6000EV, "ASUS AAM6000EV"},
    {IDS_MODEL_SAR703, "SAR703"},
    {IDS_SETTINGS_FILE, "Corvalink"},
    {IDS_SECTION_HEADER, "Corvalink"},
    {IDS_KEY_FILE_FORMAT_VERSION, "FileFormatVersion"},
    {IDS_SECTION_ROUTER, "Router Information"},
    {IDS_KEY_MODEL, "Model"},
    {IDS_KEY_ADDRESS, "Address"},
    {IDS_KEY_PASSWORD, "Password"},
    {IDS_KEY_USERNAME, "Username"},
    {IDS_SECTION_CONFIGURATION, "Configuration"},
    {IDS_KEY_TIMER_INTERVAL, "CorvalinkTimerInterval"},
    {IDS_SECTION_OPTIONS, "Options"},
    {IDS_KEY_MAINTAIN_HISTORY, "MaintainHistory"},
    {IDS_KEY_ROUTER_RESTART, "RouterRestart"},
    {IDS_KEY_MEGABYTE_LIMIT, "MegabyteLimit"},
    {IDS_INCOMPLETE_SETTINGS, "Incomplete settings."},
    {IDS_RANGE_SECONDS, "Update Connection Information Every X Second(s):\n\nPlease choose a value "
                        "between %d and %d second(s)."},
    {IDS_RANGE_MEGABYTES, "Restart Router After X Megabyte(s):\n\nPlease choose a value between %d "
                          "and %d megabyte(s)."},
    {IDS_HISTORY_FILE, "History.log"},
    {IDS_HISTORY_ESTABLISHED, "Connection Established"},
    {IDS_HISTORY_SESSION_DURATION, "Session Duration:   "},
    {IDS_HISTORY_DATA_TRANSFERRED, "Data Transferred:   "},
    {IDS_HISTORY_AVERAGE_SPEED, "Average Speed:      "},
    {IDS_CONNECTION_CLOSED, "Connection Closed"},
    {IDS_HISTORY_DOWNSTREAM, "Downstream"},
    {IDS_HISTORY_UPSTREAM, "Upstream"},
    {IDS_UNIT_KBYTES_PER_SEC, "KB/s"},
    {IDS_UNIT_KBPS, "Kbps"},
    {IDS_UNIT_MB, "MB"},
    {IDS_UNIT_DAYS, "day(s)"},
    {IDS_UNIT_HOURS, "hr(s)"},
    {IDS_UNIT_MINUTES, "min(s)"},
    {IDS_UNIT_SECONDS, "sec(s)"},
    {IDS_STATUS_CONNECTED, "Connected"},
    {IDS_STATUS_DISCONNECTED, "Disconnected"},
    {IDS_ERR_RESET_ACTIVITY, "Resetting the activity failed."},
    {IDS_ERR_RESTART_ROUTER, "Restarting the router failed."},
    {IDS_ERR_HISTORY, "Maintaining the internet connection history failed."},
    {IDS_ERR_RECONNECT, "Restarting the router monitoring failed."},
    {IDS_ERR_UPDATE_INFO, "Updating the router information failed."},
    {IDS_QUESTION_LOAD_RETRY, "Loading Corvalink failed.  Retry?"},
    {IDS_ERR_LOGIN, "Invalid username/password."},
    {IDS_ERR_CONNECT, "Connecting to the router failed."},
    {IDS_ERR_INIT_CONNECTION, "Initialising the connection to the router failed."},
    {IDS_ERR_RETRIEVE_INFO, "Retrieving the router information failed."},
    {IDS_ERR_START_MONITORING, "Starting the router monitoring failed."},
    {IDS_ERR_INIT_INFO, "Initialising the router information failed."},
    {IDS_ERR_CONNECTION_RESET, "Connection reset by peer."},
    {IDS_KEY_AUTO_LOAD, "AutoLoad"},
    {IDS_APPLICATION_CLOSED, "Application Closed"},
    {IDS_CONNECTION_LOST, "Connection Lost"},
    {IDS_KEY_SHOW_TRAY_ICON, "ShowSystemTrayIcon"},
    {IDS_CLIP_TITLE, "Corvalink"},
    {IDS_CLIP_UNDERLINE, "========="},
    {IDS_CLIP_CONNECTION_INFO, "Connection Information"},
    {IDS_CLIP_STATUS, "Status"},
    {IDS_CLIP_ADDRESS, "Address"},
    {IDS_CLIP_DURATION, "Duration"},
    {IDS_CLIP_UTILISATION_INFO, "Utilisation Information"},
    {IDS_CLIP_NETWORK, "Network"},
    {IDS_CLIP_PROCESSOR, "Processor"},
    {IDS_CLIP_ACTIVITY_INFO, "Activity Information"},
    {IDS_CLIP_CONNECTION_RATE, "Connection Rate"},
    {IDS_CLIP_DATA_TRANSFERRED, "Data Transferred"},
    {IDS_CLIP_AVERAGE_SPEED, "Average Speed"},
    {IDS_CLIP_CURRENT_SPEED, "Current Speed"},
    {IDS_CLIP_MINIMUM_SPEED, "Minimum Speed"},
    {IDS_CLIP_MAXIMUM_SPEED, "Maximum Speed"},
    {IDS_CLIP_DOWNSTREAM, "Downstream"},
    {IDS_CLIP_UPSTREAM, "Upstream"},
    {IDS_ERR_COPY_ALL, "Copying all of the router information failed."},
    {IDS_TIP_RECEIVED, "Received"},
    {IDS_TIP_SENT, "Sent"},
    {IDS_ERR_ABOUT, "Displaying the about window failed."},
    {IDS_APPLICATION_DISCONNECTED, "Application Disconnected"},
    {IDS_ERR_APPLY_SETTINGS, "Updating the settings failed."},
    {IDS_ERR_DISCONNECT, "Disconnecting from the router failed."},
    {IDS_ERR_SETTINGS_WINDOW, "Displaying the settings window failed."},
    {IDS_KEY_ALWAYS_ON_TOP, "AlwaysOnTop"},
    {IDS_ERR_COPY_FIELD, "Copying the router field failed."},
    {IDS_MODEL_SAR705, "SAR705"},
    {IDS_MODEL_SAR715, "SAR715"},
    {IDS_MODEL_AAM6000BI, "ASUS AAM6000BI"},
    {IDS_MODEL_AAM6000VI, "ASUS AAM6000VI"},
    {IDS_CLIP_UPTIME, "Uptime"},
    {IDS_CLIP_SYSTEM_INFO, "System Information"},
    {IDS_MODEL_SAR110, "SAR110"},
    {IDS_RANGE_HOURS, "Restart Router After X Hour(s):\n\nPlease choose a value between %d and %d "
                      "hour(s)."},
    {IDS_KEY_ROUTER_RESTART_HOUR, "RouterRestartHour"},
    {IDS_KEY_ROUTER_RESTART_MEGABYTE, "RouterRestartMegabyte"},
    {IDS_KEY_HOUR_LIMIT, "HourLimit"},
    {IDS_KEY_SHOW_KILOBITS, "ShowKilobitsPerSecond"},
    {IDS_MODEL_SAR715_PW, "SAR715-PW"},
    {IDS_MODEL_EN5861, "Efficient Networks 5861"},
    {IDS_MODEL_SAR715_PV, "SAR715-PV"},
    {IDS_MODEL_SAR715_PV_W, "SAR715-PV-W"},
    {IDS_HISTORY_STATS_DURATION, "Stats Duration:     "},
    {IDS_MODEL_SAR130, "SAR130"},
    {IDS_MODEL_DM602, "NetGear DM602"},
    {IDS_SECTION_EXTRAS, "Extras"},
    {IDS_KEY_SAMPLES_LOG, "SamplesLog"},
    {IDS_KEY_SAMPLES_DAYS_KEPT, "SamplesDaysKept"},
    {IDS_KEY_MONTHLY_ALLOWANCE_GB, "MonthlyAllowanceGB"},
    {IDS_KEY_NOTIFICATIONS, "Notifications"},
    {IDS_KEY_AUTO_RECONNECT, "AutoReconnect"},
    {IDS_KEY_GRAPH_LEFT, "GraphLeft"},
    {IDS_KEY_GRAPH_TOP, "GraphTop"},
    {IDS_KEY_GRAPH_WIDTH, "GraphWidth"},
    {IDS_KEY_GRAPH_HEIGHT, "GraphHeight"},
    {IDS_KEY_GRAPH_SPAN, "GraphSpan"},
    {IDS_KEY_BILLING_DAY, "BillingDay"},
    {IDS_OPTION_AUTO_LOAD, "&Automatically Load At Log-On"},
    {IDS_EXTRAS_GROUP, "Corvalink Extras"},
    {IDS_OPTION_SAMPLES_LOG, "Keep A Samples Log"},
    {IDS_LABEL_DAYS_KEPT, "Days Kept:"},
    {IDS_LABEL_MONTHLY_ALLOWANCE, "Monthly Allowance (GB, 0 = None):"},
    {IDS_OPTION_NOTIFICATIONS, "Show Desktop Notifications"},
    {IDS_OPTION_AUTO_RECONNECT, "Reconnect Automatically"},
    {IDS_RANGE_DAYS_KEPT, "Days kept:\n\nPlease choose a value between %d and %d day(s)."},
    {IDS_RANGE_ALLOWANCE,
     "Monthly allowance:\n\nPlease choose a value between %d and %d gigabyte(s)."},
    {IDS_LABEL_BILLING_DAY, "Billing Month Starts On Day:"},
    {IDS_RANGE_BILLING_DAY, "Billing day:\n\nPlease choose a day between %d and %d."},
    {IDS_GRAPH_TITLE, "Corvalink Graph"},
    {IDS_GRAPH_SPEED_TAB, "Speed"},
    {IDS_GRAPH_USAGE_TAB, "Usage"},
    {IDS_GRAPH_SPAN, "Span:"},
    {IDS_GRAPH_SPAN_10_MINUTES, "10 minutes"},
    {IDS_GRAPH_SPAN_1_HOUR, "1 hour"},
    {IDS_GRAPH_SPAN_24_HOURS, "24 hours"},
    {IDS_GRAPH_SPAN_7_DAYS, "7 days"},
    {IDS_GRAPH_DOWNSTREAM, "Downstream"},
    {IDS_GRAPH_UPSTREAM, "Upstream"},
    {IDS_GRAPH_DOWN_RATE, "Downstream line rate"},
    {IDS_GRAPH_UP_RATE, "Upstream line rate"},
    {IDS_GRAPH_RECEIVED, "Received"},
    {IDS_GRAPH_SENT, "Sent"},
    {IDS_GRAPH_UNIT_GB, "GB"},
    {IDS_GRAPH_MONTH, "Month"},
    {IDS_GRAPH_TOTAL, "Total"},
    {IDS_GRAPH_ALLOWANCE_USED, "Allowance Used"},
    {IDS_GRAPH_DAYS_RECORDED, "Days Recorded"},
    {IDS_GRAPH_DAILY_ALLOWANCE, "Daily share of the allowance"},
    {IDS_GRAPH_THIS_MONTH, "This month"},
    {IDS_GRAPH_OF_ALLOWANCE, "of the monthly allowance of"},
    {IDS_GRAPH_LAST_31_DAYS, "Last 31 days"},
    {IDS_GRAPH_LAST_12_MONTHS, "Last 12 months"},
    {IDS_ERR_SAMPLES_LOG, "Maintaining the samples file failed."},
    {IDS_ERR_GRAPH_LOAD, "Opening the graph window failed."},
    {IDS_GRAPH_NOW, "Now"},
    {IDS_GRAPH_SHOW_RATES, "Show line rates"},
    {IDS_GRAPH_OUTAGE_LINK, "Line or link down"},
    {IDS_GRAPH_OUTAGE_RESTART, "Router restarted"},
    {IDS_GRAPH_OUTAGE_MONITOR, "Monitor not running"},
    {IDS_GRAPH_MIN, "min"},
    {IDS_GRAPH_MEAN, "mean"},
    {IDS_GRAPH_MAX, "max"},
    {IDS_GRAPH_FOR, "for"},
    {IDS_GRAPH_SECONDS, "s"},
    {IDS_GRAPH_MINUTES, "min"},
    {IDS_GRAPH_HOURS, "h"},
    {IDS_GRAPH_DAYS, "d"},
    {IDS_GRAPH_UNIT_TB, "TB"},
    {IDS_GRAPH_PROJECTED, "at this rate by the month's end"},
    {IDS_GRAPH_DAY_TIP, "%s: %s received, %s sent"},
    {IDS_NOTE_LINK_DOWN, "Internet connection down"},
    {IDS_NOTE_LINK_DOWN_BODY, "It was up for %s and carried %s down, %s up."},
    {IDS_NOTE_LINK_BACK, "Internet connection back"},
    {IDS_NOTE_LINK_BACK_BODY, "It was down for %s."},
    {IDS_NOTE_LINE_DOWN, "DSL line down"},
    {IDS_NOTE_LINE_DOWN_BODY, "The router shows no line rate."},
    {IDS_NOTE_LINE_UP, "DSL line up"},
    {IDS_NOTE_LINE_UP_BODY, "Line rates %s down, %s up."},
    {IDS_NOTE_SESSION_FAILED, "Router monitoring interrupted"},
    {IDS_NOTE_RESTART_LIMIT, "Router restarted"},
    {IDS_NOTE_RESTART_HOURS_BODY, "The connection had been up for more than %d hour(s)."},
    {IDS_NOTE_RESTART_MEGABYTES_BODY, "The connection had carried more than %d MB."},
    {IDS_NOTE_UNSTABLE, "Connection unstable: %s drops in the last 10 minutes"},
    {IDS_NOTE_UNSTABLE_BODY, "Further drops are not told until the link has held for 10 minutes."},
    {IDS_NOTE_RESUMED, "Monitoring resumed"},
    {IDS_NOTE_RESUMED_BODY, "The router answers again."},
    {IDS_STATE_CONNECTED, "Connected, %s down, %s up"},
    {IDS_STATE_RECONNECTING, "Reconnecting in %d s"},
    {IDS_STATE_DISCONNECTED, "Disconnected"},
    {IDS_STATE_UNSTABLE, "Connected, unstable, %s down, %s up"},
    {IDS_STATE_DISCONNECTED_UNSTABLE, "Disconnected, unstable"},
    {IDS_COMMAND_LINE_USAGE,
     "Usage: corvalink [/AutoLoad]\n"
     "Shows the line, the connection and the traffic of a home ADSL router.\n"
     "\n"
     "  /AutoLoad   start as at log-on: hidden in the tray, or minimised without a tray icon\n"
     "  --help      print this text and exit\n"
     "  --version   print the version and exit\n"
     "\n"
     "Qt's own options (-platform NAME, -style NAME, -reverse, ...) are accepted as well.\n"},
    {IDS_DESKTOP_COMMENT, "Shows the line, the connection and the traffic of a home ADSL router"},
    {IDS_DESKTOP_GENERIC_NAME, "Router Monitor"},
    {IDS_NO_DISPLAY, "corvalink: no display; it needs a desktop session (X11 or Wayland)"},
    {IDS_UNKNOWN_OPTION, "corvalink: unknown option '%s'"},
    {IDS_NOTE_IN_TRAY, "Corvalink is still running"},
    {IDS_NOTE_IN_TRAY_BODY,
     "Its window is in the system tray: click the icon to bring it back. File > Exit ends the "
     "monitor."},
    {IDS_NOTE_NOT_RAISED, "Corvalink is already running"},
    {IDS_NOTE_NOT_RAISED_BODY,
     "Its window is open, but the desktop did not let it come to the front."},
    {IDS_EXPORTER_LISTENING, "listening on"},
    {IDS_EXPORTER_CONNECTED, "connected to"},
    {IDS_EXPORTER_FAILED, "failed:"},
    {IDS_EXPORTER_RECONNECTING, "reconnecting in"},
    {IDS_EXPORTER_STOPPING, "stopping"},
    {IDS_EXPORTER_PAGE_TITLE, "Corvalink exporter"},
    {IDS_EXPORTER_PAGE_LINK, "Metrics"},
    {IDS_EXPORTER_NOT_RETRIED, "not tried again: the login was refused before any poll worked"},
    {IDS_MODEL_UPNP_IGD, "Any router (UPnP IGD)"},
    {IDS_UPNP_GATEWAYS, "UPnP gateways on this network"},
    {IDS_UPNP_SEARCH, "Search"},
    {IDS_UPNP_SEARCHING, "Searching..."},
    {IDS_UPNP_NONE_FOUND, "No gateway answered the search"},
    {IDS_UPNP_NOT_USED, "Username and Password are not used by this model."},
    {IDS_UPNP_RESTART_REFUSED, "The gateway does not take restart requests; no restart was made."},
    {IDS_APP_TITLE, "Corvalink"},
};

// The binary search in Load relies on this order, so a misplaced row stops the build here. The
// comparison is a strict less-than and lets equal neighbours through: 5, 7, 7 passes, and
// std::lower_bound would then find only the first 7.
static_assert(std::is_sorted(std::begin(kTable), std::end(kTable),
                             [](const SEntry& a, const SEntry& b) { return a.id < b.id; }),
              "the string table must stay sorted by id");

// Texts that a test has made missing. Looked at only while some are set.
std::mutex missingLock;
// A multiset, so that two CScopedMissing objects may hide the same text at once: the number is
// then in it twice, and the end of one object leaves a copy that keeps the text missing until the
// other ends.
std::multiset<unsigned> missing;
// Written under missingLock together with the set, but read without it. Its constant initialiser
// also means that a Load made during static initialisation sees false and leaves alone a multiset
// that may not be constructed yet.
std::atomic<bool> anyMissing{false};

// The answer holds only for the instant of the check: the lock is given up on return, and another
// thread may then add or remove numbers.
bool IsMissing(unsigned id)
{
    // The acquire load pairs with the release stores in CScopedMissing. With nothing hidden the
    // lookup ends here without a lock, so threads loading texts do not wait for one another.
    if (!anyMissing.load(std::memory_order_acquire))
        return false;
    // Needed even though the flag was seen as true, since another thread may be inserting or
    // erasing at this moment.
    std::lock_guard<std::mutex> guard(missingLock);
    return missing.count(id) != 0;
}

} // namespace

// An unknown number and one hidden by a test give the same result, so callers cannot tell the two
// apart.
bool CStringTable::Load(unsigned id, std::string& text)
{
    // Emptied before the search, so that a failed call does not leave an earlier text in a string
    // that the caller reuses.
    text.clear();
    // Finds the first row whose number is not below id. For an absent number that is the next
    // higher row or the end: with rows 3, 5 and 9, a search for 6 stops at 9 and one for 10 at the
    // end. std::lower_bound passes the row first and the key second, hence the two parameter
    // types.
    const auto* entry = std::lower_bound(std::begin(kTable), std::end(kTable), id,
                                         [](const SEntry& e, unsigned key) { return e.id < key; });
    // The order of the tests matters. The end is ruled out first because it must not be
    // dereferenced, then the numbers are compared because the search may have stopped at a higher
    // row. IsMissing comes last, so it is asked only about numbers the table holds.
    if (entry == std::end(kTable) || entry->id != id || IsMissing(id))
        return false;
    text = entry->text;
    return true;
}

std::string CStringTable::Get(unsigned id)
{
    std::string text;
    // Turning false into an exception keeps a missing text from passing for an empty one. A text
    // hidden by CScopedMissing ends up here too. The message does not carry the number.
    if (!Load(id, text))
        throw CResourceException("string-table text missing");
    return text;
}

CStringTable::CScopedMissing::CScopedMissing(unsigned missingId) : id(missingId)
{
    // Held to the end of the constructor, so that set and flag change as one step. Otherwise a
    // destructor in another thread could store false after this insertion, and the text would show
    // again.
    std::lock_guard<std::mutex> guard(missingLock);
    // Comes before the flag: if the insertion throws, the flag still matches the set, and no
    // destructor runs for the unfinished object.
    missing.insert(id);
    anyMissing.store(true, std::memory_order_release);
}

CStringTable::CScopedMissing::~CScopedMissing()
{
    std::lock_guard<std::mutex> guard(missingLock);
    // Erasing through an iterator drops a single copy; erase(id) would drop them all and bring the
    // text back while another object still hides it. The find succeeds because the constructor put
    // this object's copy in and the class cannot be copied, so each copy is withdrawn once.
    missing.erase(missing.find(id));
    // Worked out from the set rather than simply cleared, since other objects may still hide
    // texts: with 5 and 7 hidden, the end of the first object leaves the flag true and the end of
    // the second clears it.
    anyMissing.store(!missing.empty(), std::memory_order_release);
}
