/*
 * Wraps dlopen, dlsym and dlclose around one handle that a single object owns, so a reference
 * taken by Load is given back once, unless it is moved to another object or let go.
 */
#include "platform/PlugInLibrary.h"

#include <QFile>
#include <dlfcn.h>
#include <utility>

namespace platform {

PlugInLibrary::~PlugInLibrary()
{
    Unload();
}

PlugInLibrary::PlugInLibrary(PlugInLibrary &&other) noexcept
    : FHandle(std::exchange(other.FHandle, nullptr))
{
}

PlugInLibrary &PlugInLibrary::operator=(PlugInLibrary &&other) noexcept
{
    if (this != &other) {
        Unload();
        FHandle = std::exchange(other.FHandle, nullptr);
    }
    return *this;
}

bool PlugInLibrary::Load(const QString &fileName, QString *error)
{
    // Goes first, so after a failed load the object is empty instead of still holding the previous
    // library.
    Unload();
    // Local symbols: two plug-ins with the same export names must not see each other's.
    FHandle = dlopen(QFile::encodeName(fileName).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!FHandle && error) {
        const char *reason = dlerror();
        *error = reason ? QString::fromLocal8Bit(reason) : QStringLiteral("cannot load");
    }
    return FHandle != nullptr;
}

void *PlugInLibrary::Resolve(const char *symbol) const
{
    return FHandle ? dlsym(FHandle, symbol) : nullptr;
}

// The first of these exports found decides; a loaded library with none of them gives 0, the same
// as no library.
std::uintptr_t PlugInLibrary::Module() const
{
    // Any export lies inside the library; the plug-ins name themselves by the same base.
    for (const char *symbol : {"GetPlugInDllInfo", "StartPlugIn", "SendToPlugInMessage"})
        if (void *address = Resolve(symbol))
            return ModuleOf(address);
    return 0;
}

void PlugInLibrary::Unload()
{
    if (FHandle)
        dlclose(std::exchange(FHandle, nullptr));
}

std::uintptr_t PlugInLibrary::ModuleOf(const void *address)
{
    Dl_info info{};
    // dladdr reports failure as 0, when no loaded library holds the address.
    if (!address || dladdr(address, &info) == 0)
        return 0;
    return reinterpret_cast<std::uintptr_t>(info.dli_fbase);
}

} // namespace platform
