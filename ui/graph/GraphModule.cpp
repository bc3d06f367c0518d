// The graph window's module: what the program finds in it once loaded (see GraphLoader.h).
#include "ui/graph/GraphView.h"
#include "ui/graph/GraphWindow.h"

extern "C" __attribute__((visibility("default"))) IGraphView*
corvalink_make_graph_view(const std::string& samplesFolder, QWidget* parent)
{
    return new CGraphWindow(samplesFolder, parent);
}

// The program looks the function up by name: its type is checked here, where both are seen.
[[maybe_unused]] constexpr GraphViewMaker kExported = &corvalink_make_graph_view;
