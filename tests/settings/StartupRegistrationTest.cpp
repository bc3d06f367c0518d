/*
 * Checks the autostart desktop entry that starts a program at log-on: when Sync creates, keeps,
 * replaces or removes it, what text it holds, and what a failure leaves behind. The fixture points
 * XDG_CONFIG_HOME and HOME into a temporary directory before a test body runs, so the per-user
 * entry lands there. Tests prepare the folder, call Sync or SetEntry, and then compare the result,
 * the file's text and its inode. SplitExec parses command lines back without the writer's code,
 * which checks quoting in both directions. Failures that need another user or a file size limit
 * are provoked in a child process.
 */
#include "settings/StartupRegistration.h"

#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "settings/DesktopEntry.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HostileEntry.h"
#include "tests/support/TempDir.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace {

// The blank in the folder name makes the default path depend on quoting, so tests that use it
// would notice a path written bare. A fixed path also keeps the expected text independent of where
// the test binary lies.
constexpr const char* kProgram = "/opt/Corva Link/bin/corvalink";

// Restores an environment variable when the test ends.
class CScopedEnv
{
public:
    explicit CScopedEnv(const char* name) : name(name)
    {
        // The value is copied at once, because a later setenv may invalidate the pointer getenv
        // returned.
        if (const char* value = std::getenv(name))
            saved = value;
    }
    ~CScopedEnv()
    {
        if (saved)
            setenv(name, saved->c_str(), 1);
        else
            unsetenv(name);
    }
    // A copy would restore the variable a second time, possibly over a value set in between.
    CScopedEnv(const CScopedEnv&) = delete;
    CScopedEnv& operator=(const CScopedEnv&) = delete;

private:
    // Kept as a pointer, not copied, so the name must outlive the object; the fixture passes
    // literals.
    const char* name;
    // Empty when the variable was unset, which differs from a variable set to an empty string: the
    // first is unset again, the second is set back to "".
    std::optional<std::string> saved;
};

// Undoes the string escapes of a desktop entry value, then splits the Exec command line into
// its arguments by the Desktop Entry quoting rules, the way a desktop starting it would.
std::vector<std::string> SplitExec(const std::string& value)
{
    // The two layers must come off in this order, the reverse of writing. For example a\\"b in the
    // file becomes a\"b after this pass, and a"b after the quoting pass below. A backslash that
    // ends the value has nothing to escape and stays as it is.
    std::string unescaped;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            unescaped += value[i];
            continue;
        }
        const char next = value[++i];
        switch (next) {
        case 's':
            unescaped += ' ';
            break;
        case 'n':
            unescaped += '\n';
            break;
        case 't':
            unescaped += '\t';
            break;
        case 'r':
            unescaped += '\r';
            break;
        case '\\':
            unescaped += '\\';
            break;
        default: // not a string escape: kept for the quoting rules
            unescaped += '\\';
            unescaped += next;
        }
    }
    std::vector<std::string> arguments;
    std::string current;
    bool inQuotes = false;
    // Tells an argument that has begun from none at all. An empty pair of quotes sets it without
    // adding a character, so "" still yields an empty argument, while a run of blanks yields
    // nothing.
    bool inArgument = false;
    for (std::size_t i = 0; i < unescaped.size(); ++i) {
        const char c = unescaped[i];
        if (inQuotes) {
            // Inside quotes a backslash gives up its place to the character after it, whichever
            // that is, so an escaped quote does not end the argument. Outside quotes a backslash
            // is an ordinary character.
            if (c == '\\' && i + 1 < unescaped.size()) {
                current += unescaped[++i];
            } else if (c == '"') {
                inQuotes = false;
            } else {
                current += c;
            }
        } else if (c == '"') {
            // Opening a quote does not start a new argument: quoted and bare text that touch are
            // joined into one.
            inQuotes = inArgument = true;
        } else if (c == ' ') {
            if (inArgument)
                arguments.push_back(current);
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    EXPECT_FALSE(inQuotes) << "unterminated quote in " << value;
    if (inArgument)
        arguments.push_back(current);
    // Percent signs are undone last, on the finished arguments: 100%%u becomes 100%u. A single %
    // would be a field code, which a desktop replaces with something else, so it fails the test
    // instead of being passed on.
    for (std::string& argument : arguments) {
        std::string plain;
        for (std::size_t i = 0; i < argument.size(); ++i) {
            EXPECT_FALSE(argument[i] == '%' && (i + 1 == argument.size() || argument[i + 1] != '%'))
                << "a field code in " << value;
            plain += argument[i];
            // Skips the second sign of the pair, so that it is neither copied nor checked as the
            // start of another pair.
            if (argument[i] == '%')
                ++i;
        }
        argument = plain;
    }
    return arguments;
}

// Identifies the file behind a path, to tell replacing from leaving alone: a new file moved over
// the name has another inode, even with equal text. Follows links, and gives 0 when the path
// cannot be examined.
ino_t InodeOf(const std::string& path)
{
    struct stat info
    {
    };
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Names are sorted because a directory is listed in no particular order. A folder that is missing
// or cannot be opened gives an empty list, so an empty result does not prove that the folder
// exists.
std::vector<std::string> FolderContents(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Gives each test its own configuration folder. The order of the members matters: both variables
// are saved before the constructor body overwrites them, and since destruction runs backwards they
// are restored last, after the registration and the temporary directory are gone.
class StartupRegistrationTest : public ::testing::Test
{
protected:
    StartupRegistrationTest()
    {
        setenv("XDG_CONFIG_HOME", ConfigHome().c_str(), 1);
        setenv("HOME", dir.File("home").c_str(), 1);
        registration.SetProgramPath(kProgram);
    }

    std::string ConfigHome() const { return dir.File("config"); }
    std::string Folder() const { return ConfigHome() + "/autostart"; }
    std::string Entry() const { return Folder() + "/Corvalink.desktop"; }
    // Called by the tests that need the folder beforehand; the constructor leaves it out, so that
    // a test can also start without it.
    void MakeFolder() const { std::filesystem::create_directories(Folder()); }

    CScopedEnv savedConfigHome{"XDG_CONFIG_HOME"};
    CScopedEnv savedHome{"HOME"};
    CTempDir dir;
    CStartupRegistration registration{"/AutoLoad", true};
};

// Compares the whole text, so a change to a key, its order or its wording has to be made here too.
// The folder made on the way must be open to its owner alone: masking with 0777 drops the file
// type bits and leaves 0700.
TEST_F(StartupRegistrationTest, WantedWithoutAFolderCreatesItAndWritesTheEntry)
{
    ASSERT_TRUE(registration.Sync(true));
    EXPECT_EQ(registration.EntryPath(), Entry());
    EXPECT_EQ(CTempDir::ReadFile(Entry()), "[Desktop Entry]\n"
                                           "Type=Application\n"
                                           "Name=Corvalink\n"
                                           "GenericName=Router Monitor\n"
                                           "Comment=Shows the line, the connection and the "
                                           "traffic of a home ADSL router\n"
                                           "Exec=\"/opt/Corva Link/bin/corvalink\" /AutoLoad\n"
                                           "Icon=corvalink\n"
                                           "Terminal=false\n"
                                           "X-GNOME-Autostart-enabled=true\n"
                                           "X-GNOME-Autostart-Delay=2\n"
                                           "X-KDE-autostart-after=panel\n"
                                           "X-LXQt-Need-Tray=true\n");
    struct stat info
    {
    };
    ASSERT_EQ(stat(Folder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(FolderContents(Folder()), std::vector<std::string>{"Corvalink.desktop"})
        << "no temporary file is left";
}

// Runs each kind of obstacle through both wishes, on a fresh folder each time so that no round
// sees the leftovers of the one before. Whatever happens to the entry's name, the file that an
// obstacle may point at must stay as it was.
TEST_F(StartupRegistrationTest, AnythingButAFileInTheEntrysPlaceIsReplacedOrRemovedNeverRead)
{
    for (const bool wanted : {true, false}) {
        for (const SHostileKind& k : kHostileKinds) {
            SCOPED_TRACE(std::string(k.name) + (wanted ? ", wanted" : ", not wanted"));
            std::filesystem::remove_all(Folder());
            MakeFolder();
            const CHostileEntry entry(k.kind, Entry());
            // A folder can be neither replaced nor removed by the entry's name.
            const bool folder = k.kind == EHostile::Folder;
            EXPECT_EQ(registration.Sync(wanted), !folder);
            if (folder) {
                EXPECT_TRUE(entry.StillThere());
            } else if (wanted) {
                EXPECT_NE(CTempDir::ReadFile(Entry()).find("Exec="), std::string::npos);
                struct stat info
                {
                };
                // lstat does not follow links, so a link to a regular file would fail the next
                // check, where stat would let it pass.
                ASSERT_EQ(lstat(Entry().c_str(), &info), 0);
                EXPECT_TRUE(S_ISREG(info.st_mode));
            } else {
                // A link to somebody's file is read through and is no entry of ours either.
                EXPECT_FALSE(entry.StillThere());
            }
            EXPECT_TRUE(entry.VictimUntouched());
        }
    }
}

// Having nothing to remove counts as success, both with the folder missing and with it empty.
// Removing must not create the folder as a side effect.
TEST_F(StartupRegistrationTest, NotWantedWithoutAFolderOrAnEntryDoesNothing)
{
    EXPECT_TRUE(registration.Sync(false));
    EXPECT_FALSE(CTempDir::Exists(ConfigHome()));
    MakeFolder();
    EXPECT_TRUE(registration.Sync(false));
    EXPECT_TRUE(FolderContents(Folder()).empty());
    EXPECT_TRUE(registration.SetEntry(false));
}

TEST_F(StartupRegistrationTest, WantedWithAMissingFileWritesItBesideOtherEntries)
{
    MakeFolder();
    CTempDir::WriteFile(Folder() + "/other.desktop", "[Desktop Entry]\nType=Application\n");
    ASSERT_TRUE(registration.Sync(true));
    EXPECT_EQ(CTempDir::ReadFile(Entry()), registration.EntryText());
    EXPECT_EQ(CTempDir::ReadFile(Folder() + "/other.desktop"),
              "[Desktop Entry]\nType=Application\n");
}

// The unchanged inode shows that the second call did not put a new file in place; comparing the
// text would not, as a rewrite would produce the same bytes.
TEST_F(StartupRegistrationTest, WantedWithTheExpectedEntryWritesNothing)
{
    ASSERT_TRUE(registration.Sync(true));
    const ino_t written = InodeOf(Entry());
    EXPECT_TRUE(registration.Sync(true));
    EXPECT_EQ(InodeOf(Entry()), written);
}

// Comment lines, blank lines, a translated name, blanks around the equals sign and a further group
// with its own Exec are all accepted, so a user's edits survive. The Exec=y of the second group
// neither counts as a repeated key nor replaces the main command line.
TEST_F(StartupRegistrationTest, OnlyTheCommandLineOfAValidEntryIsCompared)
{
    MakeFolder();
    const std::string text = "# written by hand\n\n[Desktop Entry]\nName[de]=Corvalink\n"
                             "Type = Application\nExec = " +
                             registration.CommandLine() +
                             "\nX-GNOME-Autostart-enabled=true\n\n[Desktop Action x]\nExec=y\n";
    CTempDir::WriteFile(Entry(), text);
    const ino_t before = InodeOf(Entry());
    EXPECT_TRUE(registration.Sync(true));
    EXPECT_EQ(InodeOf(Entry()), before);
    EXPECT_EQ(CTempDir::ReadFile(Entry()), text);
}

// The command line goes in as given, without quoting, so callers pass it already in file form. The
// extra text falls into the same group and has to bring its own line ends.
std::string EntryWithExec(const std::string& exec, const std::string& more = "")
{
    return "[Desktop Entry]\nType=Application\nName=Corvalink\nExec=" + exec + "\n" + more;
}

// An existing file that is not the wanted entry.
struct SExistingCase
{
    const char* name;
    // A function rather than a text, because the cases are built before a fixture exists, while
    // many of them need the command line of that test's registration.
    std::function<std::string(const CStartupRegistration&)> content;
};

class ExistingEntryTest : public StartupRegistrationTest,
                          public ::testing::WithParamInterface<SExistingCase>
{
protected:
    // Runs after the fixture's constructor, so the program path is already set when the case asks
    // for the command line.
    void SetUp() override
    {
        MakeFolder();
        CTempDir::WriteFile(Entry(), GetParam().content(registration));
    }
};

// The inode must change as well as the text, which shows that another file took the name instead
// of the old one being overwritten in place.
TEST_P(ExistingEntryTest, WantedRewritesIt)
{
    const ino_t before = InodeOf(Entry());
    ASSERT_TRUE(registration.Sync(true));
    EXPECT_NE(InodeOf(Entry()), before);
    EXPECT_EQ(CTempDir::ReadFile(Entry()), registration.EntryText());
    EXPECT_EQ(FolderContents(Folder()), std::vector<std::string>{"Corvalink.desktop"});
}

// Removal does not depend on the file being a valid entry: the empty, binary and malformed cases
// have to go as well.
TEST_P(ExistingEntryTest, NotWantedRemovesIt)
{
    ASSERT_TRUE(registration.Sync(false));
    EXPECT_FALSE(CTempDir::Exists(Entry()));
}

INSTANTIATE_TEST_SUITE_P(
    Files, ExistingEntryTest,
    ::testing::Values(
        SExistingCase{
            "AnotherPath",
            [](const auto&) { return EntryWithExec("\"/old/place/corvalink\" /AutoLoad"); }},
        SExistingCase{"OtherLetterCase",
                      [](const auto&) {
                          return EntryWithExec("\"/opt/corva link/bin/corvalink\" /AutoLoad");
                      }},
        SExistingCase{"LongerText",
                      [](const auto& r) { return EntryWithExec(r.CommandLine() + " --more"); }},
        SExistingCase{
            "ShorterText",
            [](const auto&) { return EntryWithExec("\"/opt/Corva Link/bin/corvalink\""); }},
        SExistingCase{"LargerThanAnyEntry",
                      [](const auto& r) {
                          // The command line is the wanted one, so it is the size of more than
                          // 70000 bytes that sets this case apart.
                          return EntryWithExec(r.CommandLine(),
                                               "Comment=" + std::string(70000, 'x') + "\n");
                      }},
        SExistingCase{
            "Hidden",
            [](const auto& r) { return EntryWithExec(r.CommandLine(), "Hidden=true\n"); }},
        SExistingCase{"SwitchedOff",
                      [](const auto& r) {
                          // The command line matches here too, but the desktop would skip an entry
                          // switched off like this, so it cannot count as wanted.
                          return EntryWithExec(r.CommandLine(),
                                               "X-GNOME-Autostart-enabled=false\n");
                      }},
        SExistingCase{"Empty", [](const auto&) { return std::string(); }},
        SExistingCase{"Binary",
                      [](const auto&) {
                          // The length is given because the text contains a zero byte, at which a
                          // plain C string would end after 5 of the 8 bytes. The literal is split
                          // after \x7f so that the E is not read as a further hex digit.
                          return std::string("\x7f"
                                             "ELF\x01\x00\xff\n",
                                             8);
                      }},
        SExistingCase{
            "NoGroup",
            [](const auto& r) { return "Type=Application\nExec=" + r.CommandLine() + "\n"; }},
        SExistingCase{"AnotherGroupFirst",
                      [](const auto& r) { return "[Other]\n" + EntryWithExec(r.CommandLine()); }},
        SExistingCase{"TwoMainGroups",
                      [](const auto& r) {
                          return EntryWithExec(r.CommandLine()) + "[Desktop Entry]\nName=x\n";
                      }},
        SExistingCase{"AnotherType",
                      [](const auto& r) {
                          return "[Desktop Entry]\nType=Link\nURL=x\nExec=" + r.CommandLine() +
                                 "\n";
                      }},
        SExistingCase{
            "NoType",
            [](const auto& r) { return "[Desktop Entry]\nExec=" + r.CommandLine() + "\n"; }},
        SExistingCase{
            "NoExec",
            [](const auto&) { return std::string("[Desktop Entry]\nType=Application\n"); }},
        SExistingCase{"LineWithoutEquals",
                      [](const auto& r) { return EntryWithExec(r.CommandLine(), "just words\n"); }},
        SExistingCase{"BadKey",
                      [](const auto& r) { return EntryWithExec(r.CommandLine(), "Bad Key=1\n"); }},
        SExistingCase{"ExecTwice",
                      [](const auto& r) {
                          // The repeated line has the same value; the repetition alone makes the
                          // file invalid.
                          return EntryWithExec(r.CommandLine(), "Exec=" + r.CommandLine() + "\n");
                      }},
        SExistingCase{"WindowsLineEnds",
                      [](const auto& r) {
                          return "[Desktop Entry]\r\nType=Application\r\nExec=" + r.CommandLine() +
                                 "\r\n";
                      }}),
    [](const auto& test) { return std::string(test.param.name); });

// A program path and the exact command line expected for it, as it stands in the file with both
// layers of escapes applied.
struct SQuotingCase
{
    const char* name;
    const char* path;
    const char* exec;
};

class QuotingTest : public StartupRegistrationTest,
                    public ::testing::WithParamInterface<SQuotingCase>
{
};

// Checks the exact text first and then that it splits back into the original path and the switch,
// so an error shared by writer and expected text would still show.
TEST_P(QuotingTest, ThePathStaysOneArgument)
{
    registration.SetProgramPath(GetParam().path);
    EXPECT_EQ(registration.CommandLine(), GetParam().exec);
    EXPECT_EQ(SplitExec(registration.CommandLine()),
              (std::vector<std::string>{GetParam().path, "/AutoLoad"}));
    ASSERT_TRUE(registration.Sync(true));
    EXPECT_TRUE(registration.Sync(true)) << "reads back as the same entry";
}

// Two layers add up: a backslash is doubled for the quotes and doubled again as a string escape,
// giving four, while $ becomes \$ and then \\$. A tab needs the string layer alone and is written
// \t. A percent sign is doubled, and the other shell characters are protected by the quotes.
INSTANTIATE_TEST_SUITE_P(
    Paths, QuotingTest,
    ::testing::Values(
        SQuotingCase{"Plain", "/usr/bin/corvalink", R"("/usr/bin/corvalink" /AutoLoad)"},
        SQuotingCase{"Blanks", "/home/a b/my  apps/corvalink",
                     R"("/home/a b/my  apps/corvalink" /AutoLoad)"},
        SQuotingCase{"DoubleQuote", "/home/a\"b/corvalink", R"("/home/a\\"b/corvalink" /AutoLoad)"},
        SQuotingCase{"SingleQuote", "/home/it's/corvalink", R"("/home/it's/corvalink" /AutoLoad)"},
        SQuotingCase{"Dollar", "/home/$HOME/corvalink", R"("/home/\\$HOME/corvalink" /AutoLoad)"},
        SQuotingCase{"Backtick", "/home/`id`/corvalink", R"("/home/\\`id\\`/corvalink" /AutoLoad)"},
        SQuotingCase{"Backslash", "/home/a\\b/corvalink", R"("/home/a\\\\b/corvalink" /AutoLoad)"},
        SQuotingCase{"Percent", "/home/100%u/corvalink", R"("/home/100%%u/corvalink" /AutoLoad)"},
        SQuotingCase{"Tab", "/home/a\tb/corvalink", R"("/home/a\tb/corvalink" /AutoLoad)"},
        SQuotingCase{"Shell", "/x;rm -rf ~|&<>*?#()/c", R"("/x;rm -rf ~|&<>*?#()/c" /AutoLoad)"}),
    [](const auto& test) { return std::string(test.param.name); });

// With false as the second argument, quotes appear when the text needs them. An empty argument
// needs them to exist at all, and one with a blank to stay whole; a percent sign is doubled but
// calls for no quotes.
TEST_F(StartupRegistrationTest, TheSwitchIsQuotedOnlyWhenItMustBe)
{
    EXPECT_EQ(CDesktopEntry::QuoteArgument("/AutoLoad", false), "/AutoLoad");
    EXPECT_EQ(CDesktopEntry::QuoteArgument("", false), "\"\"");
    EXPECT_EQ(CDesktopEntry::QuoteArgument("a b", false), "\"a b\"");
    EXPECT_EQ(CDesktopEntry::QuoteArgument("50%", false), "50%%");
    CStartupRegistration other("/Auto Load", true);
    other.SetProgramPath("/p");
    EXPECT_EQ(SplitExec(other.CommandLine()), (std::vector<std::string>{"/p", "/Auto Load"}));
}

// The keys of the "Desktop Entry" group, one "key=value" a line.
std::map<std::string, std::string> EntryKeys(const std::string& text)
{
    std::map<std::string, std::string> keys;
    // Steps over the group header. Lines after it are not checked for further headers, so the text
    // should hold one group, and its last line should end in a newline because the search resumes
    // one past it.
    std::size_t start = text.find('\n') + 1;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        // Splits at the first equals sign, so a value may contain others. A key that occurs twice
        // keeps its last value.
        keys[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
        start = end + 1;
    }
    return keys;
}

TEST_F(StartupRegistrationTest, TheMenuEntryAndTheLogOnEntryNameTheSameProgramIconAndComment)
{
    const auto menu = EntryKeys(CDesktopEntry::Text(EDesktopEntryKind::Menu, kProgram, ""));
    const auto logOn = EntryKeys(registration.EntryText());
    for (const char* key : {"Type", "Name", "GenericName", "Comment", "Icon", "Terminal"}) {
        SCOPED_TRACE(key);
        // Asserted before the lookup, so a missing key is reported by name through the trace
        // rather than as an exception from at.
        ASSERT_EQ(menu.count(key), 1u);
        EXPECT_EQ(menu.at(key), logOn.at(key));
    }
    EXPECT_EQ(menu.at("Icon"), "corvalink");
    // The menu starts the program plainly; the log-on entry adds the switch, nothing else.
    EXPECT_EQ(menu.at("Exec"), "\"/opt/Corva Link/bin/corvalink\"");
    EXPECT_EQ(logOn.at("Exec"), menu.at("Exec") + " /AutoLoad");
    EXPECT_EQ(menu.at("Categories"), "Network;Monitor;");
    EXPECT_EQ(menu.at("Keywords"), "router;ADSL;modem;bandwidth;traffic;internet;");
    EXPECT_EQ(logOn.count("Keywords"), 0u);
    EXPECT_EQ(menu.count("X-GNOME-Autostart-enabled"), 0u);
}

// The folder is worked out anew at each call, so one registration follows the changing
// environment. A relative, empty or unset XDG_CONFIG_HOME falls back to .config below HOME, and
// Sync creates that path too. With false as its second argument the registration uses the
// system-wide folder and ignores these variables.
TEST_F(StartupRegistrationTest, TheFolderFollowsTheConfigHomeWhenItIsAbsolute)
{
    EXPECT_EQ(registration.AutostartFolder(), Folder());
    setenv("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ(registration.AutostartFolder(), dir.File("home") + "/.config/autostart");
    setenv("XDG_CONFIG_HOME", "", 1);
    EXPECT_EQ(registration.AutostartFolder(), dir.File("home") + "/.config/autostart");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(registration.AutostartFolder(), dir.File("home") + "/.config/autostart");
    ASSERT_TRUE(registration.Sync(true));
    EXPECT_TRUE(CTempDir::Exists(dir.File("home") + "/.config/autostart/Corvalink.desktop"));
    EXPECT_FALSE(CTempDir::Exists(dir.File("relative")));

    const CStartupRegistration allUsers("/AutoLoad", false);
    EXPECT_EQ(allUsers.AutostartFolder(), "/etc/xdg/autostart");
}

// A regular file stands where the configuration folder should be, so the entry's path cannot be
// followed. Unlike a folder that is merely missing, this is an error even when no entry is wanted.
TEST_F(StartupRegistrationTest, AFolderPathThroughAFileFails)
{
    CTempDir::WriteFile(ConfigHome(), "not a folder");
    EXPECT_FALSE(registration.Sync(true));
    EXPECT_FALSE(registration.Sync(false));
    EXPECT_FALSE(registration.SetEntry(false));
}

TEST_F(StartupRegistrationTest, AFolderInPlaceOfTheEntryFails)
{
    std::filesystem::create_directories(Entry());
    EXPECT_FALSE(registration.Sync(true));
    EXPECT_FALSE(registration.Sync(false));
    EXPECT_TRUE(std::filesystem::is_directory(Entry()));
}

// The title counts as missing while the guard lives. The failure must come before the first change
// on disk, hence the check that not even the configuration folder was made.
TEST_F(StartupRegistrationTest, AMissingTitleFails)
{
    CStringTable::CScopedMissing missing(strings::IDS_APP_TITLE);
    EXPECT_FALSE(registration.Sync(true));
    EXPECT_FALSE(registration.SetEntry(false));
    EXPECT_FALSE(CTempDir::Exists(ConfigHome()));
}

TEST_F(StartupRegistrationTest, AnUnknownProgramPathWritesNothing)
{
    registration.SetProgramPath("");
    EXPECT_FALSE(registration.Sync(true));
    EXPECT_FALSE(CTempDir::Exists(Entry()));
}

TEST_F(StartupRegistrationTest, AFolderThatCannotBeWrittenFailsAndLeavesNothing)
{
    MakeFolder();
    // The parent folders are opened to 0755 so that the ordinary user can reach the last one, and
    // its 0555 is then what stops the write.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(ConfigHome().c_str(), 0755), 0);
    ASSERT_EQ(chmod(Folder().c_str(), 0555), 0);
    // Root ignores permission bits, so the attempt is made in a child that gives up its rights,
    // which the test process could not get back. The child returns 0 when Sync fails as expected,
    // 1 when it succeeds, and 3 when the user could not be changed.
    const int code = RunInChild([&] {
        if (!BecomeOrdinaryUser())
            return 3;
        return registration.Sync(true) ? 1 : 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(FolderContents(Folder()).empty());
}

// The file size limit in a child makes the entry's write fail part way, as a full disk does.
TEST_F(StartupRegistrationTest, AFullDiskFailsAndLeavesNoTemporaryFileInTheFolder)
{
    // Names another program, so Sync has to try a rewrite. The cases hold a pointer into this
    // string, which therefore must outlive them.
    const std::string oldEntry = EntryWithExec("/usr/bin/elsewhere /AutoLoad");
    const struct
    {
        const char* name;
        const char* before; // the entry's text before, or none
    } cases[] = {
        {"no entry yet", nullptr},
        {"an entry of another program path", oldEntry.c_str()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(Folder());
        MakeFolder();
        if (c.before != nullptr)
            CTempDir::WriteFile(Entry(), c.before);
        const int code = RunInChild([&] {
            // By default this signal ends the process when the limit is passed; ignored, it lets
            // the write return an error that Sync can handle.
            signal(SIGXFSZ, SIG_IGN);
            // The header line "[Desktop Entry]" with its newline is exactly 16 bytes, so the write
            // breaks off right after it. The limit ends with the child, which leaves the parent
            // free to write the next case's file.
            const rlimit limit{16, RLIM_INFINITY};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 3;
            return registration.Sync(true) ? 1 : 0;
        });
        EXPECT_EQ(code, 0);
        if (c.before == nullptr) {
            EXPECT_TRUE(FolderContents(Folder()).empty());
        } else {
            // A failed rewrite must leave the old entry complete, byte for byte, and nothing else
            // beside it.
            EXPECT_EQ(FolderContents(Folder()), std::vector<std::string>{"Corvalink.desktop"});
            EXPECT_EQ(CTempDir::ReadFile(Entry()), c.before);
        }
    }
}

// No path is set here, unlike in the fixture. The comparison is by file and not by spelling, so a
// path that reaches the same binary through a link also passes.
TEST_F(StartupRegistrationTest, TheProgramPathDefaultsToTheRunningProgram)
{
    const CStartupRegistration running("/AutoLoad", true);
    const std::vector<std::string> arguments = SplitExec(running.CommandLine());
    ASSERT_EQ(arguments.size(), 2u);
    EXPECT_TRUE(std::filesystem::equivalent(arguments[0], "/proc/self/exe"));
}

} // namespace
