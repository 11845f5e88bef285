// The object table when the host makes the filter read stretches of the file again: every
// selection is checked against a plain model of the table (a first-free registration with
// the position test, and the search from the end of the table).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "object_records.h"
#include "objects/handle_index.h"

namespace {

using emftest::EmfBuilder;
using namespace objtest;

// One record of a generated file: a pen creation (colour = its number) or a selection.
struct Rec {
    bool create;
    uint32_t handle;
    uint32_t position;
    uint32_t colour;
};

// The table as the plain searches see it.
struct TableModel {
    std::vector<std::pair<uint32_t, uint32_t>> entries;  // handle, position

    explicit TableModel(uint32_t size) : entries(size, {0, 0}) {}

    void create(uint32_t handle, uint32_t start) {
        size_t f = 0;
        while (f < entries.size() && entries[f].first != 0) ++f;
        if (f > 0 && start - 4 <= entries[f - 1].second) return;
        if (f == entries.size()) entries.push_back({0, 0});
        entries[f] = {handle, start};
    }
    // The position of the creation a selection finds, or nothing.
    std::optional<uint32_t> select(uint32_t handle, uint32_t test_position) const {
        if (handle == 0 || handle >= entries.size()) return std::nullopt;
        for (size_t i = entries.size(); i-- > 0;)
            if (entries[i].first == handle && entries[i].second <= test_position) return entries[i].second;
        return std::nullopt;
    }
};

struct Generated {
    std::vector<uint8_t> file;
    std::vector<Rec> recs;
};

Generated generate(uint16_t handles, uint32_t max_handle, int n, uint32_t seed) {
    std::mt19937 rng(seed);
    emftest::HeaderOptions h;
    h.handles = handles;
    EmfBuilder b(h);
    Generated g;
    for (int i = 0; i < n; ++i) {
        bool create = rng() % 2 == 0;
        // Handle 0 now and then; handles past the table size until it grows.
        uint32_t handle = rng() % 16 == 0 ? 0 : 1 + rng() % max_handle;
        Rec r{create, handle, uint32_t(b.offset()), uint32_t(i + 1)};
        if (create)
            create_pen(b, handle, 0, 1, 1, r.colour);
        else
            select(b, handle);
        g.recs.push_back(r);
    }
    g.file = b.bytes();
    return g;
}

// Reads one record per call (every record sets the output flag), restoring earlier save
// areas now and then, and checks every selection against the model.
void check_rereads(uint16_t handles, uint32_t max_handle, uint32_t seed) {
    Generated g = generate(handles, max_handle, 400, seed);
    std::map<uint32_t, uint32_t> colour_at;
    for (const Rec& r : g.recs)
        if (r.create) colour_at[r.position] = r.colour;

    emftest::MemoryFile file(g.file);
    emftest::RunOptions opts;
    opts.break_every = 1;
    emftest::HostSession s(emftest::module(), file, opts);
    ASSERT_EQ(s.open(), EMF_STATUS_OK);
    ASSERT_EQ(s.section(), EMF_STATUS_OK);
    TableModel model(handles == 0 ? 128 : handles);
    std::mt19937 rng(seed ^ 0x5A5A);
    std::vector<std::array<uint8_t, EMF_SAVEDATA_SIZE>> saves{s.get_data()};
    size_t next = 0;
    for (int step = 0; step < 1500; ++step) {
        if (next == g.recs.size() || rng() % 8 == 0) {
            next = rng() % saves.size();
            s.set_data(saves[next]);
        }
        size_t before = s.recorder.calls.size();
        ASSERT_EQ(s.read(), EMF_STATUS_OK);
        const Rec& r = g.recs[next];
        std::vector<std::string> want;
        if (r.create) {
            model.create(r.handle, r.position);
        } else if (auto found = model.select(r.handle, r.position)) {
            want.push_back("39 0101 0 1 1 " + std::to_string(colour_at[*found]));
        }
        std::vector<std::string> got;
        for (size_t i = before; i < s.recorder.calls.size(); ++i)
            if (s.recorder.calls[i].routine != EMF_RTN_BREAK) got.push_back(emftest::brief(s.recorder.calls[i]));
        ASSERT_EQ(got, want) << "step " << step << ", record " << next << (r.create ? " create " : " select ") << r.handle;
        ++next;
        if (next == saves.size()) saves.push_back(s.get_data());
    }
}

TEST(Rereads, SelectionsMatchThePlainSearches) {
    struct Shape {
        uint16_t handles;
        uint32_t max_handle;
    };
    // Free entries to spare, a table that grows from one entry, and one that grows under
    // handles above its size.
    for (Shape sh : {Shape{64, 8}, Shape{1, 6}, Shape{4, 40}, Shape{0, 200}})
        for (uint32_t seed : {1u, 2u, 3u}) {
            SCOPED_TRACE("handles " + std::to_string(sh.handles) + " seed " + std::to_string(seed));
            check_rereads(sh.handles, sh.max_handle, seed);
            if (HasFatalFailure()) return;
        }
}

// A stretch read again while free entries remain does not record its creations twice: a
// selection after the next creation of the handle still finds that later creation.
TEST(Rereads, AStretchReadAgainIsNotRecordedTwice) {
    EmfBuilder b;
    create_pen(b, 1, 0, 1, 1, 0x0000FF);  // read 1
    select(b, 1);                         // read 2
    create_pen(b, 1, 0, 2, 2, 0xFF0000);  // read 3
    select(b, 1);                         // read 4
    create_brush(b, 2, 0, 0, 0);          // read 5
    select(b, 1);                         // read 6
    emftest::MemoryFile file(b.bytes());
    emftest::RunOptions opts;
    opts.break_every = 1;
    emftest::HostSession s(emftest::module(), file, opts);
    ASSERT_EQ(s.open(), EMF_STATUS_OK);
    ASSERT_EQ(s.section(), EMF_STATUS_OK);
    auto at_start = s.get_data();
    std::array<uint8_t, EMF_SAVEDATA_SIZE> after_brush{};
    for (int i = 1; i <= 5; ++i) {
        ASSERT_EQ(s.read(), EMF_STATUS_OK);
        if (i == 5) after_brush = s.get_data();
    }
    s.set_data(at_start);
    ASSERT_EQ(s.read(), EMF_STATUS_OK);
    ASSERT_EQ(s.read(), EMF_STATUS_OK);
    size_t before = s.recorder.calls.size();
    s.set_data(after_brush);
    ASSERT_EQ(s.read(), EMF_STATUS_OK);
    std::vector<std::string> got;
    for (size_t i = before; i < s.recorder.calls.size(); ++i)
        if (s.recorder.calls[i].routine != EMF_RTN_BREAK) got.push_back(emftest::brief(s.recorder.calls[i]));
    EXPECT_EQ(got, std::vector<std::string>{"39 0101 0 2 2 16711680"});
}

// A second section start clears the table: the file then reads as it did the first time.
TEST(Rereads, ASecondSectionStartsTheTableAfresh) {
    EmfBuilder b;
    create_pen(b, 1, 0, 1, 1, 0x0000FF);
    select(b, 1);
    create_pen(b, 2, 0, 3, 3, 0x00FF00);
    select(b, 2);
    emftest::MemoryFile file(b.bytes());
    emftest::HostSession s(emftest::module(), file, {});
    ASSERT_EQ(s.open(), EMF_STATUS_OK);
    std::vector<std::vector<std::string>> passes;
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_EQ(s.section(), EMF_STATUS_OK);
        size_t before = s.recorder.calls.size();
        s.recorder.eof_answered_stop = false;
        ASSERT_EQ(s.read(), EMF_STATUS_OK);
        std::vector<std::string> got;
        for (size_t i = before; i < s.recorder.calls.size(); ++i)
            if (s.recorder.calls[i].code() == EMF_ATTR_PEN) got.push_back(emftest::brief(s.recorder.calls[i]));
        passes.push_back(got);
    }
    EXPECT_EQ(passes[0], (std::vector<std::string>{"39 0101 0 1 1 255", "39 0101 0 3 3 65280"}));
    EXPECT_EQ(passes[1], passes[0]);
}

// The jump links find what a walk along the chain finds, for chains whose positions fall.
TEST(HandleIndex, JumpSearchFindsWhatAWalkFinds) {
    struct Node {
        uint32_t handle, position;
        emf::ChainLink link;
    };
    std::mt19937 rng(7);
    std::vector<Node> nodes;
    emf::HandleIndex index{};
    uint32_t position = 0;
    for (uint32_t n = 1; n <= 3000; ++n) {
        uint32_t handle = rng() % 5;
        position += 1 + rng() % 3;
        nodes.push_back({handle, position, {}});
        uint32_t prev = emf::index_find(index, handle);
        ASSERT_TRUE(emf::index_put(index, handle, n));
        emf::chain_append(nodes.data(), n, prev);
    }
    for (int q = 0; q < 3000; ++q) {
        uint32_t handle = rng() % 6;
        uint32_t t = rng() % (position + 10);
        auto found = [&](uint32_t n) { return nodes[n - 1].position <= t; };
        uint32_t head = emf::index_find(index, handle);
        uint32_t walk = emf::chain_find(nodes.data(), head, false, found);
        ASSERT_EQ(emf::chain_find(nodes.data(), head, true, found), walk) << handle << " " << t;
        uint32_t plain = 0;
        for (uint32_t n = uint32_t(nodes.size()); n > 0 && plain == 0; --n)
            if (nodes[n - 1].handle == handle && found(n)) plain = n;
        ASSERT_EQ(walk, plain);
    }
    emf::index_release(index);
}

}  // namespace
