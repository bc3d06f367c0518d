#pragma once

#include "tests/support/TempDir.h"

#include <clocale>

// Selects a locale with a decimal comma for `category`, compiled into `folder` when the machine
// has none installed; false when none can be made. Tests put the C locale back themselves.
bool SelectDecimalCommaLocale(const CTempDir& folder, int category = LC_NUMERIC);
