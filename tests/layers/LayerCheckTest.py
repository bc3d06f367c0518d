"""The include-layering check on a copy of the tree with one include planted at a time."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE_DIR = os.environ.get("CORVALINK_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
CHECK = os.path.join(SOURCE_DIR, "scripts", "check-layers")
SOURCE_FOLDERS = ["core", "drivers", "upnp", "platform", "settings", "resources", "samples", "watch",
                  "ui", "tools", "tests", "fuzz", "bench"]

# (file to add a line to, the line, what the check must report; None = the tree stays clean)
CASES = [
    ("drivers/DialectDriver.cpp", '#include "core/RouterThread.h"',
     'drivers/DialectDriver.cpp:{line}: the drivers layer may not include "core/RouterThread.h" '
     "(the session layer); it may include: drivers, channel, platform"),
    ("drivers/ConsoleDriver.h", '#include "core/RouterModels.h"',
     'drivers/ConsoleDriver.h:{line}: the drivers layer may not include "core/RouterModels.h"'),
    ("drivers/LocalCalendar.cpp", '#include "settings/Settings.h"',
     'the drivers layer may not include "settings/Settings.h" (the settings layer)'),
    ("core/RouterInfo.cpp", '#include "drivers/ConsoleDriver.h"',
     'core/RouterInfo.cpp:{line}: the channel layer may not include "drivers/ConsoleDriver.h"'),
    ("core/RouterDriver.h", '#include "core/HistoryLog.h"',
     'the channel layer may not include "core/HistoryLog.h" (the session layer)'),
    ("settings/Settings.cpp", '#include "core/RouterInfo.h"',
     'the settings layer may not include "core/RouterInfo.h" (the channel layer)'),
    ("platform/TcpSocket.cpp", '#include "resources/StringTable.h"',
     'the platform layer may not include "resources/StringTable.h" (the strings layer)'),
    ("resources/StringTable.cpp", '#include "resources/Menus.h"',
     'the strings layer may not include "resources/Menus.h" (the uiresources layer)'),
    ("core/HistoryLog.cpp", '#include "ui/MainDialog.h"',
     'the session layer may not include "ui/MainDialog.h" (the ui layer)'),
    ("core/RouterThread.cpp", "#include <QObject>",
     "core/RouterThread.cpp:{line}: the session layer may not include Qt (#include <QObject>)"),
    ("settings/ProfileFile.h", "#include <QtCore/QString>",
     "the settings layer may not include Qt"),
    ("tools/routersim/main.cpp", '#include "core/RouterInfo.h"',
     'the routersim layer may not include "core/RouterInfo.h"'),
    ("core/RouterModels.cpp", '#include "core/Nowhere.h"', None),  # session: core/ beyond the channel
    ("newfolder/Thing.cpp", "int thing;",
     "newfolder/Thing.cpp: belongs to no layer; add its folder to the table in scripts/check-layers"),
    ("core/RouterInfo.cpp", '#include "newfolder/Thing.h"',
     'core/RouterInfo.cpp:{line}: includes "newfolder/Thing.h", which belongs to no layer'),
    ("upnp/IgdDriver.cpp", '#include "core/RouterThread.h"',
     'the upnp layer may not include "core/RouterThread.h" (the session layer)'),
    ("upnp/GatewayDiscovery.cpp", "#include <QObject>", "the upnp layer may not include Qt"),
    # What the layers may use stays allowed.
    ("core/RouterModels.cpp", '#include "upnp/IgdDriver.h"', None),
    ("drivers/DialectDriver.cpp", '#include "platform/TcpSocket.h"', None),
    ("core/RouterThread.cpp", '#include "drivers/PortAtmDriver.h"', None),
    ("ui/MainDialog.cpp", '#include "resources/Menus.h"', None),
    ("tests/core/ParsingTest.cpp", '#include "ui/MainDialog.h"', None),
    # The samples see the readings and the platform only: no session, no watch, no Qt.
    ("samples/SamplesLog.cpp", '#include "core/RouterThread.h"',
     'samples/SamplesLog.cpp:{line}: the samples layer may not include "core/RouterThread.h" '
     "(the session layer); it may include: samples, channel, platform"),
    ("samples/UsageTotals.h", '#include "watch/StateLine.h"',
     'the samples layer may not include "watch/StateLine.h" (the watch layer)'),
    ("samples/SpeedTrack.cpp", "#include <QPointF>", "the samples layer may not include Qt"),
    ("samples/SamplesReader.cpp", '#include "platform/LockedFile.h"', None),
    # The watch sits on the session, below every window.
    ("watch/StateLine.cpp", '#include "ui/notify/SessionWatch.h"',
     'watch/StateLine.cpp:{line}: the watch layer may not include "ui/notify/SessionWatch.h" '
     "(the ui layer)"),
    ("watch/ReconnectScheduler.h", '#include "samples/Sample.h"',
     'the watch layer may not include "samples/Sample.h" (the samples layer)'),
    ("watch/ConnectionNotices.cpp", "#include <QString>", "the watch layer may not include Qt"),
    ("watch/ReconnectScheduler.cpp", '#include "core/RouterThread.h"', None),
    # Neither the session nor the channel knows the extras.
    ("core/RouterThread.cpp", '#include "watch/ReconnectScheduler.h"',
     'the session layer may not include "watch/ReconnectScheduler.h" (the watch layer)'),
    ("core/RouterInfo.cpp", '#include "samples/Sample.h"',
     'the channel layer may not include "samples/Sample.h" (the samples layer)'),
    # The graph reads samples files: nothing of a session or of the rest of the window.
    ("ui/graph/GraphWindow.cpp", '#include "core/RouterThread.h"',
     'ui/graph/GraphWindow.cpp:{line}: the graph layer may not include "core/RouterThread.h" '
     "(the session layer); it may include: graph, samples, channel, settings, strings, platform"),
    ("ui/graph/GraphLink.cpp", '#include "ui/windows/MainDialog.h"',
     'the graph layer may not include "ui/windows/MainDialog.h" (the ui layer)'),
    ("ui/graph/SpeedChart.h", '#include "watch/Notice.h"',
     'the graph layer may not include "watch/Notice.h" (the watch layer)'),
    ("ui/windows/MainDialog.cpp", '#include "ui/graph/GraphWindow.h"', None),
    ("tools/exporter/RouterMonitor.cpp", '#include "samples/SamplesRecorder.h"', None),
]

# A file's layer comes from the library list in its folder's CMakeLists.txt, as the build has it:
# (file planted, line, CMake list it is added to, what the check must report).
LISTED_CASES = [
    ("core/NewPart.cpp", '#include "core/RouterThread.h"', ("core", "corvalink_channel"),
     'core/NewPart.cpp:{line}: the channel layer may not include "core/RouterThread.h"'),
    ("core/NewPart.cpp", '#include "core/RouterThread.h"', ("core", "corvalink_session"), None),
    ("resources/NewTable.cpp", '#include "resources/Menus.h"', ("resources", "corvalink_strings"),
     'the strings layer may not include "resources/Menus.h" (the uiresources layer)'),
]


def copy_sources(target):
    def not_source(folder, names):
        return [n for n in names
                if not os.path.isdir(os.path.join(folder, n))
                and not n.endswith((".h", ".cpp")) and n != "CMakeLists.txt"]
    for name in SOURCE_FOLDERS:
        shutil.copytree(os.path.join(SOURCE_DIR, name), os.path.join(target, name), ignore=not_source)


def append_line(path, line):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "a", encoding="utf-8") as source:
        source.write("\n" + line + "\n")
    with open(path, encoding="utf-8") as source:
        return sum(1 for _ in source)


def list_in_library(root, folder, library, source):
    cmake = os.path.join(root, folder, "CMakeLists.txt")
    with open(cmake, encoding="utf-8") as text:
        lines = text.read()
    start = f"add_library({library} STATIC"
    assert start in lines, (cmake, library)
    with open(cmake, "w", encoding="utf-8") as text:
        text.write(lines.replace(start, f"{start} {source}", 1))


def run_check(root):
    return subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)


class LayerCheckTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pristine = tempfile.TemporaryDirectory()
        copy_sources(cls.pristine.name)

    @classmethod
    def tearDownClass(cls):
        cls.pristine.cleanup()

    def test_the_tree_keeps_the_layering(self):
        result = run_check(SOURCE_DIR)
        self.assertEqual((result.returncode, result.stderr), (0, ""))

    def assert_reports(self, result, expected, number):
        if expected is None:
            self.assertEqual((result.returncode, result.stderr), (0, ""))
        else:
            self.assertEqual(result.returncode, 1)
            self.assertTrue(result.stderr.startswith("layering: "), result.stderr)
            self.assertIn(expected.format(line=number), result.stderr)
            self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)

    def test_each_planted_include(self):
        for path, line, expected in CASES:
            with self.subTest(path=path, line=line), tempfile.TemporaryDirectory() as root:
                shutil.copytree(self.pristine.name, root, dirs_exist_ok=True)
                number = append_line(os.path.join(root, path), line)
                self.assert_reports(run_check(root), expected, number)

    def test_the_layer_of_a_file_is_its_cmake_list(self):
        for path, line, (folder, library), expected in LISTED_CASES:
            with self.subTest(path=path, library=library), tempfile.TemporaryDirectory() as root:
                shutil.copytree(self.pristine.name, root, dirs_exist_ok=True)
                number = append_line(os.path.join(root, path), line)
                list_in_library(root, folder, library, os.path.basename(path))
                self.assert_reports(run_check(root), expected, number)

    def test_build_trees_are_not_sources(self):
        with tempfile.TemporaryDirectory() as root:
            shutil.copytree(self.pristine.name, root, dirs_exist_ok=True)
            append_line(os.path.join(root, "build", "asan", "CMakeCache.txt"), "")
            append_line(os.path.join(root, "build", "asan", "moc_Thing.cpp"), "#include <QObject>")
            self.assertEqual(run_check(root).returncode, 0)


if __name__ == "__main__":
    unittest.main()
