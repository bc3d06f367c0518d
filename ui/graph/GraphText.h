#pragma once

#include <QString>
#include <string>

// The graph window's texts: string-table texts and the core's formatted figures, converted at
// the window's boundary as everywhere in the user interface.
namespace graph_text {

// The string-table text `id`; empty when it cannot be loaded.
QString Load(unsigned id);
QString FromCore(const std::string& text);

} // namespace graph_text
