#pragma once

#include <map>
#include <mutex>
#include <string>

// Checks HTTP basic auth against bcrypt hashes with the system's crypt (libxcrypt). bcrypt is
// slow by design (tens of milliseconds at cost 10), so a pair that passed once is remembered
// and compared in constant time; a wrong password always pays the full price.
class CBasicAuth
{
public:
    explicit CBasicAuth(std::map<std::string, std::string> hashes);

    bool Check(const std::string& user, const std::string& password);

private:
    const std::map<std::string, std::string> hashes;
    std::mutex lock;
    std::map<std::string, std::string> passed; // user -> the password that passed
};
