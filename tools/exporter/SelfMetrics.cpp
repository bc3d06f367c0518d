/*
 * Describes the exporter's own process in Prometheus's text format. Render writes the build line,
 * then calls ReadProcess and turns its figures into one block of HELP, TYPE and value each. The
 * figures are read afresh on every call from /proc, sysconf and getrlimit, with nothing kept in
 * between. A source that cannot be read is no error: its value stays negative, and Render leaves
 * it out.
 */
#include "tools/exporter/SelfMetrics.h"

#include "tools/exporter/MetricsExposition.h"

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

// The fields of /proc/self/stat after the command's closing parenthesis, counted from 0 at the
// state (field 3 of proc(5)).
constexpr std::size_t kFirstField = 3;
// Field 14 becomes index 11, as the state, field 3, is index 0.
constexpr std::size_t kUserTimeField = 14 - kFirstField;    // utime, in clock ticks
constexpr std::size_t kSystemTimeField = 15 - kFirstField;  // stime
constexpr std::size_t kStartTimeField = 22 - kFirstField;   // starttime, ticks after boot
constexpr std::size_t kVirtualSizeField = 23 - kFirstField; // vsize, bytes
// The highest index in use, 21. ReadProcess checks the field count against this one alone, so a
// later field would need that check moved.
constexpr std::size_t kResidentField = 24 - kFirstField;    // rss, pages

std::string ReadSmallFile(const char* path)
{
    // The "e" closes the descriptor on exec, so that no child process inherits it.
    std::FILE* file = std::fopen(path, "re");
    if (file == nullptr)
        return std::string();
    std::string text;
    char buffer[4096];
    std::size_t got = 0;
    // Files in /proc report no useful size beforehand, so the text grows until a read returns
    // nothing. A read error ends the loop as well and leaves the text read so far.
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    std::fclose(file);
    return text;
}

// The boot time in seconds since the epoch, from /proc/stat's btime line.
double BootTime()
{
    const std::string stat = ReadSmallFile("/proc/stat");
    // The newline ties the match to the start of a line, and the 7 skips it together with "btime
    // ". "\nbtime 1700000000" gives 1700000000.
    const auto at = stat.find("\nbtime ");
    return at == std::string::npos ? -1.0 : std::strtod(stat.c_str() + at + 7, nullptr);
}

double OpenDescriptors()
{
    DIR* folder = opendir("/proc/self/fd");
    if (folder == nullptr)
        return -1;
    double count = 0;
    while (const dirent* entry = readdir(folder)) {
        // Skips "." and "..", which are no descriptors. With 0, 1, 2 and 5 open, the folder's own
        // makes five entries and the result is 4.
        if (entry->d_name[0] != '.')
            ++count;
    }
    closedir(folder);
    return count - 1; // the folder's own descriptor, open while it is read
}

#if defined(__clang__)
// Clang defines __VERSION__ too, so it has to be recognised by its own macro first.
constexpr const char* kCompiler = "clang " __clang_version__;
#else
constexpr const char* kCompiler = "gcc " __VERSION__;
#endif

// One metric as Render writes it; a negative value means unknown.
struct SFamily
{
    const char* name;
    const char* type;
    const char* help;
    double value;
};

} // namespace

CSelfMetrics::SProcess CSelfMetrics::ReadProcess()
{
    SProcess process;
    const std::string stat = ReadSmallFile("/proc/self/stat");
    // The command may hold blanks and parentheses: the fields start after the last ")".
    const auto end = stat.rfind(')');
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    const double page = static_cast<double>(sysconf(_SC_PAGESIZE));
    // sysconf returns -1 on failure, so this also guards the divisions below.
    if (end != std::string::npos && ticks > 0 && page > 0) {
        std::istringstream words(stat.substr(end + 1));
        std::vector<double> fields;
        std::string word;
        while (words >> word)
            fields.push_back(std::strtod(word.c_str(), nullptr)); // the state letter reads as 0
        // At least 22 fields are needed; with fewer, the CPU, memory and start time values all
        // stay at -1.
        if (fields.size() > kResidentField) {
            // 250 user and 50 system ticks at 100 ticks a second make 3 seconds.
            process.cpuSeconds = (fields[kUserTimeField] + fields[kSystemTimeField]) / ticks;
            process.virtualBytes = fields[kVirtualSizeField];
            // The kernel counts this in pages: 2000 pages of 4096 bytes are 8192000 bytes.
            process.residentBytes = fields[kResidentField] * page;
            const double boot = BootTime();
            // The start is counted from boot: 5000 ticks at 100 a second put it 50 seconds after
            // the boot time.
            if (boot >= 0)
                process.startTimeSeconds = boot + fields[kStartTimeField] / ticks;
        }
    }
    process.openFds = OpenDescriptors();
    rlimit files{};
    // This is the soft limit, the one that applies to the process. Unlimited has no number to show
    // and is left out like an unknown value.
    if (getrlimit(RLIMIT_NOFILE, &files) == 0)
        process.maxFds = files.rlim_cur == RLIM_INFINITY ? -1 : static_cast<double>(files.rlim_cur);
    return process;
}

std::string CSelfMetrics::Render()
{
    // The information is in the labels; they are escaped because a quote or backslash in them
    // would break the line.
    std::string text = "# HELP corvalink_exporter_build_info The exporter's version and the "
                       "compiler that built it; always 1.\n"
                       "# TYPE corvalink_exporter_build_info gauge\n"
                       "corvalink_exporter_build_info{version=\"" +
                       CMetricsExposition::EscapeLabel(CORVALINK_VERSION) + "\",compiler=\"" +
                       CMetricsExposition::EscapeLabel(kCompiler) + "\"} 1\n";
    const SProcess process = ReadProcess();
    const SFamily families[] = {
        {"process_cpu_seconds_total", "counter", "Total user and system CPU time spent in seconds.",
         process.cpuSeconds},
        {"process_resident_memory_bytes", "gauge", "Resident memory size in bytes.",
         process.residentBytes},
        {"process_virtual_memory_bytes", "gauge", "Virtual memory size in bytes.",
         process.virtualBytes},
        {"process_open_fds", "gauge", "Number of open file descriptors.", process.openFds},
        {"process_max_fds", "gauge", "Maximum number of open file descriptors.", process.maxFds},
        {"process_start_time_seconds", "gauge",
         "Start time of the process since unix epoch in seconds.", process.startTimeSeconds},
    };
    for (const SFamily& family : families) {
        // Zero is a real reading and is written.
        if (family.value < 0)
            continue; // not readable here: left out, as every unknown value is
        text += std::string("# HELP ") + family.name + " " + family.help + "\n# TYPE " +
                family.name + " " + family.type + "\n" + family.name + " " +
                CMetricsExposition::FormatValue(family.value) + "\n";
    }
    return text;
}
