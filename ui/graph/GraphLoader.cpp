#include "ui/graph/GraphLoader.h"

#include "platform/LocalSocket.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

// The module's bytes, placed in the program by GraphModuleBlob.S.
extern "C" const unsigned char corvalink_graph_module_start[];
extern "C" const unsigned char corvalink_graph_module_end[];

namespace {

std::string_view ModuleBytes()
{
    return {reinterpret_cast<const char*>(corvalink_graph_module_start),
            static_cast<std::size_t>(corvalink_graph_module_end - corvalink_graph_module_start)};
}

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Loads the module from `path`, which names a file holding its bytes.
void* OpenModule(const std::string& path, std::string& error)
{
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* said = ::dlerror();
        error = said ? said : "the module could not be loaded";
    }
    return module;
}

void* LoadFromMemory(std::string& error)
{
    const int fd = ::memfd_create("corvalink-graph", MFD_CLOEXEC);
    if (fd < 0) {
        error = std::string("memfd_create: ") + std::strerror(errno);
        return nullptr;
    }
    void* module = nullptr;
    if (WriteAll(fd, ModuleBytes()))
        module = OpenModule("/proc/self/fd/" + std::to_string(fd), error);
    else
        error = std::string("writing the module: ") + std::strerror(errno);
    ::close(fd); // the loader's mapping keeps the file
    return module;
}

// Where memory files may not hold code: a file that only this user can reach, gone from its
// folder as soon as it is loaded.
void* LoadFromRuntimeFolder(std::string& error)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string why;
    if (runtime == nullptr || !local_socket::IsPrivateFolder(runtime, why)) {
        error += "; no private runtime folder for it" + (why.empty() ? "" : " (" + why + ")");
        return nullptr;
    }
    std::string path = std::string(runtime) + "/corvalink-graph-XXXXXX";
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) {
        error += "; " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    std::string secondError;
    void* module = WriteAll(fd, ModuleBytes()) ? OpenModule(path, secondError) : nullptr;
    ::close(fd);
    ::unlink(path.c_str());
    if (module == nullptr)
        error += "; " + path + ": " + (secondError.empty() ? std::strerror(errno) : secondError);
    return module;
}

} // namespace

GraphViewMaker CGraphLoader::EmbeddedMaker(std::string& error)
{
    static std::string loadError;
    static const GraphViewMaker maker = Load(loadError);
    error = loadError;
    return maker;
}

GraphViewMaker CGraphLoader::Load(std::string& error)
{
    void* module = LoadFromMemory(error);
    if (module == nullptr)
        module = LoadFromRuntimeFolder(error);
    if (module == nullptr)
        return nullptr;
    // Never unloaded: its windows and their classes live as long as the program.
    auto* maker = reinterpret_cast<GraphViewMaker>(::dlsym(module, kGraphViewMakerName));
    if (maker == nullptr)
        error = std::string("the graph module has no ") + kGraphViewMakerName;
    else
        error.clear();
    return maker;
}
