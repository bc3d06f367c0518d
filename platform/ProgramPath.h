#pragma once

#include <string>

// Where the running program's file is.
class CProgramPath
{
public:
    // The full path of the program file (from /proc/self/exe); empty when it cannot be read.
    static std::string File();
    // The folder part of `path` with its trailing '/', empty when the path has no '/'.
    static std::string FolderOf(const std::string& path);
};
