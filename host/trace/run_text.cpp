/*
 * Turns the units of a text run back into UTF-8. decode_run walks the run and lets each unit's
 * character-set code choose between a code page conversion through iconv and a direct code point.
 * A unit that fails to decode becomes U+FFFD, so one bad character does not lose the rest.
 */
#include "trace/run_text.h"

#include <iconv.h>

#include <memory>
#include <string>

namespace emfhost {
namespace {

constexpr uint32_t kUtf16 = 0x14B00000u;
constexpr uint32_t kSymbolSet = 0x2000u;
constexpr uint32_t kReplacement = 0xFFFD;

// A code page converter to UTF-8, opened on first use.
class CodePage {
public:
    explicit CodePage(uint32_t page) : page_(page) {}
    CodePage(const CodePage&) = delete;
    CodePage& operator=(const CodePage&) = delete;
    ~CodePage() {
        if (cd_ != iconv_t(-1)) iconv_close(cd_);
    }

    // Appends the character of one or two bytes, or U+FFFD when it does not decode.
    void append(std::string& out, const char* bytes, size_t n) {
        if (!opened_) {
            // Set before the attempt, so a page iconv does not know is tried once and then yields
            // U+FFFD for its characters.
            opened_ = true;
            std::string name = "CP" + std::to_string(page_);
            cd_ = iconv_open("UTF-8", name.c_str());
        }
        if (cd_ == iconv_t(-1)) return append_utf8(out, kReplacement);
        char buf[16];
        char* in = const_cast<char*>(bytes);
        char* to = buf;
        size_t in_left = n, out_left = sizeof buf;
        // Puts the converter back in its initial state, so an earlier failed character cannot
        // affect this one.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd_, &in, &in_left, &to, &out_left) == size_t(-1) || in_left != 0 || to == buf)
            return append_utf8(out, kReplacement);
        out.append(buf, size_t(to - buf));
    }

private:
    uint32_t page_;
    bool opened_ = false;
    iconv_t cd_ = iconv_t(-1);
};

}  // namespace

void append_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        // U+00E9 gives C3 A9: the top bits 3 go into the lead byte and the low six, 0x29, into the
        // next.
        out += char(0xC0 | cp >> 6);
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | cp >> 12);
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | cp >> 18);
        out += char(0x80 | (cp >> 12 & 0x3F));
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

std::string decode_run(const std::vector<RunChar>& chars) {
    std::string out;
    uint32_t open_page = 0;
    std::unique_ptr<CodePage> page;
    for (size_t i = 0; i < chars.size(); ++i) {
        uint32_t u = chars[i].unit & 0xFFFFu, set = chars[i].charset;
        uint32_t hi = set >> 16;
        bool utf16 = set == kUtf16;
        // The upper half holds 0x1000 plus the page: 0x14E40000 gives 0x4E4, page 1252. kUtf16
        // lies in the same range, so it is excluded first.
        bool code_page = !utf16 && hi >= 0x1000u && hi < kSymbolSet;
        bool double_byte = code_page && (set & 0xFFFFu) == 0;
        if (u < 0x80) {
            append_utf8(out, u);
        } else if (code_page && (u < 0x100 || double_byte)) {
            uint32_t number = hi - 0x1000u;
            // The converter is kept while the page stays the same; replacing it closes the old
            // one.
            if (!page || open_page != number) {
                page = std::make_unique<CodePage>(number);
                open_page = number;
            }
            // High byte first, so unit 0x82A0 is converted as 82 A0.
            char bytes[2] = {char(u >> 8), char(u & 0xFF)};
            if (u < 0x100) page->append(out, bytes + 1, 1);
            else page->append(out, bytes, 2);
        } else if (u >= 0xD800 && u < 0xDC00 && i + 1 < chars.size() && chars[i + 1].charset == set &&
                   (chars[i + 1].unit & 0xFFFFu) >= 0xDC00 && (chars[i + 1].unit & 0xFFFFu) < 0xE000) {
            // Consumes the low half too. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            uint32_t low = chars[++i].unit & 0xFFFFu;
            append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        } else if (u >= 0xD800 && u < 0xE000) {
            append_utf8(out, kReplacement);
        } else {
            // UTF-16, the symbol set (its bytes shown as Latin-1) and wide units outside a code page.
            append_utf8(out, u);
        }
    }
    return out;
}

}  // namespace emfhost
