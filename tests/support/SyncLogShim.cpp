// Preloaded into a program under test (LD_PRELOAD), logs every flush and rename it makes, one
// line each, to the file that $CORVALINK_SYNC_LOG names: "fsync PATH" (the path of the flushed
// descriptor) or "rename FROM TO". The calls themselves go on to the C library unchanged.
//
// The C library's own headers are left out: they declare these functions with exception
// specifications that the definitions here would have to repeat.
#include <dlfcn.h>
#include <fcntl.h>
#include <initializer_list>
#include <stdlib.h>
#include <string.h>

extern "C" {
ssize_t write(int fd, const void* buffer, size_t count);
int close(int fd);
ssize_t readlink(const char* path, char* buffer, size_t size);
}

namespace {

constexpr const char* kLogVariable = "CORVALINK_SYNC_LOG";
constexpr size_t kLineSize = 8192;

// Appends the words, blank-separated, as one line with one write.
void LogLine(const char* word, const char* first, const char* second = nullptr)
{
    const char* log = getenv(kLogVariable);
    if (log == nullptr || first == nullptr)
        return;
    char line[kLineSize];
    size_t used = 0;
    for (const char* part : {word, " ", first, second ? " " : "", second ? second : "", "\n"}) {
        const size_t length = strlen(part);
        if (used + length >= sizeof line)
            return; // too long to log whole: better nothing than a cut line
        memcpy(line + used, part, length);
        used += length;
    }
    const int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const ssize_t written = write(fd, line, used);
    (void)written; // a log that cannot be written shows as a missing line in the test
    close(fd);
}

void LogDescriptor(const char* word, int fd)
{
    char link[64];
    char path[kLineSize / 2];
    memcpy(link, "/proc/self/fd/", 14);
    int digits = 0;
    char reversed[16];
    for (unsigned value = static_cast<unsigned>(fd); digits == 0 || value != 0; value /= 10)
        reversed[digits++] = static_cast<char>('0' + value % 10);
    for (int i = 0; i < digits; ++i)
        link[14 + i] = reversed[digits - 1 - i];
    link[14 + digits] = '\0';
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (length < 0)
        return;
    path[length] = '\0';
    LogLine(word, path);
}

template <typename Function> Function Next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int fsync(int fd)
{
    static const auto next = Next<int (*)(int)>("fsync");
    LogDescriptor("fsync", fd);
    return next(fd);
}

int fdatasync(int fd)
{
    static const auto next = Next<int (*)(int)>("fdatasync");
    LogDescriptor("fsync", fd);
    return next(fd);
}

int rename(const char* from, const char* to)
{
    static const auto next = Next<int (*)(const char*, const char*)>("rename");
    LogLine("rename", from, to);
    return next(from, to);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to)
{
    static const auto next = Next<int (*)(int, const char*, int, const char*)>("renameat");
    LogLine("rename", from, to);
    return next(fromFolder, from, toFolder, to);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags)
{
    static const auto next =
        Next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    LogLine("rename", from, to);
    return next(fromFolder, from, toFolder, to, flags);
}
}
