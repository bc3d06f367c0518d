#pragma once

#include <stdexcept>

// Raised when a resource of the program (a string-table text, a model) is missing.
class CResourceException : public std::runtime_error
{
public:
    explicit CResourceException(const char* what) : std::runtime_error(what) {}
};
