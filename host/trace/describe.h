#pragma once
// Decoding of host routine calls: the routine's name and, for every item, attribute,
// description and value the module passes, each field by name. One decoding feeds
// every trace sink, so the text and JSON forms never disagree.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace emfhost {

struct Member;

// One decoded value. Text forms are fixed, so traces diff cleanly.
struct Value {
    enum class Kind {
        Int,     // a signed decimal number
        Hex,     // a number shown as 0x followed by 8 hex digits (colours, codes, flag words)
        Name,    // a name from a fixed set (styles, kinds, flags joined by '|')
        Text,    // characters taken from the file, quoted
        Ratio,   // numerator/denominator
        Point,   // (x,y)
        Rect,    // (left,top,right,bottom)
        Object,  // named members
        Array,   // a list of values
    };
    Kind kind = Kind::Int;
    int64_t n[4] = {0, 0, 0, 0};
    std::string s;
    std::vector<Member> members;
    std::vector<Value> items;

    // Constructors of each kind.
    static Value integer(int64_t v);
    static Value hex(uint32_t v);
    static Value name(std::string v);
    static Value text(std::string utf8);
    static Value ratio(uint32_t packed);
    static Value point(int64_t x, int64_t y);
    static Value rect(int64_t l, int64_t t, int64_t r, int64_t b);
    static Value object();
    static Value array();
    // Appends a member (Object) and returns this value.
    Value& add(std::string key, Value v);
    // Appends an item (Array) and returns this value.
    Value& push(Value v);
};

// A named member of an Object value.
struct Member {
    std::string key;
    Value value;
};

// A host call as the decoders see it: routine ID, the arguments before the user pair,
// and the bytes passed by reference (payload, description, face name), if any.
struct CallView {
    int routine = 0;
    std::span<const uint64_t> args;
    std::span<const uint8_t> data;
    // The answer the host gave (routine 5: the stop answer; routine 91: the pattern id).
    bool has_answer = false;
    int64_t answer = 0;
    // For characters: the last character-set code of host routine 90 (0 before any).
    uint32_t charset = 0;
};

// What a call means: routine name, code and code name for items and attributes, fields.
struct Description {
    int routine = 0;
    std::string routine_name;
    bool has_code = false;
    uint16_t code = 0;
    std::string code_name;
    std::vector<std::pair<std::string, Value>> fields;
};

// Decodes one call. Payloads of an unexpected size are shown as raw bytes, never over-read.
Description describe(const CallView& call);
// The same into out, whose storage is reused (for decoding call after call).
void describe(const CallView& call, Description& out);

// The routine's name ("item", "attr", "error", ...; "routine_N" when unknown).
std::string routine_name(int routine);
// The name of an item code (host routine 38), or "" when unknown.
std::string item_name(uint16_t code);
// The name of an attribute code (host routine 39), or "" when unknown.
std::string attr_name(uint16_t code);
// The name of an EMF record type ("EMR_POLYLINE16"), or "EMR_<n>" when unknown.
std::string record_name(uint32_t type);
// The name of a points kind (the first word of item 0x0307), null for a kind without one.
const char* points_kind_name(uint32_t kind);
// The plain-words meaning of an error code of host routine 20.
std::string error_meaning(uint32_t code);

// Renders a value in the trace's text form.
std::string to_text(const Value& v);
// Renders a value as JSON.
std::string to_json(const Value& v);
// Quotes and escapes a string for JSON.
std::string json_string(const std::string& s);
// The three renderings above, appended to out.
void append_text(std::string& out, const Value& v);
void append_json(std::string& out, const Value& v);
void append_json_string(std::string& out, std::string_view s);

}  // namespace emfhost
