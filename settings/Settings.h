#pragma once

#include <mutex>
#include <string>

class CProfileFile;

// The one settings record of the run, stored in "Corvalink.ini" beside the program.
class CSettings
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
    };

    // The values the session thread needs to connect, read together under the record's lock.
    struct SConnection
    {
        std::string model;
        std::string address;
        std::string username;
        std::string password; // plain text
        int timerInterval = 0;
    };

    // The files live in ExeDirectory().
    CSettings();
    // The files live in `directory` (ending with '/'); tests use a temporary folder.
    explicit CSettings(std::string directory);
    virtual ~CSettings();
    CSettings(const CSettings&) = delete;
    CSettings& operator=(const CSettings&) = delete;

    bool Load();
    bool Save();
    void Update(int alwaysOnTop, int autoLoad, int hourLimit, int maintainHistory,
                int megabyteLimit, int timerInterval, const std::string& address,
                const std::string& model, const std::string& password, int routerRestartHour,
                int routerRestartMegabyte, const std::string& username, int showKilobitsPerSecond,
                int showSystemTrayIcon);
    bool IsChanged(unsigned bits) const;
    void ClearChanged(unsigned bits);
    bool TakeNeedsSetup(bool clear);

    int GetAlwaysOnTop() const;
    int GetAutoLoad() const;
    int GetHourLimit() const;
    int GetMaintainHistory() const;
    int GetMegabyteLimit() const;
    int GetTimerInterval() const;
    std::string GetAddress() const;
    std::string GetModel() const;
    std::string GetPassword() const; // plain text
    int GetRouterRestartHour() const;
    int GetRouterRestartMegabyte() const;
    std::string GetUsername() const;
    int GetShowKilobitsPerSecond() const;
    int GetShowSystemTrayIcon() const;
    bool IsDirty() const;
    SConnection GetConnection() const;

    // The folder of the files, ending with the path separator.
    const std::string& GetDirectory() const { return directory; }

    // The program file's folder with its trailing '/', empty when the path has none.
    static std::string ExeDirectory();
    static std::string ScramblePassword(const std::string& plain);
    static std::string UnscramblePassword(const std::string& stored);

private:
    // Sets every stored setting back to its default.
    void SetDefaults();
    // The fields from an opened file; false when a value is out of range. Raises on a missing
    // section or key and on a number that does not parse.
    bool ReadValues(CProfileFile& file);
    void WriteValues(CProfileFile& file) const;

    const std::string directory;
    mutable std::mutex lock; // Update on the UI thread against the session thread's reads

    int AlwaysOnTop;
    int AutoLoad;
    int NeedsSetup;
    int HourLimit;
    int MaintainHistory;
    int MegabyteLimit;
    int TimerInterval;
    std::string Address;
    std::string Model;
    std::string Password; // scrambled
    int RouterRestartHour;
    int RouterRestartMegabyte;
    std::string Username;
    int Dirty;
    unsigned ChangeMask;
    int ShowKilobitsPerSecond;
    int ShowSystemTrayIcon;
};
