#pragma once

#include "platform/Clock.h"
#include "settings/ConnectionValues.h"
#include "settings/SettingsValues.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>

class CFileException;
class CFileLocations;
class CProfileFile;

// The one settings record of the run, stored in "Corvalink.ini" beside the program.
class CSettings : public IConnectionValues
{
public:
    // Bits of ChangeMask: changes the main window still has to apply.
    enum ChangeBit : unsigned
    {
        ChangedAlwaysOnTop = 1,
        ChangedAutoLoad = 2,
        ChangedConnection = 4,
        ChangedSpeedUnit = 8,
        ChangedTrayIcon = 16,
        ChangedSamples = 32,       // the samples log or the monthly allowance
        ChangedNotifications = 64, // desktop notifications or the automatic reconnection
    };

    // What a value must hold for the file to load.
    enum class ECheck
    {
        None,
        NotEmpty, // a text
        Range,    // a number from low to high
    };

    // One stored setting: its key and section (string ids), its member of SSettingsValues
    // (`number` or `text`), its check, the change bit an Update of it sets (0: only Dirty), the
    // first format version that holds the key and the key older versions hold instead (0: none).
    // An extra setting lives in a section of its own that older files lack: a missing key, or
    // a value that fails its check, takes the default and the load goes on. Defaults are the
    // initialisers of SSettingsValues.
    struct SField
    {
        unsigned key;
        unsigned section;
        int SSettingsValues::*number;
        std::string SSettingsValues::*text;
        ECheck check;
        int low;
        int high;
        unsigned bit;
        int firstVersion;
        unsigned olderKey;
        bool scrambled; // held and stored as ScramblePassword's output
        bool extra;

        // Whether the field's value in `values` passes its check.
        bool Accepts(const SSettingsValues& values) const;
    };

    // The files live where CFileLocations chooses for ExeDirectory().
    CSettings();
    // The files live in `directory` (ending with '/'); tests use a temporary folder.
    explicit CSettings(std::string directory);
    // The settings in `directory`, the history (and what goes beside it) in `historyDirectory`.
    CSettings(std::string directory, std::string historyDirectory);
    virtual ~CSettings();
    CSettings(const CSettings&) = delete;
    CSettings& operator=(const CSettings&) = delete;

    // A file that another program holds (a second monitor in the same folder loading or saving
    // it) is tried again in small steps for a bounded time before the attempt counts.
    struct SSharingWait
    {
        std::chrono::milliseconds total{2000};
        std::chrono::milliseconds step{10}; // the pause between two attempts
    };

    bool Load();
    bool Save();
    // What the last failed Load or Save ran into, with the path concerned; empty after a
    // success.
    std::string LastError() const;
    // Test seam: the bound and the steps of the retries, and the clock whose pauses they wait.
    void SetSharingWait(SSharingWait wait, CClock clock = CClock());
    // Takes every value; the change bits it set.
    unsigned Update(const SSettingsValues& values);
    void Update(int alwaysOnTop, int autoLoad, int hourLimit, int maintainHistory,
                int megabyteLimit, int timerInterval, const std::string& address,
                const std::string& model, const std::string& password, int routerRestartHour,
                int routerRestartMegabyte, const std::string& username, int showKilobitsPerSecond,
                int showSystemTrayIcon);
    bool IsChanged(unsigned bits) const;
    void ClearChanged(unsigned bits);
    bool TakeNeedsSetup(bool clear);

    // Every value, the password in plain text.
    SSettingsValues GetValues() const;
    int GetAlwaysOnTop() const { return Held(&SSettingsValues::alwaysOnTop); }
    int GetAutoLoad() const { return Held(&SSettingsValues::autoLoad); }
    int GetHourLimit() const { return Held(&SSettingsValues::hourLimit); }
    int GetMaintainHistory() const { return Held(&SSettingsValues::maintainHistory); }
    int GetMegabyteLimit() const { return Held(&SSettingsValues::megabyteLimit); }
    int GetTimerInterval() const override { return Held(&SSettingsValues::timerInterval); }
    std::string GetAddress() const { return Held(&SSettingsValues::address); }
    std::string GetModel() const { return Held(&SSettingsValues::model); }
    // Plain text.
    std::string GetPassword() const { return UnscramblePassword(Held(&SSettingsValues::password)); }
    int GetRouterRestartHour() const { return Held(&SSettingsValues::routerRestartHour); }
    int GetRouterRestartMegabyte() const { return Held(&SSettingsValues::routerRestartMegabyte); }
    std::string GetUsername() const { return Held(&SSettingsValues::username); }
    int GetShowKilobitsPerSecond() const { return Held(&SSettingsValues::showKilobitsPerSecond); }
    int GetShowSystemTrayIcon() const { return Held(&SSettingsValues::showSystemTrayIcon); }
    bool IsDirty() const;
    // The connection values, read together under the record's lock.
    SConnection GetConnection() const override;

    // The folder of the files, ending with the path separator.
    const std::string& GetDirectory() const { return directory; }
    // The folder of the history and the samples, ending with the path separator.
    const std::string& GetHistoryDirectory() const { return historyDirectory; }

    // Every stored setting in the order of the file.
    static std::span<const SField> Fields();

    // The program file's folder with its trailing '/', empty when the path has none.
    static std::string ExeDirectory();
    static std::string ScramblePassword(const std::string& plain);
    static std::string UnscramblePassword(const std::string& stored);

private:
    explicit CSettings(const CFileLocations& locations);
    // Sets every stored setting back to its default.
    void SetDefaults();
    // One attempt each; none (std::nullopt) when another program held a file.
    std::optional<bool> LoadOnce(const std::string& basePath);
    std::optional<bool> SaveOnce(const std::string& basePath);
    std::optional<bool> Failure(const CFileException& error);
    bool RetryWhileShared(const std::function<std::optional<bool>()>& attempt);
    void SetLastError(const std::string& text);
    // The fields from an opened file; false when a value fails its check. Raises on a missing
    // section or key and on a number that does not parse, extras aside.
    bool ReadValues(CProfileFile& file);
    void ReadField(CProfileFile& file, const SField& field, int version);
    void ReadExtra(CProfileFile& file, const SField& field);
    void WriteValues(CProfileFile& file) const;
    bool ExtrasAtDefaults() const;
    // One member under the lock.
    template <typename T> T Held(T SSettingsValues::*member) const
    {
        const std::lock_guard<std::mutex> guard(lock);
        return stored.*member;
    }

    const std::string directory;
    const std::string historyDirectory;
    mutable std::mutex lock; // Update on the UI thread against the session thread's reads

    SSettingsValues stored; // the password scrambled
    SSharingWait sharingWait;
    CClock sharingClock;
    std::string lastError;
    int NeedsSetup;
    int Dirty;
    unsigned ChangeMask;
};
