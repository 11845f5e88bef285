#pragma once
// The module's entry points as a table of typed addresses, from dlopen or from static linking.

#include <string>
#include <vector>

#include "emfilter/emfilter.h"

namespace emfhost {

// Every exported name of the module, typed as the public header declares it.
struct ModuleApi {
    decltype(&VwGetRtns) GetRtns = nullptr;
    decltype(&VwGetInfo) GetInfo = nullptr;
    decltype(&VwAllocProc) AllocProc = nullptr;
    decltype(&VwFreeProc) FreeProc = nullptr;
    decltype(&VwLocalUp) LocalUp = nullptr;
    decltype(&VwLocalDown) LocalDown = nullptr;
    decltype(&VwSetSoRtn) SetSoRtn = nullptr;
    decltype(&VwSetUser) SetUser = nullptr;
    decltype(&VwStreamOpen) StreamOpen = nullptr;
    decltype(&VwStreamSection) StreamSection = nullptr;
    decltype(&VwStreamRead) StreamRead = nullptr;
    decltype(&VwStreamSeek) StreamSeek = nullptr;
    decltype(&VwStreamTell) StreamTell = nullptr;
    decltype(&VwStreamClose) StreamClose = nullptr;
    decltype(&VwGetData) GetData = nullptr;
    decltype(&VwSetData) SetData = nullptr;
    decltype(&VwDoSpecial) DoSpecial = nullptr;
    decltype(&SODummy) Dummy = nullptr;
    decltype(&VwGetSectionData) GetSectionData = nullptr;
    decltype(&VwSetSectionData) SetSectionData = nullptr;
    decltype(&VwStreamReadRecord) StreamReadRecord = nullptr;
    decltype(&EmfSpecialRead) SpecialRead = nullptr;
    decltype(&EmfSpecialSeek) SpecialSeek = nullptr;
    decltype(&EmfSpecialTell) SpecialTell = nullptr;
    decltype(&EmfSpecialGetInfo) SpecialGetInfo = nullptr;
    decltype(&EmfSpecialClose) SpecialClose = nullptr;
};

// The 26 exported names, in the order of ModuleApi.
const std::vector<std::string>& module_names();

// A module loaded with dlopen; unloaded when destroyed.
class LoadedModule {
public:
    LoadedModule() = default;
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;
    LoadedModule(LoadedModule&& other) noexcept;
    LoadedModule& operator=(LoadedModule&& other) noexcept;
    ~LoadedModule();

    // True when the library loaded and every name resolved.
    bool ok() const { return handle_ != nullptr && missing.empty(); }
    // The entry points (null where a name is missing).
    ModuleApi api;
    // Names that dlsym did not find.
    std::vector<std::string> missing;
    // The dlerror text when the library itself did not load.
    std::string error;

private:
    friend LoadedModule load_module(const std::string& path);
    void* handle_ = nullptr;
};

// Loads the module at path with dlopen and resolves every exported name.
LoadedModule load_module(const std::string& path);

}  // namespace emfhost
