#pragma once
// The renderer's own table of Windows faces and their stand-ins, and the CSS names made from
// it: what the native font lookup and the browser build share.

#include <cstdint>
#include <string>
#include <vector>

#include "render/text/fonts.h"

namespace emfrender::text {

// Lower-case ASCII letters of s (other bytes kept).
std::string lower_ascii(const std::string& s);

// The CSS generic family of a LOGFONT family code.
const char* generic_of(uint16_t family_code);

// Appends a quoted CSS family name, after ", " when css is not empty.
void append_css_name(std::string& css, const std::string& name);

// The CJK family that draws a double-byte code page, or null for other code pages.
const char* cjk_family(uint32_t code_page);

// What the table says of a request.
struct TableAnswer {
    // The request's face has a stand-in in the table (a picture font asked for in a text
    // character set has none: it is drawn as text in an ordinary face).
    bool in_table = false;
    Substitute sub;
    // The Windows face as text, and the CSS generic family of the run.
    std::string display, generic;
};
TableAnswer table_answer(const FontRequest& q);

// The CSS family list of a run: the Windows face, the family drawn when it is another one,
// and the generic family (alone when there is no face name).
std::string css_family_list(const std::string& display, const std::string& family, const std::string& generic);

// The Windows faces of the table, in its order (UTF-8).
std::vector<std::string> table_faces();

// Whether a family is an installed one (found through fontconfig, not a file of the table)
// that the table draws in place of a Windows face; compared without case.
bool is_stand_in(const std::string& family);

}  // namespace emfrender::text
