/*
 * Holds the program's settings in memory, brings them from and to the settings file, and notes
 * what has changed. One table, kFields, steers reading, checking, writing and comparing, so a
 * stored setting is a member of SSettingsValues plus a row there. Load and Save take the lock and
 * then run LoadOnce or SaveOnce through RetryWhileShared until one gives a final answer or the
 * waiting time is up. Update sets Dirty, without which Save does nothing, and collects bits in
 * ChangeMask. The password lies scrambled in `stored` and is turned to plain text on the way out.
 */
#include "settings/Settings.h"

#include "platform/FileException.h"
#include "platform/ProgramPath.h"
#include "resources/ResourceException.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "settings/FileLocations.h"
#include "settings/ProfileFile.h"

#include <thread>

using namespace strings;

namespace {

constexpr int kCurrentFormatVersion = 4;
constexpr int kOldestFormatVersion = 1;

using V = SSettingsValues;
using C = CSettings;
using K = CSettings::ECheck;

constexpr int kNoLimit = 0;
constexpr int kFirstVersion = kOldestFormatVersion;

// The rows of kFields by kind. A text, held in every format version.
constexpr C::SField Text(unsigned key, unsigned section, std::string V::*member, K check,
                         unsigned bit, bool scrambled = false)
{
    // Of the two member pointers a row sets exactly one, and the null one tells reading, writing
    // and Update whether they deal with a number or a text.
    return {key,      section, nullptr,       member, check,     kNoLimit,
            kNoLimit, bit,     kFirstVersion, 0,      scrambled, false};
}

// A number or flag without limits, held from `firstVersion` on (before it, under `olderKey`).
constexpr C::SField Number(unsigned key, unsigned section, int V::*member, unsigned bit,
                           int firstVersion = kFirstVersion, unsigned olderKey = 0)
{
    return {key,      section, member,       nullptr,  K::None, kNoLimit,
            kNoLimit, bit,     firstVersion, olderKey, false,   false};
}

// A number that a file must hold from `low` to `high` to load.
constexpr C::SField Limited(unsigned key, unsigned section, int V::*member, int low, int high,
                            unsigned bit, int firstVersion = kFirstVersion)
{
    return {key, section, member, nullptr, K::Range, low, high, bit, firstVersion, 0, false, false};
}

// An extra setting: one without `low` and `high` takes whatever number the file holds.
constexpr C::SField Extra(unsigned key, int V::*member, unsigned bit, int low = 0, int high = -1)
{
    // The default limits 0 and -1 form an empty range, which stands for no limits: graphLeft gets
    // no check, while graphSpan is held to 0 to 3.
    const K check = low <= high ? K::Range : K::None;
    return {key, IDS_SECTION_EXTRAS,    member, nullptr, check, low, high,
            bit, kCurrentFormatVersion, 0,      false,   true};
}

// Every stored setting, in the order of the file.
constexpr C::SField kFields[] = {
    Text(IDS_KEY_MODEL, IDS_SECTION_ROUTER, &V::model, K::NotEmpty, C::ChangedConnection),
    Text(IDS_KEY_ADDRESS, IDS_SECTION_ROUTER, &V::address, K::NotEmpty, C::ChangedConnection),
    Text(IDS_KEY_PASSWORD, IDS_SECTION_ROUTER, &V::password, K::None, C::ChangedConnection, true),
    Text(IDS_KEY_USERNAME, IDS_SECTION_ROUTER, &V::username, K::None, C::ChangedConnection),
    Limited(IDS_KEY_TIMER_INTERVAL, IDS_SECTION_CONFIGURATION, &V::timerInterval, 1, 60,
            C::ChangedConnection),
    Number(IDS_KEY_AUTO_LOAD, IDS_SECTION_OPTIONS, &V::autoLoad, C::ChangedAutoLoad),
    Number(IDS_KEY_MAINTAIN_HISTORY, IDS_SECTION_OPTIONS, &V::maintainHistory, 0),
    Number(IDS_KEY_ALWAYS_ON_TOP, IDS_SECTION_OPTIONS, &V::alwaysOnTop, C::ChangedAlwaysOnTop, 2),
    Number(IDS_KEY_ROUTER_RESTART_HOUR, IDS_SECTION_OPTIONS, &V::routerRestartHour, 0, 3),
    Limited(IDS_KEY_HOUR_LIMIT, IDS_SECTION_OPTIONS, &V::hourLimit, 1, 600, 0, 3),
    Number(IDS_KEY_ROUTER_RESTART_MEGABYTE, IDS_SECTION_OPTIONS, &V::routerRestartMegabyte, 0, 3,
           IDS_KEY_ROUTER_RESTART),
    Limited(IDS_KEY_MEGABYTE_LIMIT, IDS_SECTION_OPTIONS, &V::megabyteLimit, 100, 10000, 0),
    Number(IDS_KEY_SHOW_KILOBITS, IDS_SECTION_OPTIONS, &V::showKilobitsPerSecond,
           C::ChangedSpeedUnit, 4),
    Number(IDS_KEY_SHOW_TRAY_ICON, IDS_SECTION_OPTIONS, &V::showSystemTrayIcon, C::ChangedTrayIcon),
    Extra(IDS_KEY_SAMPLES_LOG, &V::samplesLog, C::ChangedSamples, 0, 1),
    Extra(IDS_KEY_SAMPLES_DAYS_KEPT, &V::samplesDaysKept, C::ChangedSamples, 1, 3650),
    Extra(IDS_KEY_MONTHLY_ALLOWANCE_GB, &V::monthlyAllowanceGB, C::ChangedSamples, 0, 100000),
    Extra(IDS_KEY_BILLING_DAY, &V::billingDay, C::ChangedSamples, 1, 28),
    Extra(IDS_KEY_NOTIFICATIONS, &V::notifications, C::ChangedNotifications, 0, 1),
    Extra(IDS_KEY_AUTO_RECONNECT, &V::autoReconnect, C::ChangedNotifications, 0, 1),
    Extra(IDS_KEY_GRAPH_LEFT, &V::graphLeft, 0),
    Extra(IDS_KEY_GRAPH_TOP, &V::graphTop, 0),
    Extra(IDS_KEY_GRAPH_WIDTH, &V::graphWidth, 0),
    Extra(IDS_KEY_GRAPH_HEIGHT, &V::graphHeight, 0),
    Extra(IDS_KEY_GRAPH_SPAN, &V::graphSpan, 0, 0, 3),
};

const SSettingsValues kDefaults{};

constexpr const char* kMissingFileName = "the settings file's name has no text";
constexpr const char* kValueOutOfRange = "a value is missing or out of its range";

// Stored password bytes from 0x00 to 0x20 become this escape byte and the value plus kPairBase;
// the escape byte itself is stored doubled.
constexpr unsigned char kEscape = 0xFF;
constexpr unsigned char kLastEscaped = 0x20;
constexpr unsigned char kPairBase = 0x41;
// The second byte of a pair thus lies from 0x41 to 0x61, or is 0xFF: 0x00 is stored as FF 41 and
// 0x20 as FF 61.
constexpr unsigned char kPairLast = kPairBase + kLastEscaped;

// The shift subtracted from the plain byte at position i of a password of n bytes:
//     shift(i, n) = (7 * i + 3 * n + 0x2B) mod 256
// Stored files depend on it: it must never change.
unsigned char Shift(std::size_t i, std::size_t n)
{
    // For a password of 3 bytes the shifts are 0x34, 0x3B and 0x42. As the length enters too, the
    // same letter can be stored differently in passwords of different length.
    return static_cast<unsigned char>((7 * i + 3 * n + 0x2B) & 0xFF);
}

bool InRange(int value, int low, int high)
{
    return value >= low && value <= high;
}

// Whether the stored bytes at `at` start a two-byte pair.
bool IsPair(const std::string& stored, std::size_t at)
{
    // An escape byte at the very end, or before a byte outside the pair's values, counts as an
    // ordinary byte, so unscrambling has no input that it must refuse.
    if (static_cast<unsigned char>(stored[at]) != kEscape || at + 1 >= stored.size())
        return false;
    const auto next = static_cast<unsigned char>(stored[at + 1]);
    return next == kEscape || (next >= kPairBase && next <= kPairLast);
}

} // namespace

bool CSettings::SField::Accepts(const SSettingsValues& values) const
{
    switch (check) {
    case ECheck::NotEmpty:
        return !(values.*text).empty();
    case ECheck::Range:
        return InRange(values.*number, low, high);
    case ECheck::None:
        break;
    }
    return true;
}

CSettings::CSettings() : CSettings(CFileLocations::ForProgramFolder(ExeDirectory())) {}

CSettings::CSettings(const CFileLocations& locations)
    : CSettings(locations.SettingsFolder(), locations.HistoryFolder())
{
}

CSettings::CSettings(std::string directory) : CSettings(directory, directory) {}

CSettings::CSettings(std::string directory, std::string historyDirectory)
    : directory(std::move(directory)), historyDirectory(std::move(historyDirectory)), NeedsSetup(1),
      Dirty(0), ChangeMask(0)
{
}

// With a total above zero the step must be above zero too, or RetryWhileShared would not come to
// an end while the file stays shared.
void CSettings::SetSharingWait(SSharingWait wait, CClock clock)
{
    const std::lock_guard<std::mutex> guard(lock);
    sharingWait = wait;
    sharingClock = std::move(clock);
}

std::string CSettings::LastError() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return lastError;
}

void CSettings::SetLastError(const std::string& text)
{
    const std::lock_guard<std::mutex> guard(lock);
    lastError = text;
}

CSettings::~CSettings() = default;

void CSettings::SetDefaults()
{
    stored = kDefaults;
}

std::span<const CSettings::SField> CSettings::Fields()
{
    return kFields;
}

std::string CSettings::ExeDirectory()
{
    return CProgramPath::FolderOf(CProgramPath::File());
}

bool CSettings::Load()
{
    std::string fileName;
    if (!CStringTable::Load(IDS_SETTINGS_FILE, fileName)) {
        // SetLastError takes the lock itself, and a std::mutex may not be locked twice by one
        // thread. So it is called before the guard below, whereas Save, which already holds the
        // lock at this point, sets lastError directly.
        SetLastError(kMissingFileName);
        return false;
    }
    const std::lock_guard<std::mutex> guard(lock);
    // The lock is kept through the waits as well, so other threads that need it stand still until
    // the last attempt is over.
    return RetryWhileShared([&] { return LoadOnce(directory + fileName); });
}

// One attempt at loading. An empty optional asks RetryWhileShared for another try, true means that
// the values were read or that there was nothing to read, and false is a final failure with its
// text in lastError.
std::optional<bool> CSettings::LoadOnce(const std::string& basePath)
{
    lastError.clear();
    CProfileFile file(basePath, IDS_SECTION_HEADER, true);
    bool damaged = false;
    try {
        file.Open();
    } catch (const CFileException& error) {
        // No file yet, or no complete header: the defaults stay and the setup is still needed.
        const auto cause = error.GetCause();
        if (cause == CFileException::FileNotFound || cause == CFileException::EndOfFile)
            return true;
        // Too large to be the program's: as damaged as a file whose values do not read.
        if (cause != CFileException::TooLarge)
            return Failure(error);
        lastError = error.what();
        damaged = true;
    } catch (const CResourceException& error) {
        lastError = error.what();
        return false;
    }
    const int dirtyBefore = Dirty;
    bool loaded = false;
    if (!damaged) {
        try {
            loaded = ReadValues(file);
            if (!loaded)
                lastError = std::string(kValueOutOfRange) + ": " + basePath;
        } catch (const CFileException& error) {
            lastError = error.what();
        } catch (const CResourceException& error) {
            lastError = error.what();
        }
    }
    try {
        file.CloseRead();
    } catch (const CFileException&) {
    }
    if (!loaded) {
        // ReadValues writes straight into `stored`, so a failure halfway leaves a mixture of file
        // values and earlier ones, which the defaults replace.
        SetDefaults();
        // Nothing was taken from a file that failed: an old format must not make the next Save
        // write the defaults over it.
        Dirty = dirtyBefore;
        return false;
    }
    NeedsSetup = 0;
    return true;
}

std::optional<bool> CSettings::Failure(const CFileException& error)
{
    lastError = error.what();
    if (error.GetCause() == CFileException::SharingViolation)
        return std::nullopt;
    return false;
}

bool CSettings::RetryWhileShared(const std::function<std::optional<bool>()>& attempt)
{
    // Waited time is counted in steps, not measured. With a total of 1000 ms and a step of 300 ms
    // there are at most five attempts, after 0, 300, 600, 900 and 1200 ms of counted pauses; with
    // a total of 0 there is one.
    std::chrono::milliseconds waited{0};
    for (;;) {
        if (const std::optional<bool> result = attempt())
            return *result;
        if (waited >= sharingWait.total)
            return false;
        std::this_thread::sleep_for(sharingClock.Pause(sharingWait.step));
        waited += sharingWait.step;
    }
}

bool CSettings::ReadValues(CProfileFile& file)
{
    // The version stands in the header section, whose keys Open has already collected, so it is
    // read before another section is entered.
    const int version = file.GetInt(IDS_KEY_FILE_FORMAT_VERSION);
    if (version < kOldestFormatVersion || version > kCurrentFormatVersion)
        return false;

    unsigned section = 0;
    bool sectionFound = false;
    for (const SField& field : kFields) {
        // A change of section id between two rows is what moves the file forward. Rows of one
        // section must therefore stand together, and the sections must come in the order of the
        // file, or EnterSection would run to the end and raise.
        if (field.section != section) {
            section = field.section;
            // The extras of a file without their section take their defaults.
            sectionFound = true;
            if (field.extra)
                sectionFound = file.TryEnterSection(section);
            else
                file.EnterSection(section);
        }
        if (field.extra) {
            if (sectionFound)
                ReadExtra(file, field);
            else
                stored.*field.number = kDefaults.*field.number;
        } else {
            ReadField(file, field, version);
        }
    }

    // The checks wait until all rows are read, so they also cover fields that an older file lacks:
    // hourLimit keeps its present value for a version 2 file, and that value must lie from 1 to
    // 600. Extras are left out because they have been settled one by one above.
    for (const SField& field : kFields) {
        if (!field.extra && !field.Accepts(stored))
            return false;
    }
    return true;
}

void CSettings::ReadField(CProfileFile& file, const SField& field, int version)
{
    // Older formats lack some keys: their fields keep what they hold, and the next Save writes
    // the file in the current format.
    unsigned key = field.key;
    // In a version 2 file routerRestartMegabyte is read under IDS_KEY_ROUTER_RESTART, while
    // hourLimit has no older key and returns early. Both mark the settings dirty.
    if (version < field.firstVersion) {
        Dirty = 1;
        key = field.olderKey;
        if (key == 0)
            return;
    }
    if (field.number)
        stored.*field.number = file.GetInt(key);
    else
        stored.*field.text = file.GetString(key);
}

void CSettings::ReadExtra(CProfileFile& file, const SField& field)
{
    // Extras are ours alone: a key that is missing or does not parse, or a value out of range,
    // takes the default without failing the load or marking the file for rewriting.
    try {
        // Just the file exception is caught: a key name without text in the string table still
        // raises CResourceException and fails the load.
        stored.*field.number = file.GetInt(field.key);
    } catch (const CFileException&) {
        stored.*field.number = kDefaults.*field.number;
        return;
    }
    if (!field.Accepts(stored))
        stored.*field.number = kDefaults.*field.number;
}

bool CSettings::Save()
{
    const std::lock_guard<std::mutex> guard(lock);
    if (!Dirty)
        return true;
    std::string fileName;
    if (!CStringTable::Load(IDS_SETTINGS_FILE, fileName)) {
        lastError = kMissingFileName;
        return false;
    }
    const bool saved = RetryWhileShared([&] { return SaveOnce(directory + fileName); });
    // Dirty stays set after a failure, so the next Save tries again.
    if (saved)
        Dirty = 0;
    return saved;
}

std::optional<bool> CSettings::SaveOnce(const std::string& basePath)
{
    lastError.clear();
    CProfileFile file(basePath, IDS_SECTION_HEADER, false);
    try {
        file.Open();
    } catch (const CFileException& error) {
        return Failure(error);
    } catch (const CResourceException& error) {
        lastError = error.what();
        return false;
    }
    bool written = false;
    try {
        WriteValues(file);
        written = true;
    } catch (const CFileException& error) {
        lastError = error.what();
    } catch (const CResourceException& error) {
        lastError = error.what();
    }
    // After a failed write the partial ".tmp" goes and the old file stays as it was; the write's
    // failure is the one that counts. A failed commit is left alone: what is on disk then is
    // finished by the next Open.
    try {
        file.Close(written);
    } catch (const CFileException& error) {
        // A failed commit is reported from here, and a sharing violation leads to another attempt.
        // After a failed write lastError already holds the first cause and must not be
        // overwritten.
        if (written)
            return Failure(error);
    } catch (const CResourceException& error) {
        if (written) {
            lastError = error.what();
            return false;
        }
    }
    return written;
}

void CSettings::WriteValues(CProfileFile& file) const
{
    // Open has just written the header's opening line, so the version must come before the first
    // BeginSection, which closes the header.
    file.WriteInt(IDS_KEY_FILE_FORMAT_VERSION, kCurrentFormatVersion);
    // Extras at their defaults are not written, so such a file keeps the layout of a file
    // without extras byte for byte.
    const bool writeExtras = !ExtrasAtDefaults();
    unsigned section = 0;
    for (const SField& field : kFields) {
        if (field.extra && !writeExtras)
            continue;
        if (field.section != section) {
            section = field.section;
            file.BeginSection(section);
        }
        if (field.number)
            file.WriteInt(field.key, stored.*field.number);
        else
            file.WriteString(field.key, stored.*field.text);
    }
}

bool CSettings::ExtrasAtDefaults() const
{
    for (const SField& field : kFields) {
        if (field.extra && stored.*field.number != kDefaults.*field.number)
            return false;
    }
    return true;
}

unsigned CSettings::Update(const SSettingsValues& values)
{
    const std::lock_guard<std::mutex> guard(lock);
    unsigned changed = 0;
    for (const SField& field : kFields) {
        if (field.number) {
            if (stored.*field.number == values.*field.number)
                continue;
            stored.*field.number = values.*field.number;
        } else if (field.scrambled) {
            // The caller passes plain text, so the comparison is made on plain text and a new
            // password is scrambled before it is kept.
            if (UnscramblePassword(stored.*field.text) == values.*field.text)
                continue;
            stored.*field.text = ScramblePassword(values.*field.text);
        } else {
            if (stored.*field.text == values.*field.text)
                continue;
            stored.*field.text = values.*field.text;
        }
        // Dirty and the bits are separate matters: a new hourLimit has no bit, so it is due for
        // saving although the returned mask stays 0.
        Dirty = 1;
        changed |= field.bit;
    }
    // The mask gathers bits over several calls until ClearChanged removes them, while the return
    // value tells about this call alone.
    ChangeMask |= changed;
    return changed;
}

void CSettings::Update(int alwaysOnTop, int autoLoad, int hourLimit, int maintainHistory,
                       int megabyteLimit, int timerInterval, const std::string& address,
                       const std::string& model, const std::string& password, int routerRestartHour,
                       int routerRestartMegabyte, const std::string& username,
                       int showKilobitsPerSecond, int showSystemTrayIcon)
{
    // The extras are not among the fourteen: they keep what they hold.
    SSettingsValues values = GetValues();
    values.alwaysOnTop = alwaysOnTop;
    values.autoLoad = autoLoad;
    values.hourLimit = hourLimit;
    values.maintainHistory = maintainHistory;
    values.megabyteLimit = megabyteLimit;
    values.timerInterval = timerInterval;
    values.address = address;
    values.model = model;
    values.password = password;
    values.routerRestartHour = routerRestartHour;
    values.routerRestartMegabyte = routerRestartMegabyte;
    values.username = username;
    values.showKilobitsPerSecond = showKilobitsPerSecond;
    values.showSystemTrayIcon = showSystemTrayIcon;
    Update(values);
}

bool CSettings::IsChanged(unsigned bits) const
{
    const std::lock_guard<std::mutex> guard(lock);
    // All the bits asked for must be set, not just one of them; asking for 0 gives true.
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
    // Reading and clearing happen under one lock, so of two threads that both clear, just one is
    // told that the setup is needed.
    const bool needed = NeedsSetup != 0;
    if (clear)
        NeedsSetup = 0;
    return needed;
}

SSettingsValues CSettings::GetValues() const
{
    const std::lock_guard<std::mutex> guard(lock);
    SSettingsValues values = stored;
    values.password = UnscramblePassword(stored.password);
    return values;
}

bool CSettings::IsDirty() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return Dirty != 0;
}

CSettings::SConnection CSettings::GetConnection() const
{
    const std::lock_guard<std::mutex> guard(lock);
    // The five values are copied under one lock, so an Update from another thread cannot mix an
    // old address with a new password.
    return {stored.model, stored.address, stored.username, UnscramblePassword(stored.password),
            stored.timerInterval};
}

std::string CSettings::ScramblePassword(const std::string& plain)
{
    // For the two bytes 41 62 (hex) the shifts are 31 and 38. The first gives 10, which is stored
    // as FF 51; the second gives 2A, which is stored as it is, so the result is FF 51 2A.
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
            // Bytes up to 0x20 include the blank, the tab and the line ends, which the line
            // reading and trimming in CProfileFile would lose.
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
    // Shift needs the plain length, so this first pass counts each pair as one byte. FF 51 2A has
    // three stored bytes and one pair, which gives 2.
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
        // plain.size() is the position of the byte about to be added, the same `i` that
        // ScramblePassword used. For FF 51 2A this gives 10 + 31 = 41, then 2A + 38 = 62 (hex),
        // the bytes it began with.
        plain += static_cast<char>(static_cast<unsigned char>(b + Shift(plain.size(), n)));
    }
    return plain;
}
