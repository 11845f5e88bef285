#include "harness.h"

#include <cstdio>
#include <cstdlib>

#include "emfilter/emfilter.h"
#include "platform/heap.h"

namespace emffuzz {

const emfhost::ModuleApi& module() {
    static const emfhost::ModuleApi api = [] {
        emfhost::ModuleApi a;
        a.GetRtns = &VwGetRtns;
        a.GetInfo = &VwGetInfo;
        a.AllocProc = &VwAllocProc;
        a.FreeProc = &VwFreeProc;
        a.LocalUp = &VwLocalUp;
        a.LocalDown = &VwLocalDown;
        a.SetSoRtn = &VwSetSoRtn;
        a.SetUser = &VwSetUser;
        a.StreamOpen = &VwStreamOpen;
        a.StreamSection = &VwStreamSection;
        a.StreamRead = &VwStreamRead;
        a.StreamSeek = &VwStreamSeek;
        a.StreamTell = &VwStreamTell;
        a.StreamClose = &VwStreamClose;
        a.GetData = &VwGetData;
        a.SetData = &VwSetData;
        a.DoSpecial = &VwDoSpecial;
        a.Dummy = &SODummy;
        a.GetSectionData = &VwGetSectionData;
        a.SetSectionData = &VwSetSectionData;
        a.StreamReadRecord = &VwStreamReadRecord;
        a.SpecialRead = &EmfSpecialRead;
        a.SpecialSeek = &EmfSpecialSeek;
        a.SpecialTell = &EmfSpecialTell;
        a.SpecialGetInfo = &EmfSpecialGetInfo;
        a.SpecialClose = &EmfSpecialClose;
        return a;
    }();
    return api;
}

emfhost::RunOptions options_from(uint8_t b, uint32_t read_cap) {
    static constexpr uint32_t kBreaks[8] = {0, 1, 2, 3, 5, 8, 13, 64};
    emfhost::RunOptions o;
    switch (b & 3u) {
    case 1: o.option112 = 0; break;
    case 2: o.option112 = 1; break;
    case 3: o.option112 = 2; break;
    default: break;
    }
    o.break_every = kBreaks[(b >> 2) & 7u];
    o.leaving_exit = (b & 0x20u) != 0;
    o.host64 = (b & 0x40u) != 0;
    o.stop_at_eof = (b & 0x80u) == 0;
    o.read_cap = read_cap;
    return o;
}

int64_t heap_now() { return emf::heap_test::outstanding(); }

void check_heap(int64_t before) {
    int64_t now = heap_now();
    if (now != before) {
        std::fprintf(stderr, "fuzz: %lld heap blocks of the module were not released\n",
                     static_cast<long long>(now - before));
        std::abort();
    }
}

}  // namespace emffuzz
