#pragma once

#include <string>

// A fresh folder under /tmp, removed with everything in it when the object goes.
class CTempDir
{
public:
    CTempDir();
    ~CTempDir();
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    // The folder's path with a trailing '/'.
    const std::string& Path() const { return path; }
    std::string File(const std::string& name) const { return path + name; }

    static std::string ReadFile(const std::string& filePath);
    static void WriteFile(const std::string& filePath, const std::string& content);
    static bool Exists(const std::string& filePath);

private:
    std::string path;
};
