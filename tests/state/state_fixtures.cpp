/*
 * Turns recorded host calls and save-area bytes into values the drawing-state tests can compare.
 * The extractors filter the calls of a finished run and keep their order, while final_save drives
 * a session of its own through open, section and read.
 */
#include "state_fixtures.h"

#include <array>
#include <cstring>
#include <optional>

namespace emftest {

std::vector<uint8_t> file_of(const Records& records) {
    EmfBuilder b;
    records(b);
    return b.bytes();
}

std::vector<std::vector<emf::Transform>> transform_lists(const RunResult& r) {
    std::vector<std::vector<emf::Transform>> lists;
    for (const Call& c : calls_of(r, EMF_RTN_ITEM, EMF_ITEM_TRANSFORM)) {
        std::vector<emf::Transform> list;
        uint32_t count = c.word(0);
        EXPECT_EQ(c.payload.size(), 4 + 40 * size_t(count)) << "transform list of count " << count;
        // A list is a 4-byte count and 40 bytes for each transform, so two take 84. The
        // expectation above does not stop the function, so the second condition keeps the loop
        // inside a short payload.
        for (uint32_t i = 0; i < count && 4 + 40 * size_t(i + 1) <= c.payload.size(); ++i) {
            emf::Transform t;
            std::memcpy(&t, c.payload.data() + 4 + 40 * i, sizeof(t));
            list.push_back(t);
        }
        lists.push_back(list);
    }
    return lists;
}

emf::SaveData final_save(const std::vector<uint8_t>& file) {
    MemoryFile f(file);
    // Default options are used so that a single read runs to the end of the file.
    HostSession s(module(), f, RunOptions{});
    EXPECT_EQ(s.open(), std::optional<uint16_t>(0));
    EXPECT_EQ(s.section(), std::optional<uint16_t>(0));
    EXPECT_EQ(s.read(), std::optional<uint16_t>(0));
    EXPECT_TRUE(s.recorder.eof_answered_stop);
    std::array<uint8_t, EMF_SAVEDATA_SIZE> bytes = s.get_data();
    emf::SaveData save;
    std::memcpy(&save, bytes.data(), sizeof(save));
    return save;
}

size_t record_questions(const RunResult& r) {
    size_t n = 0;
    for (const Call& c : calls_of(r, EMF_RTN_BREAK))
        if (!c.args.empty() && c.args[0] == EMF_BREAK_RECORD) ++n;
    return n;
}

std::vector<uint32_t> attribute_values(const RunResult& r, uint16_t code) {
    std::vector<uint32_t> values;
    for (const Call& c : section_calls(r))
        if (c.routine == EMF_RTN_ATTR && c.code() == code && c.payload.size() == 4) values.push_back(c.word(0));
    return values;
}

}  // namespace emftest
