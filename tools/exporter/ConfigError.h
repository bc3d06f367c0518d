#pragma once

#include <stdexcept>
#include <string>

// A configuration file that cannot be used; the message names the file and, where there is
// one, the line ("exporter.ini:7: unknown model \"SAR999\"").
class CConfigError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
