#pragma once

#include <initializer_list>
#include <string>

// Fills a string-table pattern: each "%s" or "%d" takes the next of `values` in turn, "%%" is a
// percent sign; a marker without a value left stays as it stands. The values are texts already,
// so no figure is ever read as a format.
std::string FillPattern(const std::string& pattern, std::initializer_list<std::string> values);
