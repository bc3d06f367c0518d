// TLS and basic auth from a web configuration file, scraped by Debian's Prometheus over HTTPS:
// the right user gets the figures; a wrong password, a plain-HTTP scrape and an expired
// certificate get nothing.
#include "tests/exporter/HttpClient.h"
#include "tests/exporter/ProgramProcess.h"
#include "tests/exporter/PrometheusServer.h"
#include "tests/support/SimulatorProcess.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <crypt.h>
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

} // namespace
