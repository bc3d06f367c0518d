#pragma once

#include "ui/graph/GraphView.h"

#include <string>

// Loads the graph window's module, which the program carries inside itself (so it stays one
// self-contained file), at the first call: the module's bytes go to an anonymous memory file
// (memfd) that the dynamic loader opens through /proc/self/fd; where the system refuses to run
// code from one, a private file in the user's runtime folder (mode 0700, removed at once after
// loading) takes its place. Qt Charts and its OpenGL parts come with the module and no sooner.
class CGraphLoader
{
public:
    // The module's window maker; nullptr when it could not be loaded, with `error` saying why.
    // Later calls give the same answer without loading again.
    static GraphViewMaker EmbeddedMaker(std::string& error);

private:
    static GraphViewMaker Load(std::string& error);
};
