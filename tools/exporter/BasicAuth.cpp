#include "tools/exporter/BasicAuth.h"

#include <crypt.h>
#include <memory>

namespace {

bool SameInConstantTime(const std::string& a, const std::string& b)
{
    unsigned char difference = a.size() == b.size() ? 0 : 1;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

bool Matches(const std::string& password, const std::string& hash)
{
    auto data = std::make_unique<crypt_data>();
    const char* result = crypt_r(password.c_str(), hash.c_str(), data.get());
    // crypt_r fails with a result starting with "*", never equal to a real hash.
    return result != nullptr && SameInConstantTime(result, hash);
}

} // namespace

CBasicAuth::CBasicAuth(std::map<std::string, std::string> hashes) : hashes(std::move(hashes)) {}

bool CBasicAuth::Check(const std::string& user, const std::string& password)
{
    const auto found = hashes.find(user);
    {
        std::lock_guard<std::mutex> guard(lock);
        const auto known = passed.find(user);
        if (found != hashes.end() && known != passed.end() &&
            SameInConstantTime(known->second, password))
            return true;
    }
    // An unknown user is checked against a known one's hash, so that its answer takes as long.
    const bool matches =
        !hashes.empty() &&
        Matches(password, found != hashes.end() ? found->second : hashes.begin()->second);
    if (!matches || found == hashes.end())
        return false;
    std::lock_guard<std::mutex> guard(lock);
    passed[user] = password;
    return true;
}
