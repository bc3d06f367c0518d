/*
 * Turns INI text into an SExporterConfig, or throws CConfigError at the first fault. Load reads
 * the file, has a CParser walk its lines, and then fills in missing gateway addresses by a search;
 * Parse does the middle step alone. The parser collects one router section at a time and checks it
 * as a whole when the next section header or the end of the text closes it. Checks that span
 * sections wait until the last line has been read, because keys and sections may come in any
 * order.
 */
#include "tools/exporter/ConfigReader.h"

#include "core/RouterModels.h"
#include "platform/LockedFile.h"
#include "platform/TextParsing.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "tools/exporter/ConfigError.h"
#include "tools/exporter/ListenAddress.h"
#include "upnp/GatewayUrl.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr const char* kExporterSection = "exporter";
constexpr const char* kRouterSection = "router";
// A password file is one short line; anything longer is not one.
constexpr std::size_t kMaxPasswordFile = 4096;
// The permission bits of group and others. Mode 0600 passes, while 0640 leaves 040 after the mask
// and is refused.
constexpr mode_t kOthersBits = 077;
// Editors on some systems start a UTF-8 file with a byte-order mark; it is no part of line 1.
constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";
// The keys a line may start with, for naming the key of a line that has no "=".
constexpr const char* kKnownKeys[] = {"listen",   "allow_remote", "model",         "address",
                                      "username", "password",     "password_file", "interval"};
constexpr std::size_t kMaxHostName = 253;
// The blanks around a line's parts; a line end is not one, it ends the line.
constexpr std::string_view kLineBlanks = " \t\r";

constexpr const char* kUrlScheme = "http://";

// Compares with the full name from the string table, so the short alias must have been replaced
// before this is asked; ReadRouterKey does that.
bool IsGatewayModel(const std::string& model)
{
    return model == CStringTable::Get(strings::IDS_MODEL_UPNP_IGD);
}

std::string Trim(const std::string& text)
{
    return text_parsing::Trim(text, kLineBlanks);
}

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

bool IsRouterNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
}

bool IsHostNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.';
}

// A dotted IPv4 address, or a host name of letters, digits, "-" and "." whose labels are not
// empty; digits and dots alone must make an address ("256.1.1.1" is none).
bool IsRouterHost(const std::string& host)
{
    if (host.empty() || host.size() > kMaxHostName ||
        !std::all_of(host.begin(), host.end(), IsHostNameCharacter))
        return false;
    // Empty labels show up as a leading dot, a trailing dot or two dots in a row, so a fully
    // qualified "router.lan." is refused as well.
    if (host.front() == '.' || host.back() == '.' || host.find("..") != std::string::npos ||
        host.front() == '-')
        return false;
    // Only text made of digits and dots has to pass inet_pton: "1.2.3" is refused there, while
    // "router1.lan" contains letters and is taken as a name without being looked up.
    const bool numeric = host.find_first_not_of("0123456789.") == std::string::npos;
    in_addr address{};
    return !numeric || inet_pton(AF_INET, host.c_str(), &address) == 1;
}

// A value that ends in what looks like a comment: comments go on lines of their own.
std::string CommentHint(const std::string& value)
{
    // Looks for a blank in front of the mark, so "10 ; seconds" gets the hint and "a;b" does not.
    // The result is only appended to messages about a value already refused; it never decides
    // whether a value is valid.
    if (value.find(" ;") == std::string::npos && value.find(" #") == std::string::npos &&
        value.find("\t;") == std::string::npos && value.find("\t#") == std::string::npos)
        return std::string();
    return " (a comment goes on a line of its own, starting with \";\" or \"#\")";
}

// The word a line starts with, when it is one of the keys: what a message may name of it.
std::string KnownKeyAtStart(const std::string& line)
{
    // Stops at the first character that cannot be in a key: "password: x" gives "password". If the
    // whole line is such characters, `end` is npos and substr takes all of it.
    const auto end = line.find_first_not_of("abcdefghijklmnopqrstuvwxyz_");
    const std::string word = line.substr(0, end);
    for (const char* key : kKnownKeys) {
        if (word == key)
            return word;
    }
    return std::string();
}

std::string ErrnoText(int error)
{
    return std::strerror(error);
}

// The reader's state while it walks through the lines.
class CParser
{
public:
    // One parser serves one text: the line number, the configuration and the seen flags start
    // fresh here and are not reset by Run.
    CParser(std::string origin, std::string folder)
        : origin(std::move(origin)), folder(std::move(folder))
    {
        CRouterModels models;
        models.GetModelNames(modelNames);
    }

    SExporterConfig Run(const std::string& text)
    {
        std::string::size_type start = 0;
        if (text.compare(0, std::strlen(kByteOrderMark), kByteOrderMark) == 0)
            start = std::strlen(kByteOrderMark);
        // `end` is the next line feed or the end of the text, so the last line needs no line feed.
        // For "a\nb" the starts are 0 and 2, then 4, which is past the size of 3 and ends the
        // loop. Empty text counts as one empty line.
        while (start <= text.size()) {
            const auto end = std::min(text.find('\n', start), text.size());
            ++lineNumber;
            ReadLine(Trim(text.substr(start, end - start)));
            start = end + 1;
        }
        // The last router section has no header after it to close it, so it is checked and stored
        // here. Without this call it would be lost, and a file with a single router would be
        // reported as having none.
        FinishRouter();
        CheckListenReach();
        if (config.routers.empty())
            throw CConfigError(origin + ": no router configured; add a [router NAME] section");
        return config;
    }

private:
    enum class ESection
    {
        None,
        Exporter,
        Router
    };

    // The line is a parameter because some faults are found late and belong to an earlier line,
    // such as a router's header or the listen key.
    [[noreturn]] void Fail(int line, const std::string& message) const
    {
        throw CConfigError(origin + ":" + std::to_string(line) + ": " + message);
    }

    void ReadLine(const std::string& line)
    {
        // Also guards the front() and back() calls below, which need a line that is not empty. The
        // line is already trimmed, so an indented comment is skipped too.
        if (line.empty() || line[0] == '#' || line[0] == ';')
            return;
        if (line.front() == '[') {
            // A line holding only "[" fails here, so at least two characters are left when the
            // length is reduced by 2 below.
            if (line.back() != ']')
                Fail(lineNumber, "a section line ends with \"]\"");
            OpenSection(Trim(line.substr(1, line.size() - 2)));
            return;
        }
        // The first "=" splits the line, so a value may contain more of them: "password = a=b"
        // gives the value "a=b".
        const auto equals = line.find('=');
        if (equals == std::string::npos || equals == 0)
            FailWithoutEquals(line);
        const std::string key = Trim(line.substr(0, equals));
        const std::string value = Trim(line.substr(equals + 1));
        // The set is emptied at every section header, so the same key may appear in several
        // routers but only once in each.
        if (!keysSeen.insert(key).second)
            Fail(lineNumber, Quoted(key) + " is given twice in this section");
        // The first case needs no break, because Fail does not return.
        switch (section) {
        case ESection::None:
            Fail(lineNumber, Quoted(key) + " comes before any section");
        case ESection::Exporter:
            ReadExporterKey(key, value);
            break;
        case ESection::Router:
            ReadRouterKey(key, value);
            break;
        }
    }

    // The line itself is never quoted: it may be a password written with ":" or on its own.
    [[noreturn]] void FailWithoutEquals(const std::string& line) const
    {
        const std::string key = KnownKeyAtStart(line);
        if (key.empty())
            Fail(lineNumber, "expected KEY = VALUE; this line has no \"=\"");
        Fail(lineNumber, "expected KEY = VALUE; the line of key " + Quoted(key) + " has no \"=\"");
    }

    void OpenSection(const std::string& header)
    {
        // Must come before anything below touches `router`: it checks and stores the section that
        // just ended. A fault in that section is therefore reported ahead of one in this header.
        FinishRouter();
        keysSeen.clear();
        if (header == kExporterSection) {
            if (exporterSeen)
                Fail(lineNumber, "a second [exporter] section");
            exporterSeen = true;
            section = ESection::Exporter;
            return;
        }
        // The blank is part of the prefix, so "[router]" and "[routers x]" both end up as unknown
        // sections.
        const std::string prefix = std::string(kRouterSection) + " ";
        if (header.compare(0, prefix.size(), prefix) != 0)
            Fail(lineNumber,
                 "unknown section [" + header + "]; expected [exporter] or [router NAME]");
        const std::string name = Trim(header.substr(prefix.size()));
        if (name.empty() || !std::all_of(name.begin(), name.end(), IsRouterNameCharacter))
            Fail(lineNumber,
                 "a router name is letters, digits, \"-\", \"_\" and \".\", got " + Quoted(name));
        // Every earlier router is already in the list, since FinishRouter ran above. Names are
        // compared with case, so "Home" and "home" are two routers.
        for (const SRouterConfig& other : config.routers) {
            if (other.name == name)
                Fail(lineNumber, "router " + Quoted(name) + " is already configured on line " +
                                     std::to_string(other.line));
        }
        section = ESection::Router;
        router = SRouterConfig();
        router.name = name;
        router.line = lineNumber;
        // Zero means that no password key has been seen in this section. Left over from the router
        // before, it would make this one's password look like a second one. `addressLine` needs no
        // reset, as it is read only for a URL address, and accepting one sets it.
        passwordLine = 0;
    }

    void ReadExporterKey(const std::string& key, const std::string& value)
    {
        if (key == "listen") {
            // Parsed only to check the form; the configuration keeps the text as written, and
            // CheckListenReach parses it again.
            CListenAddress address;
            if (!CListenAddress::Parse(value, address))
                Fail(lineNumber, std::string("listen wants ") + CListenAddress::kForms + ", got " +
                                     Quoted(value) + CommentHint(value));
            config.listen = value;
            listenLine = lineNumber;
        } else if (key == "allow_remote") {
            if (value != "yes" && value != "no")
                Fail(lineNumber,
                     "allow_remote is yes or no, got " + Quoted(value) + CommentHint(value));
            config.allowRemote = value == "yes";
        } else {
            Fail(lineNumber, "unknown key " + Quoted(key) + " in [exporter]");
        }
    }

    void ReadRouterKey(const std::string& key, const std::string& value)
    {
        if (key == "model") {
            // The alias is swapped for the full model name, so that later comparisons meet one
            // spelling. The message below still quotes what the user wrote.
            const std::string model = value == CConfigReader::kGatewayAlias
                                          ? CStringTable::Get(strings::IDS_MODEL_UPNP_IGD)
                                          : value;
            if (std::find(modelNames.begin(), modelNames.end(), model) == modelNames.end())
                Fail(lineNumber,
                     "unknown model " + Quoted(value) + CommentHint(value) + "; " + ModelList());
            router.model = model;
        } else if (key == "address") {
            CheckAddress(value);
            router.address = value;
        } else if (key == "username") {
            router.username = value;
        } else if (key == "password" || key == "password_file") {
            // The same key given twice is caught earlier by `keysSeen`; this catches one of each
            // kind.
            if (passwordLine != 0)
                Fail(lineNumber, "give password or password_file, not both (the other is on line " +
                                     std::to_string(passwordLine) + ")");
            passwordLine = lineNumber;
            router.password = key == "password" ? value : PasswordFromFile(value);
        } else if (key == "interval") {
            // ParseDecimal gives no value for text it refuses, so `seconds` may only be read after
            // the check below.
            const auto seconds = text_parsing::ParseDecimal(value, CConfigReader::kMinInterval,
                                                            CConfigReader::kMaxInterval);
            if (!seconds)
                Fail(lineNumber, "interval is whole seconds from " +
                                     std::to_string(CConfigReader::kMinInterval) + " to " +
                                     std::to_string(CConfigReader::kMaxInterval) + ", got " +
                                     Quoted(value) + CommentHint(value));
            router.intervalSeconds = static_cast<int>(*seconds);
        } else {
            Fail(lineNumber, "unknown key " + Quoted(key) + " in [router " + router.name + "]");
        }
    }

    // Runs after the last line because allow_remote may follow listen. The message points to the
    // listen line, which is the one that asks for the wider reach.
    void CheckListenReach() const
    {
        CListenAddress address;
        if (CListenAddress::Parse(config.listen, address) && !address.IsLoopback() &&
            !config.allowRemote)
            Fail(listenLine,
                 "listen " + Quoted(config.listen) +
                     " reaches beyond this machine; add allow_remote = yes to [exporter]"
                     " to mean it");
    }

    void CheckAddress(const std::string& value)
    {
        // A gateway's description URL, for the UPnP model (held against the model at the end).
        if (value.rfind(kUrlScheme, 0) == 0) {
            // Whether the router's model takes a URL at all cannot be told yet, as the model key
            // may come later; the line is kept so that FinishRouter can point to it.
            SGatewayUrl url;
            if (!SGatewayUrl::Parse(value, url))
                Fail(lineNumber, "address " + Quoted(value) + " is not a usable http:// URL");
            addressLine = lineNumber;
            return;
        }
        const auto colon = value.find(':');
        const std::string host = value.substr(0, colon);
        if (!IsRouterHost(host) || value.find(':', colon + 1) != std::string::npos)
            Fail(lineNumber, "address wants HOST or HOST:PORT (an IPv4 address or a host name), "
                             "got " +
                                 Quoted(value) + CommentHint(value));
        if (colon != std::string::npos &&
            !text_parsing::ParseDecimal(value.substr(colon + 1), 1, text_parsing::kHighestPort))
            Fail(lineNumber, "bad port " + Quoted(value.substr(colon + 1)) +
                                 " in address; a port is a number from 1 to 65535");
    }

    // A relative path is joined to the configuration's folder, not to the working directory. An
    // error from the password file is raised again with the configuration's line in front, so the
    // message names both places.
    std::string PasswordFromFile(const std::string& value)
    {
        if (value.empty())
            Fail(lineNumber, "password_file names no file");
        const std::string path = value[0] == '/' ? value : folder + value;
        try {
            return CConfigReader::ReadPasswordFile(path);
        } catch (const CConfigError& error) {
            Fail(lineNumber, error.what());
        }
    }

    // Does nothing unless a router section is open, so OpenSection and Run can call it freely. It
    // throws if a required key is missing; otherwise it stores the router and closes the section,
    // which keeps it from being stored twice.
    void FinishRouter()
    {
        if (section != ESection::Router)
            return;
        const std::string which = "router " + Quoted(router.name);
        if (router.model.empty())
            Fail(router.line, which + " has no model");
        // A UPnP gateway needs no password, and is found by the search without an address.
        const bool gateway = IsGatewayModel(router.model);
        if (router.address.empty() && !gateway)
            Fail(router.line, which + " has no address");
        if (router.address.rfind(kUrlScheme, 0) == 0 && !gateway)
            Fail(addressLine, "a URL address is for the model " +
                                  Quoted(CConfigReader::kGatewayAlias) + " only");
        // Tests the line and not the password, so an empty "password =" counts as given.
        if (passwordLine == 0 && !gateway)
            Fail(router.line, which + " has no password or password_file");
        config.routers.push_back(router);
        section = ESection::None;
    }

    std::string ModelList() const
    {
        // The closing words "for the last" hold only while the gateway model is the last name that
        // CRouterModels lists.
        std::string list = "the models are";
        for (std::size_t i = 0; i < modelNames.size(); ++i)
            list += (i == 0 ? " " : ", ") + Quoted(modelNames[i]);
        return list + " (or " + Quoted(CConfigReader::kGatewayAlias) + " for the last)";
    }

    const std::string origin;
    const std::string folder;
    std::vector<std::string> modelNames;
    SExporterConfig config;
    SRouterConfig router;
    ESection section = ESection::None;
    std::set<std::string> keysSeen;
    int lineNumber = 0;
    // The line fields below use 0 for "not seen", which cannot clash with a real line, as counting
    // starts at 1.
    int addressLine = 0;
    int passwordLine = 0;
    int listenLine = 0;
    bool exporterSeen = false;
};

// Keeps the slash, so a file name can be appended directly: "/etc/x/exporter.ini" gives "/etc/x/".
// A bare file name gives an empty folder, which makes paths relative to the working directory.
std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The whole file; raises CConfigError naming the path with the system's reason.
std::string ReadWholeFile(const std::string& path, std::size_t limit, struct stat& status)
{
    std::string text;
    // Each kind of failure ends up in this text, so that a single throw below gives them all the
    // same wording.
    std::string failure;
    try {
        CLockedFile file;
        file.Open(path, CLockedFile::EAccess::Read, CLockedFile::EShare::Read);
        // The status is asked of the opened file rather than of the path, so the mode that
        // ReadPasswordFile checks belongs to the same file as the text. `errno` is read at once,
        // before another call can change it.
        if (!file.Stat(status))
            failure = ErrnoText(errno);
        else if (!file.ReadRest(text, limit))
            failure = "longer than " + std::to_string(limit) + " bytes";
    } catch (const CFileException& error) {
        failure = error.GetCause() == CFileException::NotRegularFile ? "not a regular file"
                                                                     : ErrnoText(error.Error());
    }
    if (!failure.empty())
        throw CConfigError(path + ": cannot be read: " + failure);
    return text;
}

} // namespace

SExporterConfig CConfigReader::Load(const std::string& path)
{
    constexpr std::size_t kMaxConfigFile = 1 << 20;
    struct stat status
    {
    };
    const std::string text = ReadWholeFile(path, kMaxConfigFile, status);
    SExporterConfig config = Parse(text, path, FolderOf(path));
    // The search is passed as a function and runs only if some gateway lacks an address; a
    // configuration without such a router does not wait for it.
    ResolveGateways(config, path,
                    [] { return CGatewayDiscovery::Search(CGatewayDiscovery::kSearchMs, -1); });
    return config;
}

void CConfigReader::ResolveGateways(SExporterConfig& config, const std::string& origin,
                                    const std::function<std::vector<SFoundGateway>()>& search)
{
    // One search answers for all routers, so every gateway section without an address gets the
    // same URL. Routers that have an address are passed over and cost no search.
    std::vector<SFoundGateway> found;
    bool searched = false;
    for (SRouterConfig& router : config.routers) {
        if (!IsGatewayModel(router.model) || !router.address.empty())
            continue;
        if (!searched) {
            found = search();
            searched = true;
        }
        const std::string which = origin + ":" + std::to_string(router.line) + ": router " +
                                  Quoted(router.name) + " has no address and ";
        if (found.empty())
            throw CConfigError(which + "no UPnP gateway answered the search; give its address");
        if (found.size() > 1)
            throw CConfigError(which + std::to_string(found.size()) +
                               " UPnP gateways answered the search: " +
                               CGatewayDiscovery::Labels(found) + "; give one as its address");
        // Exactly one gateway is left at this point, since none and several have both thrown.
        router.address = found.front().descriptionUrl;
    }
}

SExporterConfig CConfigReader::Parse(const std::string& text, const std::string& origin,
                                     const std::string& folder)
{
    // No search happens on this path, so a gateway router may come back with an empty address.
    // Password files are read all the same.
    CParser parser(origin, folder);
    return parser.Run(text);
}

std::string CConfigReader::ReadPasswordFile(const std::string& path)
{
    struct stat status
    {
    };
    const std::string text = ReadWholeFile(path, kMaxPasswordFile, status);
    if ((status.st_mode & kOthersBits) != 0) {
        // The mask leaves at most four octal digits, so the text and its terminator fit: mode 0644
        // prints as "0644".
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
        throw CConfigError("password file " + path + " has mode " + mode +
                           "; only its owner may read it (chmod 600)");
    }
    // Cuts at the first line end of either kind but trims nothing, so blanks around the password
    // belong to it. An empty file gives an empty password.
    const auto end = text.find_first_of("\r\n");
    return end == std::string::npos ? text : text.substr(0, end);
}
