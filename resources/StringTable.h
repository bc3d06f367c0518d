#pragma once

#include <string>

// The program's string table: every text the user sees, every unit word, history label and
// settings key, addressed by number (see StringIds.h).
class CStringTable
{
public:
    // Copies text number `id` into `text`. False (and `text` emptied) when the table has no
    // such text, so every "cannot be loaded" path of the callers stays reachable.
    static bool Load(unsigned id, std::string& text);

    // The text, or a CResourceException when it is missing.
    static std::string Get(unsigned id);

    // Lets a test make one text missing for the lifetime of the object.
    class CScopedMissing
    {
    public:
        explicit CScopedMissing(unsigned id);
        ~CScopedMissing();
        CScopedMissing(const CScopedMissing&) = delete;
        CScopedMissing& operator=(const CScopedMissing&) = delete;

    private:
        unsigned id;
    };
};
