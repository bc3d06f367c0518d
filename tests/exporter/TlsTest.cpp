// TLS and basic auth from a web configuration file, scraped by Debian's Prometheus over HTTPS:
// the right user gets the figures; a wrong password, a plain-HTTP scrape and an expired
// certificate get nothing. SIGHUP reads the file again.
#include "tests/exporter/HttpClient.h"
#include "tests/exporter/ProgramProcess.h"
#include "tests/exporter/PrometheusServer.h"
#include "tests/support/SimulatorProcess.h"
#include "tests/support/TempDir.h"

#include <array>
#include <chrono>
#include <crypt.h>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

const std::string kPassword = "s3cret;#:";

// A bcrypt hash of `password` at the lowest cost, which keeps the test quick.
std::string BcryptHash(const std::string& password)
{
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    crypt_data data{};
    if (crypt_gensalt_rn("$2b$", 4, nullptr, 0, salt, sizeof salt) == nullptr)
        return std::string();
    const char* hash = crypt_r(password.c_str(), salt, &data);
    return hash != nullptr && hash[0] == '$' ? hash : std::string();
}

// Every target's health by job, from Prometheus's targets page.
std::map<std::string, std::string> Health(const std::string& targets)
{
    std::map<std::string, std::string> health;
    const std::regex target("\"job\":\"([a-z]+)\"[^{}]*\\}[^{}]*\"health\":\"([a-z]+)\"");
    for (auto it = std::sregex_iterator(targets.begin(), targets.end(), target);
         it != std::sregex_iterator(); ++it)
        health[(*it)[1]] = (*it)[2];
    return health;
}

std::string ScrapeJob(const std::string& job, const std::string& scheme, unsigned short port,
                      const std::string& password)
{
    std::string text = "  - job_name: " + job + "\n    scheme: " + scheme + "\n";
    if (scheme == "https")
        text += "    tls_config:\n      ca_file: ca.crt\n";
    if (!password.empty())
        text += "    basic_auth:\n      username: prometheus\n      password: '" + password + "'\n";
    return text + "    static_configs:\n      - targets: ['127.0.0.1:" + std::to_string(port) +
           "']\n";
}

TEST(TlsTest, PrometheusScrapesOverHttpsWithBasicAuthAndNothingElseGetsIn)
{
    ASSERT_EQ(access(CPrometheusServer::kProgram, X_OK), 0)
        << CPrometheusServer::kProgram << " is missing: run scripts/setup";
    CTempDir folder;
    const std::string maker = std::string(CORVALINK_SOURCE_DIR) +
                              "/tests/exporter/make-test-certificates " + folder.Path();
    if (std::system(("python3 -c 'import cryptography' 2>/dev/null")) != 0)
        GTEST_SKIP() << "python3-cryptography is not installed: run scripts/setup";
    ASSERT_EQ(std::system(maker.c_str()), 0);
    const std::string hash = BcryptHash(kPassword);
    ASSERT_FALSE(hash.empty());

    CSimulatorProcess home({"--model", "SAR703", "--password", "secret"});
    ASSERT_TRUE(home.Running());
    CTempDir::WriteFile(folder.File("exporter.ini"),
                        "[router home]\nmodel = SAR703\naddress = 127.0.0.1:" +
                            std::to_string(home.Port()) + "\npassword = secret\n");
    for (const char* stem : {"server", "expired"})
        CTempDir::WriteFile(folder.File(std::string(stem) + ".yml"),
                            std::string("tls_server_config:\n  cert_file: ") + stem +
                                ".crt\n  key_file: " + stem +
                                ".key\nbasic_auth_users:\n  prometheus: '" + hash + "'\n");
    CExporterProcess exporter(folder.File("exporter.ini"),
                              {"--web.config.file", folder.File("server.yml")});
    CExporterProcess expired(folder.File("exporter.ini"),
                             {"--web.config.file", folder.File("expired.yml")});
    ASSERT_NE(exporter.Port(), 0);
    ASSERT_NE(expired.Port(), 0);
    EXPECT_NE(exporter.Log().find("listening on https://127.0.0.1:"), std::string::npos);

    CPrometheusServer prometheus(
        "  scrape_interval: 1s\n",
        ScrapeJob("good", "https", exporter.Port(), kPassword) +
            ScrapeJob("wrong", "https", exporter.Port(), "not the password") +
            ScrapeJob("plain", "http", exporter.Port(), kPassword) +
            ScrapeJob("expired", "https", expired.Port(), kPassword),
        {{"ca.crt", CTempDir::ReadFile(folder.File("ca.crt"))}});
    ASSERT_TRUE(prometheus.Started());

    std::map<std::string, std::string> health;
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < end) {
        health = Health(prometheus.Targets());
        if (health.size() == 4 && health["good"] == "up" && health["wrong"] == "down" &&
            health["plain"] == "down" && health["expired"] == "down")
            break;
        std::this_thread::sleep_for(250ms);
    }
    const std::string targets = prometheus.Targets();
    EXPECT_EQ(health["good"], "up") << targets;
    EXPECT_EQ(health["wrong"], "down") << targets;
    EXPECT_EQ(health["plain"], "down") << targets;
    EXPECT_EQ(health["expired"], "down") << targets;
    EXPECT_NE(targets.find("401 Unauthorized"), std::string::npos) << targets;
    EXPECT_NE(targets.find("certificate has expired"), std::string::npos) << targets;
    // The figures came through the good job only.
    std::string answer;
    while (std::chrono::steady_clock::now() < end) {
        answer = prometheus.Query("corvalink_up{router=\"home\"}");
        if (!CPrometheusServer::Values(answer).empty())
            break;
        std::this_thread::sleep_for(250ms);
    }
    EXPECT_EQ(CPrometheusServer::Values(answer), std::vector<double>{1.0}) << answer;
    EXPECT_NE(answer.find("\"job\":\"good\""), std::string::npos) << answer;
    // The hash and the password stay out of every log.
    for (const std::string& log : {exporter.Log(), expired.Log()}) {
        EXPECT_EQ(log.find(kPassword), std::string::npos) << log;
        EXPECT_EQ(log.find(hash), std::string::npos) << log;
    }
}

// The web configuration's mistakes are named before anything starts.
TEST(TlsTest, AWebConfigurationWithAMistakeIsRefused)
{
    CTempDir folder;
    CTempDir::WriteFile(folder.File("exporter.ini"),
                        "[router home]\nmodel = SAR703\naddress = 10.0.0.1\npassword = x\n");
    CTempDir::WriteFile(folder.File("open.key"), "-----BEGIN EC PRIVATE KEY-----\n");
    chmod(folder.File("open.key").c_str(), 0644);
    CTempDir::WriteFile(folder.File("c.crt"), "-----BEGIN CERTIFICATE-----\n");
    const struct
    {
        std::string text;
        std::string message;
    } cases[] = {
        {"basic_auth_users:\n  prometheus: plain-text\n",
         "user prometheus wants a bcrypt hash ($2y$..., from htpasswd -nBC 10 prometheus)"},
        {"tls_server_config:\n  cert_file: c.crt\n",
         "tls_server_config needs both cert_file and key_file"},
        {"tls_server_config:\n  cert_file: c.crt\n  key_file: open.key\n",
         folder.File("open.key") + ": others may read it; chmod o-rwx"},
        {"tls_server_config:\n  cert_file: c.crt\n  key_file: none.key\n",
         folder.File("none.key") + ": cannot be read: No such file or directory"},
        {"tls_server_config:\n  cert_file: c.crt\n  client_auth_type: RequireAndVerifyClientCert\n",
         "tls_server_config: client_auth_type is not supported here"},
        {"http_server_config:\n  http2: false\n", "http_server_config is not supported here"},
        {"basic_auth_users: [a, b\n", folder.File("web.yml") + ":"},
    };
    for (const auto& c : cases) {
        CTempDir::WriteFile(folder.File("web.yml"), c.text);
        CProgramProcess check(CORVALINK_EXPORTER_PATH,
                              {"--config", folder.File("exporter.ini"), "--web.config.file",
                               folder.File("web.yml"), "--check"});
        const int status = check.WaitForExit();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << c.text;
        EXPECT_NE(check.Log().find(c.message), std::string::npos) << c.text << "\n" << check.Log();
        EXPECT_EQ(check.Log().find("plain-text"), std::string::npos) << check.Log();
    }

    // With TLS and basic auth both, an address beyond loopback needs no allow_remote.
    CTempDir::WriteFile(folder.File("secret.key"), "-----BEGIN EC PRIVATE KEY-----\n");
    chmod(folder.File("secret.key").c_str(), 0600);
    const std::string tls = "tls_server_config:\n  cert_file: c.crt\n  key_file: secret.key\n";
    const std::string users = "basic_auth_users:\n  prometheus: '" + BcryptHash("x") + "'\n";
    const struct
    {
        std::string web;
        int exitCode;
        std::string output;
    } reach[] = {
        {tls + users, 0, ": 1 router, listening on [::]:9860 with TLS and basic auth\n"},
        {tls, 2, "reaches beyond this machine"},
        {users, 2, "reaches beyond this machine"},
    };
    for (const auto& r : reach) {
        CTempDir::WriteFile(folder.File("web.yml"), r.web);
        CProgramProcess check(CORVALINK_EXPORTER_PATH,
                              {"--config", folder.File("exporter.ini"), "--web.config.file",
                               folder.File("web.yml"), "--web.listen-address", ":9860", "--check"});
        const int status = check.WaitForExit();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == r.exitCode) << r.web;
        EXPECT_NE(check.Log().find(r.output), std::string::npos) << r.web << check.Log();
    }
}

// GET /metrics as a client with Python's own TLS stack and `ca.crt` of `folder`: the status, or
// the error that ended the request.
std::string Fetch(const std::string& folder, const std::string& scheme, unsigned short port,
                  const std::string& password)
{
    static const std::string kFetch =
        "import base64, ssl, sys, urllib.error, urllib.request\n"
        "url, ca, password = sys.argv[1:]\n"
        "request = urllib.request.Request(url, headers={'Authorization': 'Basic ' + "
        "base64.b64encode(('prometheus:' + password).encode()).decode()})\n"
        "try:\n"
        "    with urllib.request.urlopen(request, timeout=5, "
        "context=ssl.create_default_context(cafile=ca)) as answer:\n"
        "        print(answer.status)\n"
        "except urllib.error.HTTPError as error:\n"
        "    print(error.code)\n"
        "except Exception as error:\n"
        "    print('failed:', error)\n";
    CProgramProcess fetch("/usr/bin/python3",
                          {"-c", kFetch,
                           scheme + "://127.0.0.1:" + std::to_string(port) + "/metrics",
                           folder + "/ca.crt", password});
    fetch.WaitForExit();
    return fetch.Log();
}

// SIGHUP reads the web configuration again with the routers': new users at once, a new
// certificate on the same port, and a file with a mistake (or one the TLS library refuses)
// refused with its reason while the running one stays.
TEST(TlsTest, SighupReloadsTheUsersAndTheCertificate)
{
    CTempDir folder;
    if (std::system(("python3 -c 'import cryptography' 2>/dev/null")) != 0)
        GTEST_SKIP() << "python3-cryptography is not installed: run scripts/setup";
    ASSERT_EQ(std::system((std::string(CORVALINK_SOURCE_DIR) +
                           "/tests/exporter/make-test-certificates " + folder.Path())
                              .c_str()),
              0);
    const std::string first = "first;#", second = "second:";
    // Each hash made once: a new salt would be a change of the file.
    const std::map<std::string, std::string> hashes = {{first, BcryptHash(first)},
                                                       {second, BcryptHash(second)}};
    const auto users = [&hashes](const std::string& password) {
        return "basic_auth_users:\n  prometheus: '" + hashes.at(password) + "'\n";
    };
    const auto tls = [](const std::string& cert, const std::string& key) {
        return "tls_server_config:\n  cert_file: " + cert + "\n  key_file: " + key + "\n";
    };
    // No router answers there: the page is served all the same.
    CTempDir::WriteFile(folder.File("exporter.ini"),
                        "[router home]\nmodel = SAR703\naddress = 127.0.0.1:1\npassword = x\n");
    const std::string web = folder.File("web.yml");
    CTempDir::WriteFile(web, users(first));
    CExporterProcess exporter(folder.File("exporter.ini"), {"--web.config.file", web});
    ASSERT_NE(exporter.Port(), 0);
    const std::string kept = "configuration not reloaded, the running one is kept: " + web + ": ";
    const std::string reloaded = "configuration reloaded: 1 unchanged; web configuration ";
    const struct
    {
        std::string web;
        std::string logged;
        std::vector<std::array<std::string, 3>> fetches; // scheme, password, answer
    } steps[] = {
        {users(second),
         reloaded + "reloaded: no TLS, 1 user\n",
         {{"http", second, "200\n"}, {"http", first, "401\n"}}},
        {tls("server.crt", "missing.key") + users(first),
         kept + folder.File("missing.key") + ": cannot be read",
         {{"http", second, "200\n"}}},
        {tls("server.crt", "server.key") + users(second),
         reloaded + "reloaded: TLS, 1 user\n",
         {{"https", second, "200\n"}, {"https", first, "401\n"}, {"http", second, "failed:"}}},
        {tls("server.crt", "expired.key") + users(second),
         kept + "the TLS library refuses the certificate or its key\n",
         {{"https", second, "200\n"}}},
        {tls("expired.crt", "expired.key") + users(second),
         reloaded + "reloaded: TLS, 1 user\n",
         {{"https", second, "certificate has expired"}}},
        {tls("expired.crt", "expired.key") + users(second), reloaded + "unchanged\n", {}},
    };
    for (const auto& step : steps) {
        CTempDir::WriteFile(web, step.web);
        const std::string before = exporter.Log();
        ASSERT_EQ(kill(exporter.Pid(), SIGHUP), 0);
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (exporter.Log().size() == before.size() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(20ms);
        std::this_thread::sleep_for(20ms); // the line's end
        const std::string line = exporter.Log().substr(before.size());
        EXPECT_NE(line.find(step.logged), std::string::npos) << step.web << "\n" << line;
        for (const auto& [scheme, password, answer] : step.fetches) {
            const std::string got = Fetch(folder.Path(), scheme, exporter.Port(), password);
            EXPECT_NE(got.find(answer), std::string::npos)
                << step.web << scheme << " " << password << ": " << got;
        }
    }
    const std::string log = exporter.Log();
    for (const std::string& secret : {first, second})
        EXPECT_EQ(log.find(secret), std::string::npos) << log;
    const int status = exporter.Stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

} // namespace
