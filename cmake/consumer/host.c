/* Loads the installed module with dlopen, takes its entry table and checks a few answers. */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include <emfilter/emfilter.h>
#include <emfilter/plxut.h>

#ifndef EMFILTER_MODULE_FILE
#define EMFILTER_MODULE_FILE ""
#endif

typedef void (*GetRtns)(VwProc*, uint16_t);
typedef uint16_t (*GetInfo)(void*, uint16_t);

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : EMFILTER_MODULE_FILE;
    void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        fprintf(stderr, "consumer: cannot load %s: %s\n", path, dlerror());
        return 1;
    }
    /* ISO C has no conversion from the void* that dlsym returns to a function pointer, so the two
       addresses are stored through a void** view of these variables. */
    GetRtns get_rtns;
    GetInfo get_info;
    *(void**)&get_rtns = dlsym(module, "VwGetRtns");
    *(void**)&get_info = dlsym(module, "VwGetInfo");
    if (!get_rtns || !get_info) {
        fprintf(stderr, "consumer: %s lacks VwGetRtns or VwGetInfo\n", path);
        return 1;
    }
    VwProc table[EMF_ROUTINE_TABLE_SIZE];
    /* Zeroed first, so an entry that get_rtns leaves unset reads as null in the comparison below. */
    memset(table, 0, sizeof table);
    get_rtns(table, EMF_ROUTINE_TABLE_SIZE);
    GetInfo from_table = (GetInfo)table[5];
    uint16_t save_size = 0;
    /* Entry 5 must be the very function exported as VwGetInfo. The tests run left to right:
       save_size is compared only after get_info has had the chance to fill it. */
    if (from_table != get_info || !get_info(&save_size, 1) || save_size != EMF_SAVEDATA_SIZE) {
        fprintf(stderr, "consumer: unexpected answers from %s\n", path);
        return 1;
    }
    /* size goes in as the room in got and comes back as the option's length. */
    uint32_t kib = 4, got = 0, size = sizeof got;
    if (UTSetGlobalOption(112, &kib, sizeof kib) != 0 || UTGetGlobalOption(112, &got, &size) != 0 || got != 4) {
        fprintf(stderr, "consumer: global option 112 did not round-trip\n");
        return 1;
    }
    printf("consumer: %s loaded, save area %u bytes\n", path, (unsigned)save_size);
    dlclose(module);
    return 0;
}
