/*
 * Fills a table of typed entry points from a shared library and owns the library's handle.
 * load_module opens the library and passes each exported name through resolve, which either stores
 * the address in its slot or notes the name as missing, so one pass reports every absent export.
 * The handle moves from one LoadedModule to another and is closed by the one that holds it last.
 * The addresses in api can be called only while that object lives.
 */
#include "module_api.h"

#include <dlfcn.h>

#include <utility>

namespace emfhost {
namespace {

// A name that is not found leaves its slot as it was (null, from ModuleApi's initialisers).
template <class Fn> void resolve(void* handle, const char* name, Fn& slot, std::vector<std::string>& missing) {
    void* sym = dlsym(handle, name);
    if (!sym) {
        missing.emplace_back(name);
        return;
    }
    slot = reinterpret_cast<Fn>(sym);
}

}  // namespace

const std::vector<std::string>& module_names() {
    static const std::vector<std::string> names = {
        "VwGetRtns",        "VwGetInfo",        "VwAllocProc",        "VwFreeProc",      "VwLocalUp",
        "VwLocalDown",      "VwSetSoRtn",       "VwSetUser",          "VwStreamOpen",    "VwStreamSection",
        "VwStreamRead",     "VwStreamSeek",     "VwStreamTell",       "VwStreamClose",   "VwGetData",
        "VwSetData",        "VwDoSpecial",      "SODummy",            "VwGetSectionData", "VwSetSectionData",
        "VwStreamReadRecord", "EmfSpecialRead", "EmfSpecialSeek",     "EmfSpecialTell",  "EmfSpecialGetInfo",
        "EmfSpecialClose",
    };
    return names;
}

// api is plain pointers and is copied, so the moved-from object still shows the old addresses. Its
// handle becomes null, which makes its ok() false and its destructor do nothing.
LoadedModule::LoadedModule(LoadedModule&& other) noexcept
    : api(other.api), missing(std::move(other.missing)), error(std::move(other.error)),
      handle_(std::exchange(other.handle_, nullptr)) {}

LoadedModule& LoadedModule::operator=(LoadedModule&& other) noexcept {
    if (this != &other) {
        // The library held so far has to be closed before its handle is overwritten, or it would
        // stay loaded.
        if (handle_) dlclose(handle_);
        api = other.api;
        missing = std::move(other.missing);
        error = std::move(other.error);
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

LoadedModule::~LoadedModule() {
    if (handle_) dlclose(handle_);
}

LoadedModule load_module(const std::string& path) {
    LoadedModule m;
    // RTLD_NOW binds the library's undefined functions here, so one that cannot be found fails the
    // load rather than a later call.
    m.handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m.handle_) {
        const char* e = dlerror();
        // dlerror can return null, and a std::string must not be built from a null pointer.
        m.error = e ? e : "dlopen failed";
        return m;
    }
    ModuleApi& a = m.api;
    auto& miss = m.missing;
    resolve(m.handle_, "VwGetRtns", a.GetRtns, miss);
    resolve(m.handle_, "VwGetInfo", a.GetInfo, miss);
    resolve(m.handle_, "VwAllocProc", a.AllocProc, miss);
    resolve(m.handle_, "VwFreeProc", a.FreeProc, miss);
    resolve(m.handle_, "VwLocalUp", a.LocalUp, miss);
    resolve(m.handle_, "VwLocalDown", a.LocalDown, miss);
    resolve(m.handle_, "VwSetSoRtn", a.SetSoRtn, miss);
    resolve(m.handle_, "VwSetUser", a.SetUser, miss);
    resolve(m.handle_, "VwStreamOpen", a.StreamOpen, miss);
    resolve(m.handle_, "VwStreamSection", a.StreamSection, miss);
    resolve(m.handle_, "VwStreamRead", a.StreamRead, miss);
    resolve(m.handle_, "VwStreamSeek", a.StreamSeek, miss);
    resolve(m.handle_, "VwStreamTell", a.StreamTell, miss);
    resolve(m.handle_, "VwStreamClose", a.StreamClose, miss);
    resolve(m.handle_, "VwGetData", a.GetData, miss);
    resolve(m.handle_, "VwSetData", a.SetData, miss);
    resolve(m.handle_, "VwDoSpecial", a.DoSpecial, miss);
    resolve(m.handle_, "SODummy", a.Dummy, miss);
    resolve(m.handle_, "VwGetSectionData", a.GetSectionData, miss);
    resolve(m.handle_, "VwSetSectionData", a.SetSectionData, miss);
    resolve(m.handle_, "VwStreamReadRecord", a.StreamReadRecord, miss);
    resolve(m.handle_, "EmfSpecialRead", a.SpecialRead, miss);
    resolve(m.handle_, "EmfSpecialSeek", a.SpecialSeek, miss);
    resolve(m.handle_, "EmfSpecialTell", a.SpecialTell, miss);
    resolve(m.handle_, "EmfSpecialGetInfo", a.SpecialGetInfo, miss);
    resolve(m.handle_, "EmfSpecialClose", a.SpecialClose, miss);
    return m;
}

}  // namespace emfhost
