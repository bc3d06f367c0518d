#pragma once

#include "resources/StringTable.h"
#include "settings/Settings.h"

#include <ostream>

// How a failing test shows a value set: every stored setting by its key, from the field table.
inline std::ostream& operator<<(std::ostream& out, const SSettingsValues& values)
{
    const char* separator = "{";
    for (const CSettings::SField& field : CSettings::Fields()) {
        std::string key;
        CStringTable::Load(field.key, key);
        out << separator << key << " ";
        if (field.number)
            out << values.*field.number;
        else
            out << "'" << values.*field.text << "'";
        separator = ", ";
    }
    return out << "}";
}
