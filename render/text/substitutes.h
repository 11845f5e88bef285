#pragma once
// The renderer's own table of Windows faces and their stand-ins, and the CSS names made from
// it: what the native font lookup and the browser build share.

#include <cstdint>
#include <string>

namespace emfrender::text {

// Lower-case ASCII letters of s (other bytes kept).
std::string lower_ascii(const std::string& s);

// The CSS generic family of a LOGFONT family code.
const char* generic_of(uint16_t family_code);

// Appends a quoted CSS family name, after ", " when css is not empty.
void append_css_name(std::string& css, const std::string& name);

// The CJK family that draws a double-byte code page, or null for other code pages.
const char* cjk_family(uint32_t code_page);

// Whether a family is an installed one (found through fontconfig, not a file of the table)
// that the table draws in place of a Windows face; compared without case.
bool is_stand_in(const std::string& family);

}  // namespace emfrender::text
