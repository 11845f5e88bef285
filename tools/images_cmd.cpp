/*
 * Turns the images embedded in an EMF file into viewable BMP files, by running a whole conversion
 * and listening to the calls it makes. run_images reads the file into memory, prepares the folder,
 * loads the module and hands run_document an ImageWriter as the call sink. The writer remembers
 * positions and numbers from earlier calls and acts on a later one, so it depends on the order in
 * which calls arrive. Bitmaps are read back through the module's stream, pattern brushes straight
 * from the file bytes; both end in write_bmp, which counts successes and failures for the exit
 * status.
 */
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands.h"
#include "driver.h"
#include "host_file.h"
#include "le32.h"
#include "module_api.h"
#include "output_file.h"

namespace {

namespace fs = std::filesystem;

const char kHelp[] =
    "usage: emfilter images FILE.emf -o DIR [--module PATH]\n"
    "\n"
    "Converts FILE.emf as a host engine does and writes every embedded image the filter\n"
    "announces as a Windows bitmap file that any image viewer opens:\n"
    "\n"
    "  DIR/image-N.bmp   N is the image number the filter gave (routines 49, 50, 75).\n"
    "\n"
    "Bitmap records (EMR_BITBLT, EMR_STRETCHBLT, EMR_MASKBLT, EMR_PLGBLT,\n"
    "EMR_SETDIBITSTODEVICE, EMR_STRETCHDIBITS, EMR_ALPHABLEND) are read back through the\n"
    "embedded image stream (VwDoSpecial with the two file positions of routine 99) while\n"
    "the filter places them; the file is a BITMAPFILEHEADER followed by the stream's bytes.\n"
    "Image pattern brushes are written from the stretch of FILE.emf that their description\n"
    "(routine 44) names. DIR is made when it does not exist; files there are replaced.\n"
    "One line per image written goes to stdout.\n"
    "\n"
    "options:\n"
    "  -o, --output DIR   the folder to write into (required)\n"
    "  --module PATH      load this module instead of the libemfilter.so beside the tool\n"
    "                     (or the one named by the EMFILTER_MODULE environment variable)\n"
    "  -h, --help         this text\n"
    "\n"
    "exit status:\n"
    "  0  every announced image was written and the conversion reported no error\n"
    "  1  errors were reported to routine 20, or an image could not be written\n"
    "  2  usage error, or the module cannot be loaded\n"
    "  3  the file is not an EMF file\n"
    "  4  the file cannot be read\n";

// Sizes of a BITMAPFILEHEADER and a BITMAPINFOHEADER. The second is also the least number of bytes
// an image must have before its header fields are used.
constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;
// This and the next constant are values of the header's biCompression field, at offset 16. With a
// 40-byte header the colour masks follow it as separate words: three for this value, four for the
// next.
constexpr uint32_t kBitfields = 3;
constexpr uint32_t kAlphaBitfields = 6;
constexpr uint32_t kTagImageAt = 193;
constexpr uint32_t kJpeg = 4;
constexpr uint32_t kPng = 5;

struct Args {
    std::string file;
    std::string out;
    std::string module;
};

// Returns -1 when the command should go on, otherwise the exit status to leave with, so help gives
// 0 without looking at later arguments. A lone "-" counts as a file name, and a repeated -o or
// --module replaces the earlier value.
int parse(int argc, char** argv, Args& a) {
    for (int i = 1; i < argc; ++i) {
        std::string o = argv[i];
        if (o == "-h" || o == "--help") {
            std::fputs(kHelp, stdout);
            return kExitOk;
        } else if (o == "-o" || o == "--output" || o == "--module") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "emfilter images: %s needs a path\n", o.c_str());
                return kExitUsage;
            }
            (o == "--module" ? a.module : a.out) = argv[++i];
        } else if (o.size() > 1 && o[0] == '-') {
            std::fprintf(stderr, "emfilter images: unknown option '%s' (see emfilter images --help)\n", o.c_str());
            return kExitUsage;
        } else if (a.file.empty()) {
            a.file = o;
        } else {
            std::fprintf(stderr, "emfilter images: one file at a time ('%s' and '%s' given)\n", a.file.c_str(),
                         o.c_str());
            return kExitUsage;
        }
    }
    if (a.file.empty()) {
        std::fprintf(stderr, "emfilter images: no file given (see emfilter images --help)\n");
        return kExitUsage;
    }
    if (a.out.empty()) {
        std::fprintf(stderr, "emfilter images: no output folder given (-o DIR)\n");
        return kExitUsage;
    }
    return -1;
}

// Reads past the end give 0 instead of failing, so callers can probe fields of short data. The
// size is compared by subtraction because at + 4 could wrap: with 10 bytes and at = 8, 10 - 8 = 2
// is less than 4 and the result is 0.
uint32_t le32(const std::vector<uint8_t>& b, uint64_t at) {
    if (at > b.size() || b.size() - at < 4) return 0;
    return emfhost::le32(b.data() + at);
}
uint16_t le16(const std::vector<uint8_t>& b, uint64_t at) {
    if (at > b.size() || b.size() - at < 2) return 0;
    return uint16_t(b[at] | b[at + 1] << 8);
}
// Stores v lowest byte first and does not check the range: the caller must make sure that at + 4
// bytes exist.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// A BITMAPFILEHEADER for a file of `size` bytes whose pixel bits start at `bits_at`.
std::vector<uint8_t> file_header(uint64_t size, uint64_t bits_at) {
    // Zero filling also sets the two reserved words at offsets 6 and 8, which the format wants as
    // 0.
    std::vector<uint8_t> h(kFileHeaderSize, 0);
    h[0] = 'B';
    h[1] = 'M';
    put32(h, 2, uint32_t(size));
    put32(h, 10, uint32_t(bits_at));
    return h;
}

// Bytes of the colour table and masks that a BITMAPINFO holds after its header.
uint64_t table_bytes(const std::vector<uint8_t>& info) {
    uint32_t header = le32(info, 0);
    uint16_t depth = le16(info, 14);
    uint32_t compression = le32(info, 16);
    uint32_t used = le32(info, 32);
    uint64_t masks = 0;
    if (header == kInfoHeaderSize && compression == kBitfields) masks = 12;
    if (header == kInfoHeaderSize && compression == kAlphaBitfields) masks = 16;
    // biClrUsed wins when it is set; otherwise a depth up to 8 implies a full table. An 8-bit
    // image with 0 there has 256 entries, so 1024 bytes, while a 24-bit one has none. The 64-bit
    // sum cannot overflow even with the largest 32-bit count.
    uint64_t colours = used ? used : depth <= 8 ? (uint64_t(1) << depth) : 0;
    return masks + 4 * colours;
}

// A colour table shorter than the one the header implies (biClrUsed 0 with fewer than 2^n
// entries) is declared by its real count in the copy written, so that readers that follow
// biClrUsed find the bits where they are.
void declare_short_table(std::vector<uint8_t>& bytes, uint64_t info_size, std::string& note) {
    uint32_t header = le32(bytes, 0);
    uint16_t depth = le16(bytes, 14);
    if (bytes.size() < kInfoHeaderSize || le32(bytes, 32) != 0 || depth > 8 || info_size < header) return;
    // biClrUsed is known to be 0 here, so table_bytes counted a full table, and taking that away
    // leaves just the mask bytes.
    uint64_t masks = table_bytes(bytes) - 4 * (uint64_t(1) << depth);
    // Counts the whole entries between the header and the bits. For an 8-bit image with info_size
    // 104 and a 40-byte header, (104 - 40) / 4 = 16 entries are present. The inner min keeps the
    // unsigned subtraction from going below zero when the masks would not fit.
    uint64_t present = (info_size - header - std::min(masks, info_size - header)) / 4;
    // With no entries there is no count to declare, since 0 would still mean a full table; a
    // complete table needs no change.
    if (present == 0 || present >= (uint64_t(1) << depth)) return;
    put32(bytes, 32, uint32_t(present));
    note += " (colour count set to the " + std::to_string(present) + " entries present)";
}

// The bits of a BI_JPEG or BI_PNG bitmap are a whole image file of their own: written beside.
void write_embedded(const fs::path& bmp, const std::vector<uint8_t>& bytes, uint64_t info_size, std::string& note);

std::string describe(const std::vector<uint8_t>& info) {
    // A negative height marks a top-down bitmap, so its absolute value is shown: -200 prints as
    // 200. It is negated in 64 bits because the smallest 32-bit value has no positive counterpart.
    int32_t w = int32_t(le32(info, 4)), h = int32_t(le32(info, 8));
    return std::to_string(w) + "x" + std::to_string(h < 0 ? -int64_t(h) : int64_t(h)) + ", " +
           std::to_string(le16(info, 14)) + " bits";
}

// Joins head and body so that the file goes out in a single write. An empty head writes the body
// alone, as write_embedded needs for its copy.
bool write_file(const fs::path& path, const std::vector<uint8_t>& head, const std::vector<uint8_t>& body,
                std::string& why) {
    std::string data(head.begin(), head.end());
    data.append(body.begin(), body.end());
    return write_whole_file(path.string(), data, why);
}

void write_embedded(const fs::path& bmp, const std::vector<uint8_t>& bytes, uint64_t info_size, std::string& note) {
    uint32_t compression = le32(bytes, 16);
    // Nothing is done for other compressions, or when no bytes follow the header part.
    if ((compression != kJpeg && compression != kPng) || info_size >= bytes.size()) return;
    fs::path copy = bmp;
    // The copy keeps the image's number: image-3.bmp gets image-3.jpg or image-3.png beside it.
    copy.replace_extension(compression == kJpeg ? ".jpg" : ".png");
    std::vector<uint8_t> bits(bytes.begin() + std::ptrdiff_t(info_size), bytes.end());
    std::string why;
    // The copy is an extra: if it cannot be written, the note stays as it was and the failed count
    // does not change.
    if (write_file(copy, {}, bits, why)) note += " (its " + std::string(compression == kJpeg ? "JPEG" : "PNG") +
                                                 " bits also as " + copy.filename().string() + ")";
}

// Collects the announced images while the document is converted, reading each bitmap back
// through the embedded image stream during its placement call.
class ImageWriter : public emfhost::CallSink {
public:
    ImageWriter(const std::vector<uint8_t>& file, fs::path dir) : file_(file), dir_(std::move(dir)) {}

    // Must point at the running session before a bitmap is placed, since bitmap() calls the module
    // through it; while it is null, bitmaps are counted as failed. Pattern brushes do not need it.
    emfhost::HostSession* session = nullptr;
    int written = 0;
    int failed = 0;

    // Works as a small state machine. A tagged call leaves the two file positions for the next
    // placement, and an image-begin call leaves the kind and number that a pattern description,
    // which is handled without a number of its own, relies on. A placement carries its number in
    // its second argument.
    void on_call(const emfhost::Call& c) override {
        if (c.routine == EMF_RTN_TAGGED && c.args.size() == 4 && c.args[0] == kTagImageAt) {
            base_ = c.args[2];
            pos_ = c.args[3];
            have_position_ = true;
        } else if (c.routine == EMF_RTN_IMAGE_BEGIN && c.args.size() >= 2) {
            kind_ = c.args[0];
            number_ = c.args[1];
        } else if (c.routine == EMF_RTN_IMAGE_PLACE && c.args.size() >= 2) {
            if (have_position_) bitmap(c.args[1]);
            // The positions serve one placement. Without this reset, a later placement that had no
            // positions of its own would read the previous bitmap again under a new number.
            have_position_ = false;
        } else if (c.routine == EMF_RTN_PATTERN_DESC && kind_ == EMF_IMAGE_PATTERN) {
            pattern(number_, c.payload);
        }
    }

private:
    fs::path name(uint32_t number) const { return dir_ / ("image-" + std::to_string(number) + ".bmp"); }

    // Records the failure and returns, so one bad image does not stop the conversion or the images
    // after it.
    void fail(uint32_t number, const std::string& why) {
        std::fprintf(stderr, "emfilter images: image %u not written: %s\n", number, why.c_str());
        ++failed;
    }

    void done(uint32_t number, const char* what, const std::vector<uint8_t>& info, uint64_t bytes,
              const std::string& note) {
        std::printf("%s  %s %s, %llu bytes%s\n", name(number).string().c_str(), what, describe(info).c_str(),
                    static_cast<unsigned long long>(bytes), note.c_str());
        ++written;
    }

    // Runs inside the placement call and calls back into the module from there: opens the stream,
    // measures it, reads it whole and closes it before any file is written. Every return after a
    // successful open must close the stream first.
    void bitmap(uint32_t number) {
        if (!session) return fail(number, "no document to read it from");
        const emfhost::ModuleApi& api = session->api;
        void* stream = nullptr;
        if (api.DoSpecial(session->input, base_, &stream, pos_, 0, 0, session->proc) != 0 || !stream)
            return fail(number, "the filter could not open its image stream");
        uint32_t total = 0;
        // Seeking to the end and asking for the position gives the length; the seek back to 0 is
        // needed before reading.
        api.SpecialSeek(stream, 2, 0);
        api.SpecialTell(stream, &total);
        api.SpecialSeek(stream, 0, 0);
        // A stream can hold no more real bytes than its two stretches of the file.
        if (uint64_t(total) > 2 * uint64_t(file_.size())) {
            api.SpecialClose(stream);
            return fail(number, "its stream of " + std::to_string(total) + " bytes is larger than the file can hold");
        }
        // Allocated only after the size check above, so a wrong length cannot ask for memory out
        // of proportion to the file.
        std::vector<uint8_t> bytes(total);
        uint32_t got = 0;
        while (got < total) {
            uint32_t n = 0;
            // Reads at most 1 MiB at a time, which also keeps the length within int32_t. A read
            // that yields nothing ends the loop, so a stream shorter than announced cannot hang
            // it.
            api.SpecialRead(stream, bytes.data() + got, int32_t(std::min<uint32_t>(total - got, 1u << 20)), &n);
            if (n == 0) break;
            got += n;
        }
        api.SpecialClose(stream);
        // Drops the zero-filled tail after a short read, so that got is the true size in the
        // calculations below.
        bytes.resize(got);
        if (got < kInfoHeaderSize) return fail(number, "its stream holds no bitmap header");

        // The stream is the BITMAPINFO (header and what the filter kept of the rest), then the bits.
        uint64_t record = base_;
        // pos_ is the file position of four 32-bit fields in the record; the fourth, at + 12, is
        // the size of the bits, and the first, used further down, is the offset of the BITMAPINFO
        // from the record's start.
        uint64_t bits_size = le32(file_, uint64_t(pos_) + 12);
        // Whatever precedes the bits is the header part: 340 bytes read with 300 bytes of bits
        // leave 40. When the stream is shorter than the bits the record claims, the size is worked
        // out from the header's own fields instead.
        uint64_t info_size = bits_size <= got ? got - bits_size : le32(bytes, 0) + table_bytes(bytes);
        std::vector<uint8_t> info(bytes.begin(), bytes.begin() + std::ptrdiff_t(std::min<uint64_t>(info_size, got)));
        std::string note;
        // Deep images travel with their header alone; bit-field masks that the image needs to
        // be decoded are put back from the record.
        uint32_t compression = le32(bytes, 16);
        uint64_t masks = compression == kBitfields ? 12 : compression == kAlphaBitfields ? 16 : 0;
        // Masks are added only when the header part is exactly 40 bytes; a longer one already
        // holds something after the header, and inserting would shift it.
        if (masks && le32(bytes, 0) == kInfoHeaderSize && info_size == kInfoHeaderSize) {
            uint64_t at = record + le32(file_, pos_) + kInfoHeaderSize;
            // Tested by subtraction against the file's end, because the offset comes from the
            // record itself.
            if (at <= file_.size() && file_.size() - at >= masks) {
                bytes.insert(bytes.begin() + std::ptrdiff_t(kInfoHeaderSize), file_.begin() + std::ptrdiff_t(at),
                             file_.begin() + std::ptrdiff_t(at + masks));
                // Keeps info_size in step with the inserted bytes. With three masks it goes from
                // 40 to 52, so the file header will place the bits at 14 + 52 = 66.
                info_size += masks;
                note = " (bit-field masks taken from the record)";
            }
        }
        write_bmp(number, "bitmap", info, bytes, info_size, note);
    }

    // The description holds the brush's offset and length in the input file at 672 and 676, so the
    // bitmap is copied from file_ without opening a stream.
    void pattern(uint32_t number, const std::vector<uint8_t>& desc) {
        if (desc.size() < EMF_PATTERN_DESC_SIZE) return fail(number, "its description is short");
        uint64_t at = le32(desc, 672), length = le32(desc, 676);
        if (at > file_.size() || file_.size() - at < length)
            return fail(number, "the stretch it names (" + std::to_string(length) + " bytes at " +
                                    std::to_string(at) + ") runs past the end of the file");
        std::vector<uint8_t> bytes(file_.begin() + std::ptrdiff_t(at), file_.begin() + std::ptrdiff_t(at + length));
        if (bytes.size() < kInfoHeaderSize) return fail(number, "the stretch it names holds no bitmap header");
        // Capped at the bytes available, because a header may imply a longer colour table than the
        // stretch contains.
        uint64_t info_size = std::min<uint64_t>(le32(bytes, 0) + table_bytes(bytes), bytes.size());
        write_bmp(number, "pattern brush", bytes, bytes, info_size, "");
    }

    // Writes DIR/image-N.bmp: a file header, then the BITMAPINFO (info_size bytes) and the
    // bits; shown is the header the line on stdout describes.
    void write_bmp(uint32_t number, const char* what, const std::vector<uint8_t>& shown, std::vector<uint8_t>& bytes,
                   uint64_t info_size, std::string note) {
        // Must come before the write, since it changes the header in place. It overwrites a field
        // without adding bytes, so info_size and the sizes computed next stay right.
        declare_short_table(bytes, info_size, note);
        std::vector<uint8_t> head = file_header(kFileHeaderSize + bytes.size(), kFileHeaderSize + info_size);
        std::string why;
        if (!write_file(name(number), head, bytes, why)) return fail(number, why);
        // Runs once the BMP is on disk and before done(), because it may add to the note that
        // done() prints.
        write_embedded(name(number), bytes, info_size, note);
        done(number, what, shown, head.size() + bytes.size(), note);
    }

    // A reference, not a copy: the caller's bytes must outlive the writer and stay unchanged while
    // it runs.
    const std::vector<uint8_t>& file_;
    fs::path dir_;
    // File positions from the latest tagged call: the start of the bitmap's record, and the place
    // of its offset and size fields.
    uint32_t base_ = 0, pos_ = 0;
    bool have_position_ = false;
    uint32_t kind_ = 0, number_ = 0;
};

}  // namespace

int run_images(int argc, char** argv) {
    Args a;
    if (int st = parse(argc, argv, a); st >= 0) return st;

    std::vector<uint8_t> bytes;
    if (!emfhost::read_file(a.file, bytes)) {
        std::fprintf(stderr, "emfilter: cannot read %s: %s\n", a.file.c_str(), std::strerror(errno));
        return kExitUnreadable;
    }
    std::error_code ec;
    fs::create_directories(a.out, ec);
    // The outcome of creating the folder is not consulted; what counts is that a folder is there
    // now, so an existing one is accepted and a plain file of that name is refused.
    if (!fs::is_directory(a.out, ec)) {
        std::fprintf(stderr, "emfilter images: %s is not a folder that can be written into\n", a.out.c_str());
        return kExitErrors;
    }

    emfhost::LoadedModule module;
    std::string module_path = load_filter_module(a.module, module);
    if (module_path.empty()) return kExitUsage;

    emfhost::MemoryFile file(bytes);
    ImageWriter writer(bytes, a.out);
    emfhost::RunOptions o;
    o.sink = &writer;
    // The writer is built before a session exists, so this hook gives it the pointer once the run
    // has one.
    o.after_section = [&writer](emfhost::HostSession& s) { writer.session = &s; };
    emfhost::RunResult r = emfhost::run_document(module.api, file, o);
    // The run is over, so the writer must not keep a pointer to its session.
    writer.session = nullptr;
    // Tested before the open status, so an allocation failure is reported as such and gives status
    // 1.
    if (r.alloc_failed || r.no_input) {
        std::fprintf(stderr, "emfilter: %s: the module could not allocate its %s\n", a.file.c_str(),
                     r.alloc_failed ? "document record" : "input block");
        return kExitErrors;
    }
    if (r.left_in != emfhost::Stage::Open && r.open_status == EMF_STATUS_NOT_EMF) {
        std::fprintf(stderr, "emfilter: %s is not an EMF file\n", a.file.c_str());
        return kExitNotEmf;
    }
    // Printed even when some images failed or none were found, so the count on stdout is what was
    // really written.
    std::printf("%d image%s written to %s\n", writer.written, writer.written == 1 ? "" : "s", a.out.c_str());
    if (!r.errors.empty())
        std::fprintf(stderr, "emfilter images: %zu error%s reported while converting %s\n", r.errors.size(),
                     r.errors.size() == 1 ? "" : "s", a.file.c_str());
    // One failed image or one reported error is enough for status 1, even if other images were
    // written.
    return (writer.failed || !r.errors.empty()) ? kExitErrors : kExitOk;
}
