/*
 * Reads the web server's certificate, key and basic auth users from a YAML file. Load parses it
 * and passes each known top-level section to ReadTls or ReadUsers, which check the values and fill
 * one shared SWebConfig. An unknown key or a bad value ends the load with CConfigError, so a
 * caller never gets a half-filled result. Messages begin with the YAML file's path, handed down as
 * origin, even when a PEM file is the cause.
 */
#include "tools/exporter/WebConfig.h"

#include "tools/exporter/ConfigError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <yaml-cpp/yaml.h>

namespace {

// 1048576 bytes; keeps a wrongly named file from being read whole into memory.
constexpr std::size_t kMaxPemFile = 1 << 20;
// A private key that others may read is no longer private.
constexpr mode_t kOthersBits = 007;

std::string FolderOf(const std::string& path)
{
    // The slash is kept so that a file name can be appended: "/etc/web/web.yml" gives "/etc/web/".
    // A bare name gives an empty folder, so relative names then start from the working directory.
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A whole PEM file; `secret` files must not be readable by others.
std::string ReadPem(const std::string& path, bool secret, const std::string& origin)
{
    // O_NONBLOCK keeps the open from hanging on a FIFO without a writer, which the check below
    // then refuses.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw CConfigError(origin + ": " + path + ": cannot be read: " + std::strerror(errno));
    struct stat status
    {
    };
    std::string text;
    std::string failure;
    // The open descriptor is checked, not the path, so the file examined is the one that is read.
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        failure = "not a regular file";
    } else if (secret && (status.st_mode & kOthersBits) != 0) {
        // Mode 0640 passes; 0644 is refused, as its last digit shares a bit with 007.
        failure = "others may read it; chmod o-rwx";
    } else {
        char buffer[4096];
        ssize_t got = 0;
        // The size is compared before appending, so the text can pass the limit by up to one
        // buffer. That is how an overlong file shows: 1048576 bytes are accepted, one more is not.
        while ((got = read(fd, buffer, sizeof buffer)) > 0 && text.size() <= kMaxPemFile)
            text.append(buffer, static_cast<std::size_t>(got));
        if (got < 0)
            failure = std::strerror(errno);
        else if (text.size() > kMaxPemFile)
            failure = "too long for a PEM file";
    }
    // Failures are collected as text rather than thrown above, so that the descriptor is closed
    // first.
    close(fd);
    if (!failure.empty())
        throw CConfigError(origin + ": " + path + ": " + failure);
    return text;
}

void RequireMap(const YAML::Node& node, const std::string& what, const std::string& origin)
{
    // A section name with nothing after it is a null node, not a map, and is refused too.
    if (!node.IsMap())
        throw CConfigError(origin + ": " + what + " is a mapping of keys to values");
}

std::string Scalar(const YAML::Node& node, const std::string& key, const std::string& origin)
{
    // Refusing empty values here means that an empty string in ReadTls can only stand for a key
    // that was not given.
    if (!node.IsScalar() || node.Scalar().empty())
        throw CConfigError(origin + ": " + key + " wants a value");
    return node.Scalar();
}

void ReadTls(const YAML::Node& tls, const std::string& folder, const std::string& origin,
             SWebConfig& config)
{
    RequireMap(tls, "tls_server_config", origin);
    std::string cert, key;
    for (const auto& entry : tls) {
        const std::string name = entry.first.as<std::string>();
        if (name == "cert_file")
            cert = Scalar(entry.second, "cert_file", origin);
        else if (name == "key_file")
            key = Scalar(entry.second, "key_file", origin);
        else
            throw CConfigError(origin + ": tls_server_config: " + name +
                               " is not supported here (cert_file and key_file are)");
    }
    if (cert.empty() || key.empty())
        throw CConfigError(origin + ": tls_server_config needs both cert_file and key_file");
    const auto resolved = [&](const std::string& file) {
        // Looking at file[0] relies on the check for empty names above. With the folder
        // "/etc/web/", "server.crt" becomes "/etc/web/server.crt".
        return file[0] == '/' ? file : folder + file;
    };
    config.certificatePem = ReadPem(resolved(cert), false, origin);
    config.keyPem = ReadPem(resolved(key), true, origin);
}

void ReadUsers(const YAML::Node& users, const std::string& origin, SWebConfig& config)
{
    RequireMap(users, "basic_auth_users", origin);
    for (const auto& entry : users) {
        const std::string name = entry.first.as<std::string>();
        // Only the hash's kind is named: the hash itself stays out of messages.
        const std::string hash = Scalar(entry.second, "the hash of user " + name, origin);
        // Searching backwards from position 0 can match only at the start, so each call is a
        // prefix test.
        if (hash.rfind("$2a$", 0) != 0 && hash.rfind("$2b$", 0) != 0 && hash.rfind("$2y$", 0) != 0)
            throw CConfigError(origin + ": user " + name +
                               " wants a bcrypt hash ($2y$..., from htpasswd -nBC 10 " + name +
                               ")");
        // Basic auth sends name and password joined by the first ":", so a name holding one could
        // never match.
        if (name.empty() || name.find(':') != std::string::npos)
            throw CConfigError(origin + ": a user name is not empty and holds no \":\"");
        config.users[name] = hash;
    }
}

} // namespace

SWebConfig SWebConfig::Load(const std::string& path)
{
    YAML::Node root;
    try {
        root = YAML::LoadFile(path);
    } catch (const YAML::BadFile&) {
        throw CConfigError(path + ": cannot be read: " + std::strerror(errno));
    } catch (const YAML::Exception& error) {
        throw CConfigError(path + ":" + std::to_string(error.mark.line + 1) + ": " + error.msg);
    }
    SWebConfig config;
    // An empty file, or one with comments only, is valid and means plain HTTP without auth.
    if (root.IsNull())
        return config;
    RequireMap(root, "the web configuration", path);
    // Reading a key as a string throws when the key is itself a list or map; this turns that into
    // a CConfigError as well.
    try {
        for (const auto& entry : root) {
            const std::string name = entry.first.as<std::string>();
            if (name == "tls_server_config")
                ReadTls(entry.second, FolderOf(path), path, config);
            else if (name == "basic_auth_users")
                ReadUsers(entry.second, path, config);
            else
                throw CConfigError(path + ": " + name +
                                   " is not supported here (tls_server_config and "
                                   "basic_auth_users are)");
        }
    } catch (const YAML::Exception& error) {
        throw CConfigError(path + ":" + std::to_string(error.mark.line + 1) + ": " + error.msg);
    }
    return config;
}
