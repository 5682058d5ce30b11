#pragma once
// Loading plug-in libraries at run time. Each Load is one reference on the library and each
// Unload gives one back, so a library the messenger holds loaded survives a second look at its
// identity. A library is known by its module: the address at which it was mapped, which the
// library itself can find for any of its own addresses (ModuleOf).

#include <QString>
#include <cstdint>

namespace platform {

class PlugInLibrary
{
public:
    PlugInLibrary() = default;
    ~PlugInLibrary(); // gives the reference back when it still holds one
    PlugInLibrary(const PlugInLibrary &) = delete;
    PlugInLibrary &operator=(const PlugInLibrary &) = delete;
    PlugInLibrary(PlugInLibrary &&other) noexcept;
    PlugInLibrary &operator=(PlugInLibrary &&other) noexcept;

    // False, with a reason in error, when the file cannot be loaded.
    bool Load(const QString &fileName, QString *error = nullptr);
    void *Resolve(const char *symbol) const;
    // The module of the loaded library (0 when none): where it is mapped.
    std::uintptr_t Module() const;
    bool IsLoaded() const { return FHandle != nullptr; }
    void Unload();
    // Lets the reference go without giving it back: the library stays loaded after this object.
    void Release() { FHandle = nullptr; }

    // The module of the library that holds address, 0 when none does.
    static std::uintptr_t ModuleOf(const void *address);

private:
    void *FHandle = nullptr;
};

} // namespace platform
