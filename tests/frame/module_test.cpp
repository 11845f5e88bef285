// The module as a host loads it: exactly the exported names, each resolving with dlsym,
// and a conversion through the loaded module matching the statically linked one.
#include <elf.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include "support.h"

namespace emftest {
namespace {

// The module is built by the default target; a build that could not link it skips these.
#define REQUIRE_MODULE()                                                                   \
    do {                                                                                   \
        if (!std::filesystem::exists(EMF_MODULE_PATH)) GTEST_SKIP() << "no module at " EMF_MODULE_PATH; \
    } while (0)

// The names of the defined global symbols in the module's dynamic symbol table.
std::set<std::string> exported_names(const std::string& path) {
    std::vector<uint8_t> f;
    // An unreadable file, or one shorter than an ELF header, gives the empty set. That can't equal
    // the wanted names, so the export test fails instead of reading past the buffer.
    if (!emfhost::read_file(path, f) || f.size() < sizeof(Elf64_Ehdr)) return {};
    Elf64_Ehdr eh;
    std::memcpy(&eh, f.data(), sizeof(eh));
    // Copies section header i out with memcpy, since its file offset need not suit the alignment
    // of Elf64_Shdr. A header that would end past the file stays zeroed, so its type is SHT_NULL
    // and the loop below passes over it.
    auto section = [&](size_t i) {
        Elf64_Shdr sh{};
        size_t at = eh.e_shoff + i * sizeof(Elf64_Shdr);
        if (at + sizeof(sh) <= f.size()) std::memcpy(&sh, f.data() + at, sizeof(sh));
        return sh;
    };
    std::set<std::string> names;
    for (size_t i = 0; i < eh.e_shnum; ++i) {
        Elf64_Shdr sh = section(i);
        // The entry size is a divisor in the loop below, so a zero must be skipped here.
        if (sh.sh_type != SHT_DYNSYM || sh.sh_entsize == 0) continue;
        // For a SHT_DYNSYM section, sh_link is the index of the string table that holds its
        // symbols' names.
        Elf64_Shdr strtab = section(sh.sh_link);
        for (size_t k = 0; k < sh.sh_size / sh.sh_entsize; ++k) {
            Elf64_Sym sym;
            size_t at = sh.sh_offset + k * sh.sh_entsize;
            if (at + sizeof(sym) > f.size()) break;
            std::memcpy(&sym, f.data() + at, sizeof(sym));
            int bind = ELF64_ST_BIND(sym.st_info);
            // An undefined entry is something the module imports, and a local one can't be found
            // by dlsym, so neither counts as exported. Weak definitions do count.
            if (sym.st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK)) continue;
            size_t name_at = strtab.sh_offset + sym.st_name;
            if (name_at < f.size()) names.insert(reinterpret_cast<const char*>(f.data() + name_at));
        }
    }
    return names;
}

TEST(Module, ExportsExactlyTheNamesOfTheInterface) {
    REQUIRE_MODULE();
    std::set<std::string> want(emfhost::module_names().begin(), emfhost::module_names().end());
    // The set merges equal names, so a duplicate in the interface list would show up here as a
    // smaller count.
    ASSERT_EQ(want.size(), 26u);
    EXPECT_EQ(exported_names(EMF_MODULE_PATH), want);
}

TEST(Module, LoadsWithDlopenAndHandsOutItsOwnAddresses) {
    REQUIRE_MODULE();
    emfhost::LoadedModule m = emfhost::load_module(EMF_MODULE_PATH);
    ASSERT_TRUE(m.ok()) << m.error;
    EXPECT_TRUE(m.missing.empty());
    VwProc table[EMF_ROUTINE_TABLE_SIZE] = {};
    // The host gets its routines in two ways, by name through dlsym and by index through this
    // table. The checks below hold both to the same addresses, so a table pointing into the
    // statically linked copy would fail.
    m.api.GetRtns(table, EMF_ROUTINE_TABLE_SIZE);
    auto as_proc = [](auto fn) { return reinterpret_cast<VwProc>(fn); };
    EXPECT_EQ(table[0], as_proc(m.api.StreamOpen));
    EXPECT_EQ(table[2], as_proc(m.api.StreamRead));
    EXPECT_EQ(table[4], as_proc(m.api.StreamTell));
    EXPECT_EQ(table[17], as_proc(m.api.Dummy));
    EXPECT_EQ(table[18], as_proc(m.api.DoSpecial));
    // Two pairs of names share one address each: seek with tell, and the dummy with the record
    // reader. The export list alone would not show it if one of them got a body of its own.
    EXPECT_EQ(as_proc(m.api.StreamSeek), as_proc(m.api.StreamTell));
    EXPECT_EQ(as_proc(m.api.Dummy), as_proc(m.api.StreamReadRecord));
    uint16_t size = 0;
    EXPECT_EQ(m.api.GetInfo(&size, 1), 1);
    EXPECT_EQ(size, 252);
}

TEST(Module, ConvertsAFileOnDiskLikeTheLinkedModule) {
    REQUIRE_MODULE();
    // The comment record with 3000 zero bytes lies between small records, so the module has to get
    // past a large record it draws nothing for and still find the next one.
    std::vector<uint8_t> f =
        EmfBuilder().record(EMR_SETBKMODE).u32(1).record(EMR_SETBKCOLOR).u32(0x00102030).record(EMR_GDICOMMENT).zeros(3000).record(EMR_SETBKMODE).u32(2).bytes();
    std::string path = ::testing::TempDir() + "emfilter_module_test.emf";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(std::fwrite(f.data(), 1, f.size(), out), f.size());
    // Closing flushes the buffered bytes; the file must be complete before DiskFile opens it by
    // path.
    std::fclose(out);

    emfhost::LoadedModule m = emfhost::load_module(EMF_MODULE_PATH);
    ASSERT_TRUE(m.ok()) << m.error;
    // Both kinds of host run over the same file. The 64-bit tell must be used when host64 is set
    // and not at all otherwise, which the last check of the loop compares.
    for (bool host64 : {false, true}) {
        emfhost::DiskFile disk(path);
        ASSERT_TRUE(disk.ok());
        RunOptions opts = break_every(1);
        opts.host64 = host64;
        RunResult loaded = emfhost::run_document(m.api, disk, opts);
        // The linked module converts the same bytes with the same options, so the trace, the
        // status of each read and the number of file reads can be compared one to one.
        RunResult linked = convert(f, opts);
        EXPECT_TRUE(loaded.reached_eof);
        EXPECT_EQ(loaded.foreign_user_pairs, 0u);
        EXPECT_EQ(trace_lines(loaded), trace_lines(linked));
        EXPECT_EQ(loaded.read_statuses, linked.read_statuses);
        EXPECT_EQ(loaded.file_counts.reads, linked.file_counts.reads);
        EXPECT_EQ(loaded.file_counts.tells64 > 0, host64);
    }
    std::remove(path.c_str());
}

// A failed load has to come back as a value with a message in it, since the other tests print
// m.error when their ok() check fails.
TEST(Module, ReportsALibraryThatDoesNotLoad) {
    emfhost::LoadedModule m = emfhost::load_module("/nonexistent/libemfilter.so");
    EXPECT_FALSE(m.ok());
    EXPECT_FALSE(m.error.empty());
}

}  // namespace
}  // namespace emftest
