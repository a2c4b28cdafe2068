#include "platform/winsnmp/usm_module.h"

#include <dlfcn.h>

#include <filesystem>

namespace kv::snmp::usm {

namespace {

const Module *loaded = nullptr;

// The module's path: the folder this library was loaded from, so that the module found is the
// one built and installed with it, whatever the library search path says.
std::string modulePath(std::string &reason)
{
    Dl_info self{};
    if (dladdr(reinterpret_cast<const void *>(&loadModule), &self) == 0 || !self.dli_fname) {
        reason = "the folder of the WinSNMP library cannot be found, so neither can its SNMPv3 module";
        return {};
    }
    return (std::filesystem::path(self.dli_fname).parent_path() / kModuleFile).string();
}

} // namespace

const Module *loadModule(std::string &reason)
{
    if (loaded)
        return loaded;
    const std::string path = modulePath(reason);
    if (path.empty())
        return nullptr;
    // Never unloaded: keys and ciphers made by the module hold its code until the process ends.
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *why = dlerror();
        reason = "the SNMPv3 module cannot be loaded: " + std::string(why ? why : path);
        return nullptr;
    }
    loaded = static_cast<const Module *>(dlsym(handle, kModuleSymbol));
    if (!loaded)
        reason = "the SNMPv3 module " + path + " has no " + kModuleSymbol;
    return loaded;
}

const Module *loadedModule()
{
    return loaded;
}

} // namespace kv::snmp::usm
