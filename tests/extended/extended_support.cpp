/*
 * Builds the files of the extended-call tests and collects their trace lines. file_of turns a
 * case's records into bytes; extended_lines converts such bytes with the extended request off and
 * on, strips the extended calls from the second result and compares the rest with the first.
 * Differences are recorded without stopping, so the lines are returned even then.
 */
#include "extended_support.h"

#include <gtest/gtest.h>

namespace xtest {

std::vector<uint8_t> file_of(Records records) {
    EmfBuilder b;
    records(b);
    return b.bytes();
}

std::vector<std::string> extended_lines(const std::vector<uint8_t>& file, emftest::RunOptions opts, bool all) {
    // Each conversion gets its own copy of the hooks and their state.
    emftest::RunOptions without = opts, with = opts;
    without.extended = false;
    with.extended = true;
    emftest::RunResult plain = emftest::convert(file, without);
    emftest::RunResult ext = emftest::convert(file, with);
    emftest::RunResult stripped = emftest::without_extended(ext);
    EXPECT_EQ(stripped.calls.size(), plain.calls.size()) << "extended output less its extended calls";
    // Walks only the shared length, as a size mismatch does not stop the function. It ends at the
    // first difference, since one missing call would shift all later ones.
    for (size_t i = 0; i < std::min(stripped.calls.size(), plain.calls.size()); ++i) {
        const emftest::Call &a = stripped.calls[i], &b = plain.calls[i];
        if (a.routine != b.routine || a.args != b.args || a.payload != b.payload || a.text != b.text) {
            ADD_FAILURE() << "call " << i << " differs: " << emftest::brief(a) << " against " << emftest::brief(b);
            break;
        }
    }
    EXPECT_EQ(stripped.errors, plain.errors);
    EXPECT_EQ(stripped.read_statuses, plain.read_statuses);
    EXPECT_EQ(stripped.read_ends, plain.read_ends);
    std::vector<std::string> out;
    for (const emftest::Call& c : ext.calls) {
        if (!emftest::is_extended_call(c)) continue;
        bool preamble = (c.routine == EMF_RTN_ITEM && c.code() == EMF_XITEM_RECORD) ||
                        (c.routine == EMF_RTN_ATTR && c.code() == EMF_XATTR_FRAME);
        if (preamble && !all) continue;
        out.push_back(emftest::brief(c));
    }
    return out;
}

}  // namespace xtest
