// Pictures of the graph window over the month's fixture (tests/graph/GraphFixture.h): the
// 24-hour and 7-day views of the speed page and the usage page, on a light and a dark palette,
// saved as PNG files into the folder given. scripts/graph-screenshot runs it on a virtual X
// server; with --check (the test graph_screenshots) it also looks at each speed view for a
// column drawn as a wall from the floor to the top, and fails when it finds one.
#include "tests/graph/GraphFixture.h"
#include "tests/graph/GraphWalls.h"
#include "ui/graph/GraphWindow.h"
#include "ui/graph/SpeedChart.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const bool check = argc == 3 && std::string(argv[1]) == "--check";
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: graph_shot [--check] OUTPUT-FOLDER\n");
        return 2;
    }
    const std::string out = argv[argc - 1];
    char pattern[] = "/tmp/corvalink-graph-shot-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return 1;
    const std::string folder = std::string(pattern) + "/";
    const std::time_t now = std::time(nullptr);
    if (!graph_fixture::Write(folder, now)) {
        std::fprintf(stderr, "graph_shot: cannot write the fixture in %s\n", folder.c_str());
        return 1;
    }
    int status = 0;
    for (const bool dark : {false, true}) {
        QPalette palette = QApplication::palette();
        if (dark) {
            palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
            palette.setColor(QPalette::Window, QColor(0x2d, 0x2d, 0x30));
            palette.setColor(QPalette::Text, Qt::white);
            palette.setColor(QPalette::WindowText, Qt::white);
            palette.setColor(QPalette::ButtonText, Qt::white);
            palette.setColor(QPalette::Button, QColor(0x3c, 0x3c, 0x3c));
        }
        const struct
        {
            int span;
            const char* name;
        } views[] = {{CGraphWindow::Span24Hours, "24h"}, {CGraphWindow::Span7Days, "7d"}};
        for (const auto& view : views) {
            CGraphWindow window(folder);
            window.setPalette(palette);
            window.SetPollInterval(static_cast<int>(graph_fixture::kPoll));
            window.SetMonthlyAllowance(300);
            window.SetSpan(view.span);
            window.resize(1000, 560);
            window.show();
            if (!QTest::qWaitFor([&window] { return !window.Loading(); }, 20000)) {
                std::fprintf(stderr, "graph_shot: the files were not read in 20 s\n");
                status = 1;
            }
            QTest::qWait(200);
            const std::string base = out + "/graph-" + view.name + (dark ? "-dark" : "-light");
            if (!window.grab().save(QString::fromStdString(base + ".png")))
                status = 1;
            std::printf("%s.png\n", base.c_str());
            CSpeedChart& chart = *window.SpeedChart();
            const int walls = check ? graph_walls::Walls(chart, chart.grab().toImage(),
                                                         chart.palette().color(QPalette::Base))
                                    : 0;
            if (walls > 0) {
                std::fprintf(stderr, "graph_shot: %d columns of %s are walls\n", walls,
                             base.c_str());
                status = 1;
            }
            if (view.span == CGraphWindow::Span7Days) {
                // The crosshair and its read-out over an evening's bursts.
                const QPoint at(chart.XOf(std::time(nullptr) - 3 * 86400 + 3600),
                                chart.PlotArea().center().y());
                QMouseEvent move(QEvent::MouseMove, QPointF(at), chart.mapToGlobal(QPointF(at)),
                                 Qt::NoButton, Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(&chart, &move);
                const std::string hover = base + "-hover";
                if (!window.grab().save(QString::fromStdString(hover + ".png")))
                    status = 1;
                std::printf("%s.png\n", hover.c_str());
                window.Pages()->setCurrentIndex(1);
                QTest::qWait(200);
                const std::string usage = out + "/graph-usage" + (dark ? "-dark" : "-light");
                if (!window.grab().save(QString::fromStdString(usage + ".png")))
                    status = 1;
                std::printf("%s.png\n", usage.c_str());
            }
        }
    }
    std::filesystem::remove_all(folder);
    return status;
}
