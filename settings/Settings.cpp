#include "settings/Settings.h"

#include "platform/FileException.h"
#include "platform/ProgramPath.h"
#include "resources/ResourceException.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "settings/ProfileFile.h"

using namespace strings;

namespace {

constexpr int kCurrentFormatVersion = 4;
constexpr int kOldestFormatVersion = 1;

constexpr int kDefaultAlwaysOnTop = 0;
constexpr int kDefaultAutoLoad = 1;
constexpr int kDefaultHourLimit = 72;
constexpr int kDefaultMaintainHistory = 1;
constexpr int kDefaultMegabyteLimit = 1000;
constexpr int kDefaultTimerInterval = 10;
constexpr int kDefaultRouterRestartHour = 0;
constexpr int kDefaultRouterRestartMegabyte = 0;
constexpr int kDefaultShowKilobitsPerSecond = 0;
constexpr int kDefaultShowSystemTrayIcon = 1;

constexpr int kMinTimerInterval = 1;
constexpr int kMaxTimerInterval = 60;
constexpr int kMinHourLimit = 1;
constexpr int kMaxHourLimit = 600;
constexpr int kMinMegabyteLimit = 100;
constexpr int kMaxMegabyteLimit = 10000;

// Stored password bytes from 0x00 to 0x20 become this escape byte and the value plus kPairBase;
// the escape byte itself is stored doubled.
constexpr unsigned char kEscape = 0xFF;
constexpr unsigned char kLastEscaped = 0x20;
constexpr unsigned char kPairBase = 0x41;
constexpr unsigned char kPairLast = kPairBase + kLastEscaped;

// The shift subtracted from the plain byte at position i of a password of n bytes:
//     shift(i, n) = (7 * i + 3 * n + 0x2B) mod 256
// Stored files depend on it: it must never change.
unsigned char Shift(std::size_t i, std::size_t n)
{
    return static_cast<unsigned char>((7 * i + 3 * n + 0x2B) & 0xFF);
}

bool InRange(int value, int low, int high)
{
    return value >= low && value <= high;
}

// Whether the stored bytes at `at` start a two-byte pair.
bool IsPair(const std::string& stored, std::size_t at)
{
    if (static_cast<unsigned char>(stored[at]) != kEscape || at + 1 >= stored.size())
        return false;
    const auto next = static_cast<unsigned char>(stored[at + 1]);
    return next == kEscape || (next >= kPairBase && next <= kPairLast);
}

// Replaces `field` when `value` differs; returns whether it did.
template <typename T> bool Replace(T& field, const T& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

CSettings::CSettings() : CSettings(ExeDirectory()) {}

CSettings::CSettings(std::string directory)
    : directory(std::move(directory)), NeedsSetup(1), Dirty(0), ChangeMask(0)
{
    SetDefaults();
}

CSettings::~CSettings() = default;

void CSettings::SetDefaults()
{
    AlwaysOnTop = kDefaultAlwaysOnTop;
    AutoLoad = kDefaultAutoLoad;
    HourLimit = kDefaultHourLimit;
    MaintainHistory = kDefaultMaintainHistory;
    MegabyteLimit = kDefaultMegabyteLimit;
    TimerInterval = kDefaultTimerInterval;
    Address.clear();
    Model.clear();
    Password.clear();
    RouterRestartHour = kDefaultRouterRestartHour;
    RouterRestartMegabyte = kDefaultRouterRestartMegabyte;
    Username.clear();
    ShowKilobitsPerSecond = kDefaultShowKilobitsPerSecond;
    ShowSystemTrayIcon = kDefaultShowSystemTrayIcon;
}

std::string CSettings::ExeDirectory()
{
    return CProgramPath::FolderOf(CProgramPath::File());
}

bool CSettings::Load()
{
    std::string fileName;
    if (!CStringTable::Load(IDS_SETTINGS_FILE, fileName))
        return false;
    const std::lock_guard<std::mutex> guard(lock);
    CProfileFile file(directory + fileName, IDS_SECTION_HEADER, true);
    try {
        file.Open();
    } catch (const CFileException& error) {
        // No file yet, or no complete header: the defaults stay and the setup is still needed.
        const auto cause = error.GetCause();
        return cause == CFileException::FileNotFound || cause == CFileException::EndOfFile;
    } catch (const CResourceException&) {
        return false;
    }
    const int dirtyBefore = Dirty;
    bool loaded = false;
    try {
        loaded = ReadValues(file);
    } catch (const CFileException&) {
    } catch (const CResourceException&) {
    }
    try {
        file.CloseRead();
    } catch (const CFileException&) {
    }
    if (!loaded) {
        SetDefaults();
        // Nothing was taken from a file that failed: an old format must not make the next Save
        // write the defaults over it.
        Dirty = dirtyBefore;
        return false;
    }
    NeedsSetup = 0;
    return true;
}

bool CSettings::ReadValues(CProfileFile& file)
{
    const int version = file.GetInt(IDS_KEY_FILE_FORMAT_VERSION);
    if (version < kOldestFormatVersion || version > kCurrentFormatVersion)
        return false;

    file.EnterSection(IDS_SECTION_ROUTER);
    Model = file.GetString(IDS_KEY_MODEL);
    Address = file.GetString(IDS_KEY_ADDRESS);
    Password = file.GetString(IDS_KEY_PASSWORD);
    Username = file.GetString(IDS_KEY_USERNAME);

    file.EnterSection(IDS_SECTION_CONFIGURATION);
    TimerInterval = file.GetInt(IDS_KEY_TIMER_INTERVAL);

    file.EnterSection(IDS_SECTION_OPTIONS);
    AutoLoad = file.GetInt(IDS_KEY_AUTO_LOAD);
    MaintainHistory = file.GetInt(IDS_KEY_MAINTAIN_HISTORY);
    // Older formats lack some keys: their fields keep what they hold, and the next Save writes
    // the file in the current format.
    if (version >= 2)
        AlwaysOnTop = file.GetInt(IDS_KEY_ALWAYS_ON_TOP);
    else
        Dirty = 1;
    if (version >= 3) {
        RouterRestartHour = file.GetInt(IDS_KEY_ROUTER_RESTART_HOUR);
        HourLimit = file.GetInt(IDS_KEY_HOUR_LIMIT);
        RouterRestartMegabyte = file.GetInt(IDS_KEY_ROUTER_RESTART_MEGABYTE);
        MegabyteLimit = file.GetInt(IDS_KEY_MEGABYTE_LIMIT);
    } else {
        RouterRestartMegabyte = file.GetInt(IDS_KEY_ROUTER_RESTART);
        MegabyteLimit = file.GetInt(IDS_KEY_MEGABYTE_LIMIT);
        Dirty = 1;
    }
    if (version >= 4)
        ShowKilobitsPerSecond = file.GetInt(IDS_KEY_SHOW_KILOBITS);
    else
        Dirty = 1;
    ShowSystemTrayIcon = file.GetInt(IDS_KEY_SHOW_TRAY_ICON);

    return !Model.empty() && !Address.empty() &&
           InRange(TimerInterval, kMinTimerInterval, kMaxTimerInterval) &&
           InRange(HourLimit, kMinHourLimit, kMaxHourLimit) &&
           InRange(MegabyteLimit, kMinMegabyteLimit, kMaxMegabyteLimit);
}

bool CSettings::Save()
{
    const std::lock_guard<std::mutex> guard(lock);
    if (!Dirty)
        return true;
    std::string fileName;
    if (!CStringTable::Load(IDS_SETTINGS_FILE, fileName))
        return false;
    CProfileFile file(directory + fileName, IDS_SECTION_HEADER, false);
    try {
        file.Open();
    } catch (const CFileException&) {
        return false;
    } catch (const CResourceException&) {
        return false;
    }
    bool written = false;
    try {
        WriteValues(file);
        written = true;
    } catch (const CFileException&) {
    } catch (const CResourceException&) {
    }
    // After a failed write the partial ".tmp" goes and the old file stays as it was. A failed
    // commit is left alone: what is on disk then is finished by the next Open.
    bool saved = false;
    try {
        file.Close(written);
        saved = written;
    } catch (const CFileException&) {
    } catch (const CResourceException&) {
    }
    if (saved)
        Dirty = 0;
    return saved;
}

void CSettings::WriteValues(CProfileFile& file) const
{
    file.WriteInt(IDS_KEY_FILE_FORMAT_VERSION, kCurrentFormatVersion);
    file.BeginSection(IDS_SECTION_ROUTER);
    file.WriteString(IDS_KEY_MODEL, Model);
    file.WriteString(IDS_KEY_ADDRESS, Address);
    file.WriteString(IDS_KEY_PASSWORD, Password);
    file.WriteString(IDS_KEY_USERNAME, Username);
    file.BeginSection(IDS_SECTION_CONFIGURATION);
    file.WriteInt(IDS_KEY_TIMER_INTERVAL, TimerInterval);
    file.BeginSection(IDS_SECTION_OPTIONS);
    file.WriteInt(IDS_KEY_AUTO_LOAD, AutoLoad);
    file.WriteInt(IDS_KEY_MAINTAIN_HISTORY, MaintainHistory);
    file.WriteInt(IDS_KEY_ALWAYS_ON_TOP, AlwaysOnTop);
    file.WriteInt(IDS_KEY_ROUTER_RESTART_HOUR, RouterRestartHour);
    file.WriteInt(IDS_KEY_HOUR_LIMIT, HourLimit);
    file.WriteInt(IDS_KEY_ROUTER_RESTART_MEGABYTE, RouterRestartMegabyte);
    file.WriteInt(IDS_KEY_MEGABYTE_LIMIT, MegabyteLimit);
    file.WriteInt(IDS_KEY_SHOW_KILOBITS, ShowKilobitsPerSecond);
    file.WriteInt(IDS_KEY_SHOW_TRAY_ICON, ShowSystemTrayIcon);
}

void CSettings::Update(int alwaysOnTop, int autoLoad, int hourLimit, int maintainHistory,
                       int megabyteLimit, int timerInterval, const std::string& address,
                       const std::string& model, const std::string& password, int routerRestartHour,
                       int routerRestartMegabyte, const std::string& username,
                       int showKilobitsPerSecond, int showSystemTrayIcon)
{
    const std::lock_guard<std::mutex> guard(lock);
    unsigned changed = 0;
    bool dirty = false;
    const auto note = [&](bool replaced, unsigned bit) {
        if (replaced) {
            dirty = true;
            changed |= bit;
        }
    };
    note(Replace(AlwaysOnTop, alwaysOnTop), ChangedAlwaysOnTop);
    note(Replace(AutoLoad, autoLoad), ChangedAutoLoad);
    note(Replace(HourLimit, hourLimit), 0);
    note(Replace(MaintainHistory, maintainHistory), 0);
    note(Replace(MegabyteLimit, megabyteLimit), 0);
    note(Replace(TimerInterval, timerInterval), ChangedConnection);
    note(Replace(Address, address), ChangedConnection);
    note(Replace(Model, model), ChangedConnection);
    if (UnscramblePassword(Password) != password) {
        Password = ScramblePassword(password);
        note(true, ChangedConnection);
    }
    note(Replace(RouterRestartHour, routerRestartHour), 0);
    note(Replace(RouterRestartMegabyte, routerRestartMegabyte), 0);
    note(Replace(Username, username), ChangedConnection);
    note(Replace(ShowKilobitsPerSecond, showKilobitsPerSecond), ChangedSpeedUnit);
    note(Replace(ShowSystemTrayIcon, showSystemTrayIcon), ChangedTrayIcon);
    if (dirty)
        Dirty = 1;
    ChangeMask |= changed;
}

bool CSettings::IsChanged(unsigned bits) const
{
    const std::lock_guard<std::mutex> guard(lock);
    return (ChangeMask & bits) == bits;
}

void CSettings::ClearChanged(unsigned bits)
{
    const std::lock_guard<std::mutex> guard(lock);
    ChangeMask &= ~bits;
}

bool CSettings::TakeNeedsSetup(bool clear)
{
    const std::lock_guard<std::mutex> guard(lock);
    const bool needed = NeedsSetup != 0;
    if (clear)
        NeedsSetup = 0;
    return needed;
}

int CSettings::GetAlwaysOnTop() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return AlwaysOnTop;
}

int CSettings::GetAutoLoad() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return AutoLoad;
}

int CSettings::GetHourLimit() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return HourLimit;
}

int CSettings::GetMaintainHistory() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return MaintainHistory;
}

int CSettings::GetMegabyteLimit() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return MegabyteLimit;
}

int CSettings::GetTimerInterval() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return TimerInterval;
}

std::string CSettings::GetAddress() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return Address;
}

std::string CSettings::GetModel() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return Model;
}

std::string CSettings::GetPassword() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return UnscramblePassword(Password);
}

int CSettings::GetRouterRestartHour() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return RouterRestartHour;
}

int CSettings::GetRouterRestartMegabyte() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return RouterRestartMegabyte;
}

std::string CSettings::GetUsername() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return Username;
}

int CSettings::GetShowKilobitsPerSecond() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return ShowKilobitsPerSecond;
}

int CSettings::GetShowSystemTrayIcon() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return ShowSystemTrayIcon;
}

bool CSettings::IsDirty() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return Dirty != 0;
}

CSettings::SConnection CSettings::GetConnection() const
{
    const std::lock_guard<std::mutex> guard(lock);
    SConnection connection;
    connection.model = Model;
    connection.address = Address;
    connection.username = Username;
    connection.password = UnscramblePassword(Password);
    connection.timerInterval = TimerInterval;
    return connection;
}

std::string CSettings::ScramblePassword(const std::string& plain)
{
    const std::size_t n = plain.size();
    std::string stored;
    stored.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto b =
            static_cast<unsigned char>(static_cast<unsigned char>(plain[i]) - Shift(i, n));
        if (b == kEscape) {
            stored += static_cast<char>(kEscape);
            stored += static_cast<char>(kEscape);
        } else if (b <= kLastEscaped) {
            stored += static_cast<char>(kEscape);
            stored += static_cast<char>(b + kPairBase);
        } else {
            stored += static_cast<char>(b);
        }
    }
    return stored;
}

std::string CSettings::UnscramblePassword(const std::string& stored)
{
    std::size_t n = stored.size();
    for (std::size_t at = 0; at < stored.size(); ++at) {
        if (IsPair(stored, at)) {
            --n;
            ++at; // the pair's second byte is not examined again
        }
    }
    std::string plain;
    plain.reserve(n);
    for (std::size_t at = 0; at < stored.size(); ++at) {
        auto b = static_cast<unsigned char>(stored[at]);
        if (IsPair(stored, at)) {
            const auto second = static_cast<unsigned char>(stored[++at]);
            b = second == kEscape ? kEscape : static_cast<unsigned char>(second - kPairBase);
        }
        plain += static_cast<char>(static_cast<unsigned char>(b + Shift(plain.size(), n)));
    }
    return plain;
}
