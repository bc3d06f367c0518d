#pragma once

#include <string>

// Where the settings and the history live, chosen once at start: beside the program while its
// folder takes new files (a copied program keeps its files with it) and is not under /usr,
// where the system's packages put it; otherwise in the user's
// folders, $XDG_CONFIG_HOME/corvalink/ for the settings and $XDG_STATE_HOME/corvalink/ for the
// history and the samples, created owner-only.
class CFileLocations
{
public:
    // `programFolder` ends with '/' (empty: the current folder).
    static CFileLocations ForProgramFolder(const std::string& programFolder);
    // Whether a new file can be made in `folder`, tried for real: the permission bits alone do
    // not say it (root, read-only mounts, access lists).
    static bool TakesNewFiles(const std::string& folder);
    // Whether `folder` (absolute, as the program's path gives it) is the system's, under /usr.
    static bool IsSystemFolder(const std::string& folder);

    // Each ends with '/'.
    const std::string& SettingsFolder() const { return settingsFolder; }
    const std::string& HistoryFolder() const { return historyFolder; }

private:
    CFileLocations(std::string settingsFolder, std::string historyFolder);

    std::string settingsFolder;
    std::string historyFolder;
};
