#include "settings/FileLocations.h"

#include "platform/XdgPaths.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr const char* kProgramSubfolder = "/corvalink/";
constexpr const char* kProbeName = ".corvalink-probe-";
// The system's packages own everything under /usr: a packaged program keeps its files in the
// user's folders even when its user may write there (root).
constexpr const char* kSystemPrefix = "/usr/";

// The program's folder under an XDG base folder, created when missing; empty without a base
// or when it cannot be made.
std::string OwnFolder(const std::string& base)
{
    if (base.empty())
        return std::string();
    const std::string folder = base + kProgramSubfolder;
    if (!xdg::CreateFolder(folder.substr(0, folder.size() - 1)))
        return std::string();
    return folder;
}

} // namespace

CFileLocations::CFileLocations(std::string settingsFolder, std::string historyFolder)
    : settingsFolder(std::move(settingsFolder)), historyFolder(std::move(historyFolder))
{
}

CFileLocations CFileLocations::ForProgramFolder(const std::string& programFolder)
{
    if (!IsSystemFolder(programFolder) && TakesNewFiles(programFolder))
        return CFileLocations(programFolder, programFolder);
    const std::string settings = OwnFolder(xdg::ConfigHome());
    const std::string history = OwnFolder(xdg::StateHome());
    // Without user folders there is nowhere better: the files fail where they are.
    if (settings.empty() || history.empty())
        return CFileLocations(programFolder, programFolder);
    return CFileLocations(settings, history);
}

bool CFileLocations::IsSystemFolder(const std::string& folder)
{
    return folder.rfind(kSystemPrefix, 0) == 0;
}

bool CFileLocations::TakesNewFiles(const std::string& folder)
{
    const std::string probe = folder + kProbeName + std::to_string(getpid());
    const int made = open(probe.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (made < 0)
        return false;
    close(made);
    unlink(probe.c_str());
    return true;
}
