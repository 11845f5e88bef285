/*
 * Reports what a filter module says about itself, without converting a picture. run_info picks a
 * path with find_module, loads it, and works from the one LoadedModule: GetInfo answers code by
 * code, GetRtns fills a local table, and name_of turns the table's addresses back into names. An
 * incomplete module is still reported as long as those two entry points resolved, so other missing
 * names show at the end and in the exit status instead of stopping the run.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "module_api.h"

namespace {

const char kHelp[] =
    "usage: emfilter info [--module PATH]\n"
    "\n"
    "Loads the filter module with dlopen and prints its answers to VwGetInfo codes 1 to 13,\n"
    "the entry table that VwGetRtns fills (36 positions) with the exported name behind each\n"
    "address, and whether all 26 exported names resolve.\n"
    "\n"
    "exit status: 0 the module loaded and every name resolved; 2 usage error or the module\n"
    "cannot be loaded.\n";

// The exported name whose address is p, or "" when none is.
std::string name_of(const emfhost::LoadedModule& m, VwProc p) {
    // A null entry gives "", which run_info prints as (empty); a non-null address without a match
    // gets the bracketed text below, so the two cases stay apart.
    if (!p) return "";
    const emfhost::ModuleApi& a = m.api;
    // Must keep the order of module_names(), since the loop pairs address i with name i; two
    // swapped entries would print wrong names without any error.
    const void* addrs[] = {
        reinterpret_cast<const void*>(a.GetRtns),        reinterpret_cast<const void*>(a.GetInfo),
        reinterpret_cast<const void*>(a.AllocProc),      reinterpret_cast<const void*>(a.FreeProc),
        reinterpret_cast<const void*>(a.LocalUp),        reinterpret_cast<const void*>(a.LocalDown),
        reinterpret_cast<const void*>(a.SetSoRtn),       reinterpret_cast<const void*>(a.SetUser),
        reinterpret_cast<const void*>(a.StreamOpen),     reinterpret_cast<const void*>(a.StreamSection),
        reinterpret_cast<const void*>(a.StreamRead),     reinterpret_cast<const void*>(a.StreamSeek),
        reinterpret_cast<const void*>(a.StreamTell),     reinterpret_cast<const void*>(a.StreamClose),
        reinterpret_cast<const void*>(a.GetData),        reinterpret_cast<const void*>(a.SetData),
        reinterpret_cast<const void*>(a.DoSpecial),      reinterpret_cast<const void*>(a.Dummy),
        reinterpret_cast<const void*>(a.GetSectionData), reinterpret_cast<const void*>(a.SetSectionData),
        reinterpret_cast<const void*>(a.StreamReadRecord), reinterpret_cast<const void*>(a.SpecialRead),
        reinterpret_cast<const void*>(a.SpecialSeek),    reinterpret_cast<const void*>(a.SpecialTell),
        reinterpret_cast<const void*>(a.SpecialGetInfo), reinterpret_cast<const void*>(a.SpecialClose),
    };
    const auto& names = emfhost::module_names();
    std::string out;
    // Bounded by the shorter list, and does not stop at the first match: names that share an
    // address are joined, as in "A = B".
    for (size_t i = 0; i < names.size() && i < sizeof addrs / sizeof addrs[0]; ++i)
        if (addrs[i] == reinterpret_cast<const void*>(p)) out += (out.empty() ? "" : " = ") + names[i];
    return out.empty() ? "(an address that no exported name has)" : out;
}

}  // namespace

int run_info(int argc, char** argv) {
    std::string explicit_module;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "-h") || !std::strcmp(argv[i], "--help")) {
            std::fputs(kHelp, stdout);
            return kExitOk;
        }
        // A --module in last place has no value to take and falls through to the unexpected
        // argument message.
        if (!std::strcmp(argv[i], "--module") && i + 1 < argc) {
            explicit_module = argv[++i];
            continue;
        }
        std::fprintf(stderr, "emfilter info: unexpected argument '%s' (see emfilter info --help)\n", argv[i]);
        return kExitUsage;
    }
    std::string error;
    std::string path = find_module(explicit_module, error);
    if (path.empty()) {
        std::fprintf(stderr, "emfilter: %s\n", error.c_str());
        return kExitUsage;
    }
    emfhost::LoadedModule m = emfhost::load_module(path);
    if (!m.api.GetInfo || !m.api.GetRtns) {
        std::fprintf(stderr, "emfilter: cannot load the filter module %s: %s\n", path.c_str(),
                     m.error.empty() ? "VwGetInfo or VwGetRtns is missing" : m.error.c_str());
        return kExitUsage;
    }
    std::printf("module: %s\n", path.c_str());
    std::printf("VwGetInfo:\n");
    for (uint16_t code = 1; code <= 13; ++code) {
        unsigned char out[32];
        // Cleared for each code, so that bytes the module leaves unwritten read as zero and not as
        // the previous answer.
        std::memset(out, 0, sizeof out);
        uint16_t known = m.api.GetInfo(out, code);
        if (!known) {
            std::printf("  %2u  (unknown code)\n", code);
        } else if (code == 8 || code == 9) {
            // Ends the string inside the buffer even when the module filled all 32 bytes, so at
            // most 31 characters are printed.
            out[sizeof out - 1] = 0;
            std::printf("  %2u  \"%s\"\n", code, reinterpret_cast<const char*>(out));
        } else if (code >= 12) {
            // Built lowest byte first whatever the machine's byte order: bytes 78 56 34 12 print
            // as 0x12345678. The 16-bit case below works alike, 2C 01 giving 300.
            uint32_t v = uint32_t(out[0]) | uint32_t(out[1]) << 8 | uint32_t(out[2]) << 16 | uint32_t(out[3]) << 24;
            std::printf("  %2u  0x%08X\n", code, v);
        } else {
            std::printf("  %2u  %u\n", code, unsigned(out[0] | out[1] << 8));
        }
    }
    VwProc table[EMF_ROUTINE_TABLE_SIZE];
    // Positions that GetRtns does not fill stay null and are listed as (empty).
    std::memset(table, 0, sizeof table);
    m.api.GetRtns(table, EMF_ROUTINE_TABLE_SIZE);
    std::printf("VwGetRtns (count %u):\n", unsigned(EMF_ROUTINE_TABLE_SIZE));
    for (unsigned i = 0; i < EMF_ROUTINE_TABLE_SIZE; ++i) {
        std::string n = name_of(m, table[i]);
        std::printf("  %2u  %s\n", i, n.empty() ? "(empty)" : n.c_str());
    }
    // With 26 names of which 2 are missing, this says 24 of 26.
    std::printf("exported names: %zu of %zu resolve\n", emfhost::module_names().size() - m.missing.size(),
                emfhost::module_names().size());
    for (const std::string& miss : m.missing) std::printf("  missing: %s\n", miss.c_str());
    return m.ok() ? kExitOk : kExitUsage;
}
