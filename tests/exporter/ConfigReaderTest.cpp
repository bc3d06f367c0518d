// The exporter's configuration file: what it reads, and each mistake named with its line.
#include "tools/exporter/ConfigReader.h"

#include "tests/support/TempDir.h"
#include "tools/exporter/ConfigError.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Fixture that gives each test its own temporary folder, since GoogleTest builds a new object per
// test. Write puts the configuration and any password files side by side in that folder, and
// ErrorOf turns one load into the message it raised, so a test can compare plain strings. The
// tests after it go from files that load, through a table of mistakes, to the finer points of
// passwords, comments and listen addresses.
class ConfigReaderTest : public ::testing::Test
{
protected:
    // Returns the full path, ready for Load. The default mode 0600 is the one a password file
    // needs to be accepted; tests of the refusal pass a wider mode.
    std::string Write(const std::string& name, const std::string& text, mode_t mode = 0600)
    {
        const std::string path = folder.File(name);
        CTempDir::WriteFile(path, text);
        // chmod sets exactly these bits whatever the umask, so the modes quoted in expected
        // messages, such as 0644, do not depend on who runs the test.
        chmod(path.c_str(), mode);
        return path;
    }

    // The message of the error that loading `text` raises; empty when it loads.
    std::string ErrorOf(const std::string& text)
    {
        // Only CConfigError is turned into a string. Any other exception leaves this method and
        // fails the test, so it cannot pass for a reported mistake. Each call writes the same
        // name, exporter.ini, which lets a test call this repeatedly and know the path that starts
        // every message.
        try {
            CConfigReader::Load(Write("exporter.ini", text));
        } catch (const CConfigError& error) {
            return error.what();
        }
        return std::string();
    }

    // Password files written here sit beside exporter.ini, which is how a bare name such as
    // office.password is found.
    CTempDir folder;
};

TEST_F(ConfigReaderTest, ReadsTheServerAndEveryRouter)
{
    // Two lines on purpose: the password is expected to be the first one alone, without its
    // newline.
    Write("office.password", "s3cret\nignored second line\n");
    // The text mixes what an editor may leave behind: whole-line comments of both kinds, an empty
    // line, a line ending in CRLF, blanks inside the section brackets and around a value. The
    // checks below expect the values with all of that stripped, while a blank within a value, as
    // in "NetGear DM602", stays.
    const std::string path = Write("exporter.ini", "# the exporter\n"
                                                   "[exporter]\n"
                                                   "listen = 127.0.0.1:9999\n"
                                                   "\n"
                                                   "[router home]\n"
                                                   "model = SAR703\n"
                                                   "address = 192.168.1.1\n"
                                                   "password = secret\n"
                                                   "\r\n"
                                                   "[ router office ]\n"
                                                   "  model = NetGear DM602  \r\n"
                                                   "address = router.lan:2323\n"
                                                   "username = admin\n"
                                                   "; beside this file\n"
                                                   "password_file = office.password\n"
                                                   "interval = 30\n");
    const SExporterConfig config = CConfigReader::Load(path);
    EXPECT_EQ(config.listen, "127.0.0.1:9999");
    // The file has no allow_remote line, so this is the default.
    EXPECT_FALSE(config.allowRemote);
    ASSERT_EQ(config.routers.size(), 2u);
    const SRouterConfig& home = config.routers[0];
    EXPECT_EQ(home.name, "home");
    EXPECT_EQ(home.model, "SAR703");
    EXPECT_EQ(home.address, "192.168.1.1");
    EXPECT_EQ(home.username, "");
    EXPECT_EQ(home.password, "secret");
    // No interval is given for this router, so 10 seconds is the default; the other router sets
    // 30.
    EXPECT_EQ(home.intervalSeconds, 10);
    // Comment and empty lines count: comment 1, [exporter] 2, listen 3, empty 4, [router home] 5.
    EXPECT_EQ(home.line, 5);
    const SRouterConfig& office = config.routers[1];
    EXPECT_EQ(office.name, "office");
    EXPECT_EQ(office.model, "NetGear DM602");
    EXPECT_EQ(office.address, "router.lan:2323");
    EXPECT_EQ(office.username, "admin");
    EXPECT_EQ(office.password, "s3cret");
    EXPECT_EQ(office.intervalSeconds, 30);
}

TEST_F(ConfigReaderTest, WithoutAnExporterSectionItListensOnLoopback)
{
    const SExporterConfig config =
        CConfigReader::Load(Write("exporter.ini", "[router r]\nmodel = SAR703\naddress = "
                                                  "10.0.0.1\npassword =\n"));
    EXPECT_EQ(config.listen, "127.0.0.1:9860");
    ASSERT_EQ(config.routers.size(), 1u);
    // "password =" with nothing after it counts as a password that was given and is empty. Leaving
    // the key out altogether is an error for this model, as the table of mistakes shows.
    EXPECT_EQ(config.routers[0].password, "");
}

TEST_F(ConfigReaderTest, AnAddressBeyondLoopbackNeedsAllowRemote)
{
    const std::string routers = "[router r]\nmodel = SAR703\naddress = 10.0.0.1\npassword = x\n";
    // allow_remote stands after listen here, so the reader can judge the address only once it
    // knows the rest of the section, not on reaching the listen line.
    EXPECT_EQ(ErrorOf("[exporter]\nlisten = 0.0.0.0:9860\nallow_remote = yes\n" + routers), "");
    EXPECT_NE(ErrorOf("[exporter]\nlisten = 0.0.0.0:9860\n" + routers)
                  .find("exporter.ini:2: listen \"0.0.0.0:9860\" reaches beyond this machine"),
              std::string::npos);
}

// Each mistake with the message it must give, line number first.
TEST_F(ConfigReaderTest, EachMistakeIsNamedWithItsLine)
{
    // Both files are readable by more than their owner, one by everybody and one by the group, and
    // the table expects each to be refused with its mode in the message.
    Write("open.password", "x\n", 0644);
    Write("group.password", "x\n", 0640);
    const std::string head = "[router home]\nmodel = SAR703\naddress = 10.0.0.1\n"; // lines 1-3
    const struct
    {
        std::string text;
        // Only the beginning of what follows the path, so a case may stop before the end of a long
        // message.
        std::string message;
    } cases[] = {
        {"[router home]\nmodel = SAR999\n",
         ":2: unknown model \"SAR999\"; the models are \"ASUS AAM6000BI\", "},
        {"[router home]\nmodel = sar703\n", ":2: unknown model \"sar703\""},
        {"[router home]\nmodel = SAR715-P\n", ":2: unknown model \"SAR715-P\""},
        {head + "address = 10.0.0.1:70000\n", ":4: \"address\" is given twice"},
        {"[router home]\naddress = 10.0.0.1:70000\n",
         ":2: bad port \"70000\" in address; a port is a number from 1 to 65535"},
        {"[router home]\naddress = 10.0.0.1:telnet\n", ":2: bad port \"telnet\" in address"},
        {"[router home]\naddress = 10.0.0.1:\n", ":2: bad port \"\" in address"},
        {"[router home]\naddress = 10.0.0.1:0\n", ":2: bad port \"0\" in address"},
        {"[router home]\naddress = :23\n", ":2: address wants HOST or HOST:PORT"},
        {head + "password_file = missing.password\n",
         ":4: " + folder.File("missing.password") + ": cannot be read: No such file or directory"},
        {head + "password_file = open.password\n",
         ":4: password file " + folder.File("open.password") +
             " has mode 0644; only its owner may read it (chmod 600)"},
        {head + "password_file = group.password\n",
         ":4: password file " + folder.File("group.password") + " has mode 0640"},
        {head + "password_file = \n", ":4: password_file names no file"},
        {head + "password = a\npassword_file = b\n",
         ":5: give password or password_file, not both (the other is on line 4)"},
        {head + "interval = 0\n", ":4: interval is whole seconds from 1 to 3600, got \"0\""},
        {head + "interval = 10s\n", ":4: interval is whole seconds from 1 to 3600, got \"10s\""},
        {head + "colour = blue\n", ":4: unknown key \"colour\" in [router home]"},
        {head + "just some words\n", ":4: expected KEY = VALUE; this line has no \"=\""},
        {head + "password: hunter2\n",
         ":4: expected KEY = VALUE; the line of key \"password\" has no \"=\""},
        {head + "hunter2\n", ":4: expected KEY = VALUE; this line has no \"=\""},
        {"[router home]\naddress = 256.1.1.1\n", ":2: address wants HOST or HOST:PORT (an IPv4 "
                                                 "address or a host name), got \"256.1.1.1\""},
        {"[router home]\naddress = a b:23\n", ":2: address wants HOST or HOST:PORT"},
        {"[router home]\naddress = host:23:45\n", ":2: address wants HOST or HOST:PORT"},
        {"[router home]\naddress = 10.0.0.256\n", ":2: address wants HOST or HOST:PORT"},
        {"[router home]\naddress = router..lan\n", ":2: address wants HOST or HOST:PORT"},
        {"[router home]\naddress = ::1\n", ":2: address wants HOST or HOST:PORT"},
        {"[router home]\naddress = 10.0.0.1 ; the router\n",
         ":2: address wants HOST or HOST:PORT (an IPv4 address or a host name), got \"10.0.0.1 ; "
         "the router\" (a comment goes on a line of its own, starting with \";\" or \"#\")"},
        {"[exporter]\nlisten = 127.0.0.1:9860       ; the default\n",
         ":2: listen wants ADDRESS:PORT, HOST:PORT, [IPV6]:PORT or :PORT, got \"127.0.0.1:9860  "
         "     ; the default\" (a comment goes on a line of its own"},
        {head + "[router\n", ":4: a section line ends with \"]\""},
        {"model = SAR703\n", ":1: \"model\" comes before any section"},
        {"[routers]\n", ":1: unknown section [routers]; expected [exporter] or [router NAME]"},
        {"[router my router]\n", ":1: a router name is letters, digits"},
        {"[router ]\n", ":1: unknown section [router]"},
        {"\n[router home]\nmodel = SAR703\n", ":2: router \"home\" has no address"},
        {"[router home]\naddress = 10.0.0.1\n", ":1: router \"home\" has no model"},
        {head, ":1: router \"home\" has no password or password_file"},
        {head + "password = x\n[router home]\n", ":5: router \"home\" is already configured on "
                                                 "line 1"},
        {"[exporter]\nlisten = 9860\n", ":2: listen wants ADDRESS:PORT"},
        {"[exporter]\nlisten = ::1:9860\n", ":2: listen wants ADDRESS:PORT"},
        {"[exporter]\nlisten = [::1]9860\n", ":2: listen wants ADDRESS:PORT"},
        {"[exporter]\nlisten = no-such-host.invalid:9860\n", ":2: listen wants ADDRESS:PORT"},
        {"[exporter]\nlisten = 127.0.0.1:99999\n", ":2: listen wants ADDRESS:PORT"},
        {"[exporter]\nallow_remote = maybe\n", ":2: allow_remote is yes or no"},
        {"[exporter]\nport = 1\n", ":2: unknown key \"port\" in [exporter]"},
        {"[exporter]\n[exporter]\n", ":2: a second [exporter] section"},
    };
    for (const auto& c : cases) {
        const std::string error = ErrorOf(c.text);
        // rfind with position 0 tries the start of the string only, so this tests for a prefix: 0
        // when the error begins with path and message, npos otherwise. A text that loads gives an
        // empty error and fails here too.
        EXPECT_EQ(error.rfind(folder.File("exporter.ini") + c.message, 0), 0u)
            << "text:\n"
            << c.text << "\nerror: " << error << "\nwanted: " << c.message;
    }
}

TEST_F(ConfigReaderTest, AFileWithoutRoutersOrThatCannotBeReadSaysSo)
{
    // Compared whole: a mistake that belongs to no single line carries the path without a line
    // number.
    EXPECT_EQ(ErrorOf("[exporter]\n"),
              folder.File("exporter.ini") + ": no router configured; add a [router NAME] section");
    try {
        // Load is called directly because ErrorOf would first write the file that has to be
        // missing.
        CConfigReader::Load(folder.File("nothing.ini"));
        // Reached only if Load returns; without it a load that raised nothing would let the test
        // pass.
        ADD_FAILURE() << "a missing file loaded";
    } catch (const CConfigError& error) {
        EXPECT_EQ(std::string(error.what()),
                  folder.File("nothing.ini") + ": cannot be read: No such file or directory");
    }
}

TEST_F(ConfigReaderTest, APasswordNeverAppearsInAMessage)
{
    const std::string head = "[router home]\nmodel = SAR703\naddress = 10.0.0.1\n";
    // The password stands in each place where an error might quote it: as a proper value before a
    // conflicting key, on lines lacking "=", alone on a line, and inside the value of another key.
    for (const std::string& text : {
             head + "password = hunter2\npassword_file = x\n",
             head + "password: hunter2\n",
             head + "password hunter2\n",
             head + "hunter2\n",
             head + "password = hunter2\nusername: admin hunter2\n",
         }) {
        const std::string error = ErrorOf(text);
        // The text must fail to load, or the search below would pass on an empty message.
        EXPECT_NE(error, "") << text;
        EXPECT_EQ(error.find("hunter2"), std::string::npos) << error;
    }
}

// A byte-order mark (as some editors write) is no part of line 1; a "#" or ";" inside a value
// is the value's, since a password may hold one.
TEST_F(ConfigReaderTest, AByteOrderMarkAndCommentCharactersInValuesAreRead)
{
    const SExporterConfig config = CConfigReader::Load(
        Write("exporter.ini", "\xEF\xBB\xBF[router home]\nmodel = SAR703\naddress = 10.0.0.1\n"
                              "; a whole-line comment\n# another\npassword = a;b #c\n"));
    ASSERT_EQ(config.routers.size(), 1u);
    // The value keeps both characters, though the two lines before it, which begin with them, are
    // dropped as comments.
    EXPECT_EQ(config.routers[0].password, "a;b #c");
    // The match must begin right after the path, so the position equals the path's length. That
    // shows the mark neither shifts the line number nor sticks to the key "model".
    EXPECT_EQ(ErrorOf("\xEF\xBB\xBFmodel = SAR703\n").find(":1: \"model\" comes before"),
              folder.File("exporter.ini").size());
}

// The forms of a listen address, and which of them reach beyond this machine.
TEST_F(ConfigReaderTest, ListenTakesTheFormsUsersWrite)
{
    const struct
    {
        std::string listen;
        // Whether the address is accepted without allow_remote. A form with no host, ":9860",
        // counts as reaching beyond this machine, just like the wildcard addresses.
        bool loopback;
    } cases[] = {
        {"127.0.0.1:9860", true}, {"localhost:9860", true}, {"[::1]:9860", true},
        {":9860", false},         {"[::]:9860", false},     {"0.0.0.0:9860", false},
    };
    const std::string router = "[router r]\nmodel = SAR703\naddress = 10.0.0.1\npassword = x\n";
    for (const auto& c : cases) {
        const std::string text = "[exporter]\nlisten = " + c.listen + "\n" + router;
        // The left side is true when the complaint is absent. For ":9860" it is found, giving
        // false, which equals the loopback flag of that row.
        EXPECT_EQ(ErrorOf(text).find("reaches beyond this machine") == std::string::npos,
                  c.loopback)
            << c.listen;
        // With allow_remote every form must load. This also catches a form rejected for some other
        // reason, which the check above would take for a loopback address.
        EXPECT_EQ(ErrorOf("[exporter]\nlisten = " + c.listen + "\nallow_remote = yes\n" + router),
                  "")
            << c.listen;
    }
}

} // namespace

namespace {

// Inherits ErrorOf for the texts that must fail and adds Parse for those that must load, which
// takes the text from memory and writes no file.
class GatewayConfigTest : public ConfigReaderTest
{
protected:
    static SExporterConfig Parse(const std::string& text)
    {
        return CConfigReader::Parse(text, "exporter.ini", "/");
    }
};

TEST_F(GatewayConfigTest, TheUpnpModelByItsAliasNeedsNoPasswordAndMayLeaveOutTheAddress)
{
    const SExporterConfig config =
        Parse("[router a]\nmodel = upnp\n"
              "[router b]\nmodel = Any router (UPnP IGD)\naddress = http://10.0.0.1:5000/d.xml\n"
              "[router c]\nmodel = upnp\naddress = 10.0.0.1\n");
    ASSERT_EQ(config.routers.size(), 3u);
    // Two sections use the alias and one the full name; all come out with the full name, so later
    // code has a single spelling to compare.
    for (const SRouterConfig& router : config.routers)
        EXPECT_EQ(router.model, "Any router (UPnP IGD)") << router.name;
    // A missing address is left empty at this stage, to be filled in by ResolveGateways.
    EXPECT_EQ(config.routers[0].address, "");
    EXPECT_EQ(config.routers[1].address, "http://10.0.0.1:5000/d.xml");
    // The consoles still need theirs, and a URL is the gateway's form only.
    EXPECT_NE(ErrorOf("[router a]\nmodel = SAR703\naddress = http://10.0.0.1/\npassword = x\n")
                  .find(":3: a URL address is for the model \"upnp\" only"),
              std::string::npos);
    EXPECT_NE(ErrorOf("[router a]\nmodel = upnp\naddress = http://10.0.0.1/a b\n")
                  .find(":3: address \"http://10.0.0.1/a b\" is not a usable http:// URL"),
              std::string::npos);
    EXPECT_NE(ErrorOf("[router a]\nmodel = upnpx\n").find("(or \"upnp\" for the last)"),
              std::string::npos);
}

TEST_F(GatewayConfigTest, AGatewayWithoutAddressTakesTheOneTheSearchFindsAndNeverAGuess)
{
    const SFoundGateway one{"http://192.168.1.1:5000/rootDesc.xml", "192.168.1.1", "Home", "X1"};
    // The last field is empty, so the expected list shows "Attic at ..." with no parentheses,
    // against "Home (X1) at ..." for the other gateway.
    const SFoundGateway two{"http://192.168.1.2:80/igd.xml", "192.168.1.2", "Attic", ""};
    // Only router a lacks an address; b has one that no search result matches, so any change to it
    // would show.
    const std::string text = "[router a]\nmodel = upnp\n[router b]\nmodel = upnp\n"
                             "address = http://10.0.0.1/d.xml\n";
    struct
    {
        // What the search returns. One gateway is taken, while none or several raise an error,
        // since choosing among them would be a guess.
        std::vector<SFoundGateway> found;
        std::string address; // filled in, or empty for an error
        std::string error;
    } cases[] = {
        {{one}, one.descriptionUrl, ""},
        {{},
         "",
         "exporter.ini:1: router \"a\" has no address and no UPnP gateway answered the "
         "search; give its address"},
        {{one, two},
         "",
         "exporter.ini:1: router \"a\" has no address and 2 UPnP gateways answered the search: "
         "Home (X1) at 192.168.1.1 <http://192.168.1.1:5000/rootDesc.xml>; Attic at 192.168.1.2 "
         "<http://192.168.1.2:80/igd.xml>; give one as its address"},
    };
    for (const auto& c : cases) {
        // Parsed afresh for each case, because ResolveGateways writes the address into the
        // configuration it is given.
        SExporterConfig config = Parse(text);
        int searches = 0;
        std::string error;
        try {
            // The search is passed in as a function, so the test decides what is found and counts
            // the calls through the captured reference, without touching the network.
            CConfigReader::ResolveGateways(config, "exporter.ini", [&] {
                ++searches;
                return c.found;
            });
        } catch (const CConfigError& raised) {
            error = raised.what();
        }
        // On success both strings are empty, so this one comparison also checks that no error was
        // raised.
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(searches, 1) << "one search for every gateway without an address";
        if (c.error.empty()) {
            EXPECT_EQ(config.routers[0].address, c.address);
            // An address given in the file stays as written, even when the search found a
            // different gateway.
            EXPECT_EQ(config.routers[1].address, "http://10.0.0.1/d.xml");
        }
    }
}

} // namespace
