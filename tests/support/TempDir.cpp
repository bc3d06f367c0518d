/*
 * Makes a uniquely named folder for one test and deletes its whole tree at the end, with small
 * helpers to read, write and look for files by full path.
 */
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

CTempDir::CTempDir()
{
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/corvalink-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr)
        throw std::runtime_error("cannot create a temporary folder");
    path = std::string(made) + "/";
}

CTempDir::~CTempDir()
{
    std::error_code ignored;
    // Tests may leave read-only folders behind; make them writable before removing.
    for (auto it = std::filesystem::recursive_directory_iterator(path, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // A folder gets its permissions before the iterator steps into it, since the step needs to
        // read it.
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(path, ignored);
}

// A file that cannot be opened reads as an empty text.
std::string CTempDir::ReadFile(const std::string& filePath)
{
    std::ifstream in(filePath, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void CTempDir::WriteFile(const std::string& filePath, const std::string& content)
{
    std::ofstream out(filePath, std::ios::binary | std::ios::trunc);
    out << content;
}

bool CTempDir::Exists(const std::string& filePath)
{
    std::error_code ignored;
    return std::filesystem::exists(filePath, ignored);
}
