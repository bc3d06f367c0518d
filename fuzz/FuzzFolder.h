#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

// One scratch folder for the whole fuzzing process, under the system's temporary folder and
// removed when the process ends normally.
class CFuzzFolder
{
public:
    static const std::string& Path()
    {
        static const CFuzzFolder folder;
        return folder.path;
    }

    static std::string File(const std::string& name) { return Path() + name; }

    static void Write(const std::string& name, const std::string& content)
    {
        std::ofstream file(File(name), std::ios::binary | std::ios::trunc);
        file << content;
    }

    static bool Exists(const std::string& name) { return std::filesystem::exists(File(name)); }

    // Removes the given files (names within the folder), so that nothing one input left
    // behind is seen by the next; cheaper than emptying the folder.
    static void Remove(std::initializer_list<std::string> names)
    {
        for (const std::string& name : names)
            std::remove(File(name).c_str());
    }

    // A folder within the scratch folder, made on first use; its name ends with '/'.
    static std::string Subfolder(const std::string& name)
    {
        std::filesystem::create_directory(File(name));
        return name + "/";
    }

private:
    CFuzzFolder()
    {
        const std::string base = std::filesystem::temp_directory_path().string();
        std::string pattern = base + "/corvalink-fuzz-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        path = pattern + "/";
    }
    ~CFuzzFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }

    std::string path;
};
