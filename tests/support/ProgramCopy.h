#pragma once

#include "settings/Settings.h"
#include "settings/SettingsValues.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

// The built desktop program copied into a folder of its own with a settings file beside it (as
// a user's copy would be), run as a child process on the offscreen platform. Header-only: each
// test program that uses it names the built program in CORVALINK_PROGRAM_PATH.
class CProgramCopy
{
public:
    // `programPath`: the built program to copy (a test build may shorten its splash).
    explicit CProgramCopy(const SSettingsValues& values,
                          const char* programPath = CORVALINK_PROGRAM_PATH)
    {
        std::filesystem::copy_file(programPath, folder.File("corvalink"));
        std::filesystem::create_directory(folder.File("runtime"));
        ::chmod(folder.File("runtime").c_str(), 0700);
        CSettings settings(folder.Path());
        settings.Update(values);
        EXPECT_TRUE(settings.Save());
        settingsText = CTempDir::ReadFile(SettingsFile());
    }
    ~CProgramCopy()
    {
        if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    }
    CProgramCopy(const CProgramCopy&) = delete;
    CProgramCopy& operator=(const CProgramCopy&) = delete;

    bool Start()
    {
        child = Launch({}, "output.txt");
        return child > 0;
    }

    // Starts the program with `arguments` after its name, standard output and error going to
    // `outputName` in the folder; the child's id, -1 when it could not start.
    pid_t Launch(const std::vector<std::string>& arguments, const std::string& outputName) const
    {
        std::vector<std::string> variables = {
            "QT_QPA_PLATFORM=offscreen",
            "XDG_CONFIG_HOME=" + folder.File("config"),
            "XDG_STATE_HOME=" + folder.File("state"),
            "XDG_RUNTIME_DIR=" + folder.File("runtime"),
            // Dates in the history are "%c" of this locale.
            "LC_ALL=C",
        };
        variables.insert(variables.end(), extraVariables.begin(), extraVariables.end());
        const auto setHere = [this](const std::string& text) {
            for (const std::string& extra : extraVariables)
                if (text.rfind(extra.substr(0, extra.find('=') + 1), 0) == 0)
                    return true;
            return false;
        };
        for (char** variable = environ; *variable; ++variable) {
            const std::string text = *variable;
            if (!setHere(text) && text.rfind("QT_", 0) != 0 && text.rfind("XDG_", 0) != 0 &&
                text.rfind("LC_", 0) != 0 && text.rfind("LANG", 0) != 0 &&
                text.rfind("DISPLAY", 0) != 0 && text.rfind("WAYLAND", 0) != 0)
                variables.push_back(text);
        }
        std::vector<char*> environment;
        for (std::string& variable : variables)
            environment.push_back(variable.data());
        environment.push_back(nullptr);

        std::string program = folder.File("corvalink");
        const std::string output = folder.File(outputName);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<std::string> words = arguments;
        std::vector<char*> argv = {program.data()};
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        pid_t started = -1;
        const int result = posix_spawn(&started, program.c_str(), &actions, nullptr, argv.data(),
                                       environment.data());
        posix_spawn_file_actions_destroy(&actions);
        return result == 0 ? started : -1;
    }

    // Sends `signalNumber` and waits up to `timeoutMs` for the program's end; its exit status,
    // -1 on a timeout.
    int EndWith(int signalNumber, int timeoutMs)
    {
        ::kill(child, signalNumber);
        const int status = AwaitEnd(child, timeoutMs);
        if (status != -1)
            child = -1;
        return status;
    }

    // The exit status of `process` once it has ended, -1 when it still runs after `timeoutMs`.
    static int AwaitEnd(pid_t process, int timeoutMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        do {
            int status = 0;
            if (::waitpid(process, &status, WNOHANG) == process)
                return status;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < end);
        return -1;
    }

    std::string SettingsFile() const { return folder.File("Corvalink.ini"); }
    std::string History() const { return CTempDir::ReadFile(folder.File("History.log")); }
    std::string Output() const { return CTempDir::ReadFile(folder.File("output.txt")); }

    CTempDir folder;
    // "NAME=value" entries the program's environment gets besides the test's own.
    std::vector<std::string> extraVariables;
    std::string settingsText;
    pid_t child = -1;
};
