#pragma once
// The entry table of a module linked into the program itself (tests, fuzz targets,
// benchmarks): only programs that link the module's static form may call it.

#include "module_api.h"

namespace emfhost {

// The module's entry points, statically linked.
inline const ModuleApi& static_module() {
    static const ModuleApi api = [] {
        ModuleApi a;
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

}  // namespace emfhost
