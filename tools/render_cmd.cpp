/*
 * Turns the svg, png, pdf and convert command lines into conversions of EMF pictures. The four
 * entry points at the end call run, which parses the options, settles one output format and one
 * place for the output, and loads the filter module and the parts before a picture is touched. It
 * then hands over to single or batch, and both give their jobs to convert, which reads a picture,
 * builds its scene, writes the output and returns an Outcome instead of printing. Batch workers
 * draw jobs from an atomic counter and record outcomes under one mutex. Exit statuses travel back
 * as return values, the highest winning in a batch.
 */
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "commands.h"
#include "host_file.h"
#include "module_api.h"
#include "output_file.h"
#include "render/emz.h"
#include "render/limits/limits.h"
#include "render/render.h"
#include "render/scene/markup.h"
#include "render/text/text.h"

namespace {

namespace fs = std::filesystem;

enum class Format { Svg, Png, Pdf };

const char* name_of(Format f) { return f == Format::Svg ? "svg" : f == Format::Png ? "png" : "pdf"; }
const char* upper_name_of(Format f) { return f == Format::Svg ? "SVG" : f == Format::Png ? "PNG" : "PDF"; }

// The lambda takes an unsigned char because std::tolower is undefined for negative values, which
// bytes of non-ASCII file names would be where char is signed.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// The format a file name's extension names, if any.
std::optional<Format> format_of_name(const std::string& path) {
    // The extension comes with its dot and is the last one alone, so "a.b.SVG" gives ".svg". A
    // name that is nothing but ".svg" has no extension for std::filesystem and therefore names no
    // format.
    std::string ext = lower(fs::path(path).extension().string());
    if (ext == ".svg") return Format::Svg;
    if (ext == ".png") return Format::Png;
    if (ext == ".pdf") return Format::Pdf;
    return std::nullopt;
}

// True for the names of pictures a folder is searched for.
bool is_picture_name(const fs::path& p) {
    // The name matters for the files found in a folder, and for run's refusal of an output that
    // looks like a picture. A file given by name is not put to this test: its content decides.
    std::string ext = lower(p.extension().string());
    return ext == ".emf" || ext == ".emz";
}

// print_help joins these texts in a fixed order: the subcommand's own, the inputs, the common
// options, those for convert and PNG where they apply, and the exit statuses. Each text after the
// first begins with an empty line, which separates it from the one before.
const char kSvgHelp[] =
    "usage: emfilter svg [OPTIONS] FILE [-o OUT.svg]\n"
    "       emfilter svg [OPTIONS] FILE|DIR... -o OUTDIR\n"
    "\n"
    "Converts EMF pictures to SVG 1.1: the filter module is driven as a host engine drives\n"
    "it and its drawing calls are drawn. The document is self-contained; its width and\n"
    "height are the physical size of the picture's frame in millimetres and its viewBox\n"
    "the frame in device units.\n";

const char kPngHelp[] =
    "usage: emfilter png [OPTIONS] FILE [-o OUT.png]\n"
    "       emfilter png [OPTIONS] FILE|DIR... -o OUTDIR\n"
    "\n"
    "Converts EMF pictures to PNG: the frame of the picture fills the whole image, on white\n"
    "unless --background says otherwise. Size: --width and --height both give exactly that\n"
    "size; one of them keeps the frame's aspect ratio; --dpi N makes N pixels per inch of\n"
    "the frame's physical size; --zoom Z makes Z times the physical size at 96 pixels per\n"
    "inch (or Z times what the other size options give); otherwise the long side is 800\n"
    "pixels. Anti-aliased unless --aliased.\n";

const char kPdfHelp[] =
    "usage: emfilter pdf [OPTIONS] FILE [-o OUT.pdf]\n"
    "       emfilter pdf [OPTIONS] FILE|DIR... -o OUTDIR\n"
    "\n"
    "Converts EMF pictures to PDF: one page of the physical size of the picture's frame,\n"
    "with shapes as vector paths, text as text in embedded fonts and images at their\n"
    "resolution.\n";

const char kConvertHelp[] =
    "usage: emfilter convert [OPTIONS] FILE -o OUT.svg|OUT.png|OUT.pdf\n"
    "       emfilter convert [OPTIONS] FILE|DIR... -o OUTDIR --format svg|png|pdf\n"
    "\n"
    "Converts EMF pictures to the format that OUT's extension names, or that --format\n"
    "names (needed for an output folder or standard output). It takes the options of\n"
    "emfilter svg, png and pdf; the PNG ones only for PNG output.\n";

const char kInputsHelp[] =
    "\n"
    "One file goes to OUT, or to standard output without -o (or with -o -); '-' reads\n"
    "standard input. A file may be an EMF file or an EMZ file (EMF compressed with gzip),\n"
    "told apart by their content whatever their names. Several files, or a folder (its\n"
    "*.emf and *.emz files; with -r those of its folders too, their relative paths kept,\n"
    "links to folders not followed), go to OUTDIR/NAME.EXT, converted in parallel, with\n"
    "one summary line per file. An output is written whole or not at all: into a\n"
    "temporary file beside it, renamed when complete, so that a failure or an interruption\n"
    "leaves no partial file (an earlier one stays as it was).\n";

const char kCommonHelp[] =
    "\n"
    "options:\n"
    "  -o, --output PATH  the output file (one input), or the folder the outputs go into\n"
    "                     (several inputs, a folder, an existing folder or PATH/)\n"
    "  -r, --recursive    also convert the pictures in the folders inside a folder\n"
    "  -j, --jobs N       conversions at once in a batch (default: one per core)\n"
    "  --json             summaries as JSON Lines: file, output, status, exit, warnings\n"
    "                     (text and offset), message, milliseconds\n"
    "  -q, --quiet        no warnings, no summary lines and no progress line\n"
    "  --sheet            with an output folder: also OUTDIR/index.html, a contact sheet of\n"
    "                     every picture with its file name, status and warnings, beside\n"
    "                     the rendering of emf2svg-conv (kept in OUTDIR/emf2svg-conv/)\n"
    "                     when it is installed\n"
    "  --module PATH      load this module instead of the libemfilter.so beside the tool\n"
    "                     (or the one named by the EMFILTER_MODULE environment variable)\n"
    "  --gdi-fallback     a picture that carries EMF+ records (GDI+ drawing) is drawn from\n"
    "                     its GDI records instead, the fallback it carries for programs\n"
    "                     that do not read EMF+\n"
    "  -h, --help         this text\n"
    "  --version          the tool's version\n"
    "Options with a value may be written --option=value, and -oPATH or -jN.\n";

const char kPngOptions[] =
    "\n"
    "PNG options:\n"
    "  --width N, --height N   picture size in pixels (1 to 16384)\n"
    "  --dpi N                 pixels per inch of the frame's physical size (1 to 10000)\n"
    "  --zoom Z                Z times the size (0.001 to 1000)\n"
    "  --background COLOUR     the colour under the picture: #RGB, #RRGGBB, #RRGGBBAA, a\n"
    "                          CSS colour name, or transparent (default: white)\n"
    "  --aliased               hard pixel edges, as GDI draws, instead of anti-aliasing\n";

const char kConvertOptions[] =
    "\n"
    "convert options:\n"
    "  -f, --format FORMAT     svg, png or pdf, whatever OUT's name\n";

const char kStatusHelp[] =
    "\n"
    "Warnings (errors the filter reported, with the offset of their record in the file, and\n"
    "what was approximated) go to stderr for a single file and into the summary lines of a\n"
    "batch, identical ones (or ones that differ only in the image or offset they name)\n"
    "once with their count (JSON lists each); a summary line is\n"
    "'STATUS FILE -> OUTPUT (N warnings, T ms)'. On a terminal a batch also shows a\n"
    "progress line on stderr. The output does not depend on -j.\n"
    "\n"
    "exit status (of a batch: the highest of its files; the same fault gives the same\n"
    "status for one file and in a batch):\n"
    "  0  converted without error reports\n"
    "  1  the filter reported errors (what came before them is drawn), or an output could\n"
    "     not be written (a full disk, a folder that cannot be written into or made)\n"
    "  2  usage error: a bad option or value, an output that is an input or whose extension\n"
    "     names another format, several inputs to one output file, two inputs that would\n"
    "     write the same output, a folder without pictures; or the module cannot be loaded\n"
    "  3  the file is not an EMF file (an empty file included)\n"
    "  4  the file cannot be read (missing, a link to nothing, a folder on standard input,\n"
    "     a damaged or oversized EMZ file)\n";

// Filled by parse from left to right, so a repeated option keeps its last value, then completed by
// run. The conversions get it as const, which lets the threads of a batch read it without a lock.
struct Args {
    // The subcommand: svg, png, pdf or convert.
    std::string cmd;
    // The format the subcommand writes (svg, png, pdf); for convert, --format's.
    std::optional<Format> fixed;
    // Holds its real value once run has copied `fixed` into it, after the output's name has had
    // its say. The conversion code reads this field and not `fixed`.
    Format format = Format::Svg;
    std::vector<std::string> inputs;
    std::string out;
    std::string module;
    // Zero stands for "not given" here and in dpi and zoom. That works because parse accepts no
    // zero for any of them.
    int width = 0, height = 0;
    double dpi = 0, zoom = 0;
    emfrender::Rgba background = emfrender::kWhiteBackground;
    // The PNG-only option given first, for the message when the output is not PNG.
    std::string png_option;
    bool aliased = false;
    bool gdi_fallback = false;
    bool json = false;
    bool quiet = false;
    bool sheet = false;
    bool recursive = false;
    // Zero leaves the number of threads to batch, which then takes one per core.
    unsigned jobs = 0;
};

// The whole string has to be a number in the range: "12x" is refused because strtol stops at the x
// and *end is not the terminator. On failure `out` keeps its value.
bool parse_int(const char* s, long lo, long hi, long& out) {
    if (!s || !*s) return false;
    // strtol sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would otherwise refuse a good number.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(s, &end, 10);
    if (errno || *end || v < lo || v > hi) return false;
    out = v;
    return true;
}

bool parse_real(const char* s, double lo, double hi, double& out) {
    if (!s || !*s) return false;
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(s, &end);
    // The isfinite test is needed beside the range: strtod accepts "nan", and both comparisons
    // with a NaN are false, so it would pass as in range. errno also catches values too large or
    // too small for a double, such as 1e-400.
    if (errno || *end || !std::isfinite(v) || v < lo || v > hi) return false;
    out = v;
    return true;
}

// A colour as CSS writes it: #RGB, #RGBA, #RRGGBB, #RRGGBBAA, a basic name, or transparent.
bool parse_colour(std::string s, emfrender::Rgba& out) {
    s = lower(s);
    // The values are 0xRRGGBB without alpha. A name found here becomes opaque: orange, 0xFFA500,
    // gives 255, 165, 0 and the alpha 255.
    static const std::map<std::string, uint32_t> kNames = {
        {"black", 0x000000},  {"white", 0xFFFFFF},   {"red", 0xFF0000},     {"lime", 0x00FF00},
        {"green", 0x008000},  {"blue", 0x0000FF},    {"yellow", 0xFFFF00},  {"cyan", 0x00FFFF},
        {"aqua", 0x00FFFF},   {"magenta", 0xFF00FF}, {"fuchsia", 0xFF00FF}, {"silver", 0xC0C0C0},
        {"gray", 0x808080},   {"grey", 0x808080},    {"maroon", 0x800000},  {"olive", 0x808000},
        {"purple", 0x800080}, {"teal", 0x008080},    {"navy", 0x000080},    {"orange", 0xFFA500},
    };
    if (s == "transparent" || s == "none") {
        out = {0, 0, 0, 0};
        return true;
    }
    if (auto it = kNames.find(s); it != kNames.end()) {
        out = {uint8_t(it->second >> 16), uint8_t(it->second >> 8), uint8_t(it->second), 255};
        return true;
    }
    if (s.size() < 2 || s[0] != '#') return false;
    std::string hex = s.substr(1);
    // Checked before the conversion below, because strtoul would accept a sign and would stop at a
    // foreign character without telling.
    if (!std::all_of(hex.begin(), hex.end(), [](unsigned char c) { return std::isxdigit(c); })) return false;
    if (hex.size() == 3 || hex.size() == 4) {
        std::string wide;
        // Each digit is doubled, as CSS defines the short forms. "#f80" becomes "ff8800", gets
        // "ff" as its alpha below, and ends as 255, 136, 0, 255.
        for (char c : hex) wide += c, wide += c;
        hex = wide;
    }
    if (hex.size() == 6) hex += "ff";
    // Lengths other than 3, 4, 6 and 8 digits end here. Eight digits are exactly 32 bits, so the
    // conversion that follows cannot overflow.
    if (hex.size() != 8) return false;
    uint32_t v = uint32_t(std::strtoul(hex.c_str(), nullptr, 16));
    out = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    return true;
}

std::optional<Format> parse_format(std::string s) {
    s = lower(s);
    if (s == "svg") return Format::Svg;
    if (s == "png") return Format::Png;
    if (s == "pdf") return Format::Pdf;
    return std::nullopt;
}

void print_help(const Args& a) {
    // Tested before `fixed`, since "convert -f png -h" has already set `fixed` to PNG when the
    // help is printed and would otherwise show the help of the png subcommand.
    bool convert = a.cmd == "convert";
    std::fputs(convert                       ? kConvertHelp
               : a.fixed == Format::Svg ? kSvgHelp
               : a.fixed == Format::Png ? kPngHelp
                                        : kPdfHelp,
               stdout);
    std::fputs(kInputsHelp, stdout);
    std::fputs(kCommonHelp, stdout);
    if (convert) std::fputs(kConvertOptions, stdout);
    if (convert || a.fixed == Format::Png) std::fputs(kPngOptions, stdout);
    std::fputs(kStatusHelp, stdout);
}

// Returns the exit status when the command ends here, after the help or a usage error already
// reported, and -1 when the conversion should go on. Arguments are handled strictly in order, so
// --help stops at its place and an error before it wins.
int parse(int argc, char** argv, Args& a) {
    const char* cmd = a.cmd.c_str();
    bool convert = a.cmd == "convert";
    bool png = convert || a.fixed == Format::Png;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        std::string o = argv[i];
        // Moves `i` on to the value, so that the loop does not take it for an argument of its own.
        // The value is not examined: "-o -" takes the dash as the output. A missing value is
        // reported here, and callers just return.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "emfilter %s: %s needs a value\n", cmd, o.c_str());
                return nullptr;
            }
            return argv[++i];
        };
        auto number = [&](long hi, long& n) {
            const char* v = value();
            if (v && parse_int(v, 1, hi, n)) return true;
            // Reached with a null `v` when the value was missing. value() has already reported
            // that, so a second message is avoided.
            if (v) std::fprintf(stderr, "emfilter %s: %s needs a number from 1 to %ld\n", cmd, o.c_str(), hi);
            return false;
        };
        bool png_only = o == "--width" || o == "--height" || o == "--dpi" || o == "--zoom" || o == "--background" ||
                        o == "--aliased";
        // A lone "-" is standard input and not an option. The test for an empty argument comes
        // before o[0] is looked at, and once "--" was seen everything is an input, even a name
        // such as "-a.emf".
        if (!options || o == "-" || o.empty() || o[0] != '-') {
            a.inputs.push_back(o);
        } else if (o == "--") {
            options = false;
        } else if (o == "-h" || o == "--help") {
            print_help(a);
            return kExitOk;
        } else if (o == "--gdi-fallback") {
            a.gdi_fallback = true;
        } else if (o == "--json") {
            a.json = true;
        } else if (o == "-q" || o == "--quiet") {
            a.quiet = true;
        } else if (o == "--sheet") {
            a.sheet = true;
        } else if (o == "-r" || o == "--recursive") {
            a.recursive = true;
        } else if (o == "-o" || o == "--output" || o == "--module") {
            const char* v = value();
            if (!v) return kExitUsage;
            (o == "--module" ? a.module : a.out) = v;
        } else if (o == "-j" || o == "--jobs") {
            long n = 0;
            if (!number(1024, n)) return kExitUsage;
            a.jobs = unsigned(n);
        } else if (convert && (o == "-f" || o == "--format")) {
            const char* v = value();
            if (!v) return kExitUsage;
            a.fixed = parse_format(v);
            if (!a.fixed) {
                std::fprintf(stderr, "emfilter %s: %s needs svg, png or pdf, not '%s'\n", cmd, o.c_str(), v);
                return kExitUsage;
            }
        } else if (png && png_only) {
            // Kept because convert may learn its format after this option, from a later --format
            // or from the output's name. run looks at it when the format is known and names this
            // option if the output is not PNG.
            if (a.png_option.empty()) a.png_option = o;
            if (o == "--width" || o == "--height" || o == "--dpi") {
                // The limits the C entry point keeps too, with the same words.
                using emfrender::SizeOption;
                SizeOption which = o == "--width" ? SizeOption::Width : o == "--height" ? SizeOption::Height
                                                                                        : SizeOption::Dpi;
                long n = 0;
                if (!number(emfrender::size_option_max(which), n)) return kExitUsage;
                if (which == SizeOption::Dpi) a.dpi = double(n);
                else (which == SizeOption::Width ? a.width : a.height) = int(n);
            } else if (o == "--zoom") {
                const char* v = value();
                if (!v) return kExitUsage;
                if (!parse_real(v, 0.001, 1000, a.zoom)) {
                    std::fprintf(stderr, "emfilter %s: --zoom needs a number from 0.001 to 1000\n", cmd);
                    return kExitUsage;
                }
            } else if (o == "--background") {
                const char* v = value();
                if (!v) return kExitUsage;
                if (!parse_colour(v, a.background)) {
                    std::fprintf(stderr,
                                 "emfilter %s: --background needs #RGB, #RRGGBB, #RRGGBBAA, a colour name or "
                                 "transparent, not '%s'\n",
                                 cmd, v);
                    return kExitUsage;
                }
            } else {
                a.aliased = true;
            }
        } else if (png_only) {
            // The svg and pdf subcommands know the option but cannot use it, so it gets a message
            // of its own rather than "unknown option".
            std::fprintf(stderr, "emfilter %s: %s applies to PNG output (emfilter png or convert)\n", cmd, o.c_str());
            return kExitUsage;
        } else {
            std::fprintf(stderr, "emfilter %s: unknown option '%s' (see emfilter %s --help)\n", cmd, o.c_str(), cmd);
            return kExitUsage;
        }
    }
    if (a.inputs.empty()) {
        std::fprintf(stderr, "emfilter %s: no file given (see emfilter %s --help)\n", cmd, cmd);
        return kExitUsage;
    }
    // Not an exit status: run treats values from zero up as the end of the command. From here on
    // a.inputs holds at least one entry, which run relies on when it reads a.inputs[0].
    return -1;
}

// One file to convert and where its output goes ("" for standard output).
struct Job {
    std::string input;
    std::string output;
    // Where emf2svg-conv's rendering goes for the contact sheet ("" for none).
    std::string peer;
};

// What convert reports about one job. The status is one of ok, damaged, unwritten, failed, not-emf
// and unreadable. The first two mean that an output was written, and write_sheet shows a picture
// for those alone.
struct Outcome {
    int exit = kExitOk;
    std::string status;
    std::vector<emfrender::Warning> warnings;
    std::string message;
    double ms = 0;
    bool peer_done = false;
};

// Warnings told once with their count when they are identical or differ only in the image
// or the offset they name (one raster operation in 138 images is one line).
struct WarningGroup {
    // Points into the vector given to group_warnings, so that vector has to outlive the groups and
    // stay unchanged while they are used.
    const emfrender::Warning* first;
    size_t count;
    // True as long as every text of the group equals the first one. It decides between "times" and
    // "more like it" in warning_line.
    bool same;
};

// The warning's text with the numbers after "image " and "offset " taken out.
std::string alike_key(const std::string& text) {
    // Texts with equal keys fall into one group. "image 12 at offset 340" and "image 7 at offset
    // 96" both give "image # at offset #".
    std::string key;
    for (size_t i = 0; i < text.size();) {
        key += text[i++];
        // The end of the key built so far is compared, not the input, so the test holds just after
        // the last letter and space were copied. Without a digit next, as in "image data", the
        // text is copied on unchanged.
        bool numbered = (key.size() >= 6 && key.compare(key.size() - 6, 6, "image ") == 0) ||
                        (key.size() >= 7 && key.compare(key.size() - 7, 7, "offset ") == 0);
        if (numbered && i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
            key += '#';
        }
    }
    return key;
}

std::vector<WarningGroup> group_warnings(const std::vector<emfrender::Warning>& warnings) {
    std::vector<WarningGroup> groups;
    // Maps a key to an index in `groups` and not to a pointer, because the vector moves its
    // elements when it grows.
    std::map<std::string, size_t> seen;
    for (const emfrender::Warning& w : warnings) {
        // groups.size() is taken before the push below, so for a fresh key it is the index that
        // the new group is about to get. The groups therefore stand in the order in which their
        // first warnings came.
        auto [it, fresh] = seen.try_emplace(alike_key(w.text), groups.size());
        if (fresh) {
            groups.push_back({&w, 1, true});
        } else {
            WarningGroup& g = groups[it->second];
            ++g.count;
            g.same = g.same && g.first->text == w.text;
        }
    }
    return groups;
}

// The count includes the first warning. 138 identical texts give "(138 times)", while 138 that
// differ in their numbers give the first text and "(and 137 more like it)".
std::string warning_line(const WarningGroup& g) {
    if (g.count == 1) return g.first->text;
    if (g.same) return g.first->text + " (" + std::to_string(g.count) + " times)";
    return g.first->text + " (and " + std::to_string(g.count - 1) + " more like it)";
}

// Serves as the program looked up on PATH and as the name of the folder under the output folder
// that holds its renderings.
constexpr const char* kPeer = "emf2svg-conv";
constexpr int kPeerSeconds = 60;

// True when the program is an executable file in a folder of PATH.
bool on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string dirs = path;
    size_t at = 0;
    // The bound is inclusive so that the text after the last colon is visited too, and substr at
    // the very end is still valid. For "/bin:/usr/bin" the entries start at 0 and 5, and `at` then
    // becomes 14, past the length of 13. Empty entries are skipped.
    while (at <= dirs.size()) {
        size_t end = dirs.find(':', at);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(at, end - at);
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
        at = end + 1;
    }
    return false;
}

// Runs emf2svg-conv on one file, with its arguments passed as they are (no shell), its
// output discarded and a time limit; true when it wrote the file.
bool run_peer(const std::string& input, const std::string& output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {kPeer, "-i", input, "-o", output};
    // The pointers lead into the strings of `args`, which must stay alive and unchanged until the
    // spawn. The list ends with a null pointer, as exec requires.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Returns the error number itself rather than setting errno. Zero means that a child exists,
    // which must then be waited for.
    int rc = posix_spawnp(&pid, kPeer, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kPeerSeconds);
    // Polls instead of blocking in waitpid, so that the deadline can be looked at between the
    // tries. The steady clock keeps the limit independent of changes to the system time.
    while (true) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0) return false;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // The killed child is still waited for, since it would otherwise remain as a zombie
            // for the rest of the batch.
            waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::error_code ec;
    // The test of `ec` is not redundant: when the file is missing, file_size returns the largest
    // value of its type, which is above zero.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && fs::file_size(output, ec) > 0 && !ec;
}

// Reads standard input whole; false (errno set) when it fails or is a folder.
bool read_stdin(std::vector<uint8_t>& bytes) {
    struct stat st {};
    if (fstat(STDIN_FILENO, &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    uint8_t buf[1 << 16];
    while (true) {
        ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
        if (n == 0) return true;
        if (n < 0) {
            // A signal that arrives before any byte was read is no failure, so the read is
            // repeated. Any other error leaves errno set for read_picture to put into words.
            if (errno == EINTR) continue;
            return false;
        }
        bytes.insert(bytes.end(), buf, buf + n);
    }
}

// Reads one input whole, an EMZ file inflated. Returns kExitOk, or the exit status of the
// fault with its reason.
int read_picture(const std::string& path, std::vector<uint8_t>& bytes, std::string& why) {
    std::string name = path == "-" ? "standard input" : path;
    std::error_code ec;
    // Looked at before the file is read, because the system's error would be "no such file"
    // although the name is there. The message shows where the link points instead.
    if (path != "-" && fs::is_symlink(path, ec) && !fs::exists(path, ec)) {
        why = "cannot read " + name + ": it is a link to nothing (" + fs::read_symlink(path, ec).string() + ")";
        return kExitUnreadable;
    }
    // Starts as EISDIR so that a folder, for which the block below is skipped, falls into the same
    // error message as a failed read.
    int err = EISDIR;
    bool read = false;
    if (path == "-" || !fs::is_directory(path, ec)) {
        // Cleared so that a failure that sets no error number can be told from one that does. The
        // former is reported as EIO.
        errno = 0;
        read = path == "-" ? read_stdin(bytes) : emfhost::read_file(path, bytes);
        err = errno ? errno : EIO;
    }
    if (!read) {
        why = "cannot read " + name + ": " + (err == EISDIR ? std::string("it is a folder") : std::strerror(err));
        return kExitUnreadable;
    }
    // An empty input can be read but is no EMF file, so it gets that exit status rather than the
    // one for unreadable files. The same holds further down for an EMZ file that inflates to
    // nothing.
    if (bytes.empty()) {
        why = name + " is empty: not an EMF file";
        return kExitNotEmf;
    }
    // Decided by the first bytes and not by the name, so a compressed picture called .emf works,
    // and so does one on standard input.
    if (emfrender::is_gzip(bytes)) {
        std::vector<uint8_t> inflated;
        std::string reason;
        if (!emfrender::inflate_gzip(bytes.data(), bytes.size(), inflated, reason)) {
            why = "cannot read " + name + ": " + reason;
            return kExitUnreadable;
        }
        bytes = std::move(inflated);
        if (bytes.empty()) {
            why = name + " holds an empty compressed file: not an EMF file";
            return kExitNotEmf;
        }
    }
    return kExitOk;
}

// Writes an output made of pieces: into a temporary file beside it, renamed over it when
// complete, so that the output is whole or not there at all (an earlier file stays as it
// was). `pieces` is given the writer of the next bytes; `why` tells a failure.
bool write_pieces(const std::string& path, const std::function<bool(const std::function<bool(std::string_view)>&)>& pieces,
                  std::string& why) {
    if (path.empty()) {
        // The flush belongs to the result: fwrite may merely fill the buffer, and a full disk or a
        // closed pipe then shows when the buffer is written out.
        bool ok = pieces([](std::string_view d) { return std::fwrite(d.data(), 1, d.size(), stdout) == d.size(); }) &&
                  std::fflush(stdout) == 0;
        if (!ok && why.empty()) why = "standard output could not be written";
        return ok;
    }
    OutputFile out(path);
    // The order counts: commit puts the new file in place and is reached only after every piece
    // was accepted. If a piece fails, the output that was there before is kept.
    if (pieces([&out](std::string_view d) { return out.write(d); }) && out.commit()) return true;
    // A reason that `pieces` has already given is kept, since it is closer to the cause than the
    // state of the output file.
    if (why.empty()) why = path + " could not be written: " + out.error();
    return false;
}

// Writes a whole output as write_pieces does.
bool write_output(const std::string& path, const std::string& data, std::string& why) {
    return write_pieces(path, [&data](const std::function<bool(std::string_view)>& put) { return put(data); }, why);
}

// The PNG size options after --zoom.
struct PngSize {
    int width = 0, height = 0;
    double dpi = 0;
};

// Zoom is folded into the other options here, so the code after it sees plain sizes. --width 300
// --zoom 0.5 gives a width of 150 and leaves the height 0, to follow from the frame. --zoom 2
// alone gives 96 * 2 = 192 dpi.
PngSize png_size_of(const Args& a) {
    PngSize s{a.width, a.height, a.dpi};
    if (a.zoom > 0) {
        if (s.width || s.height) {
            s.width = int(std::lround(s.width * a.zoom)), s.height = int(std::lround(s.height * a.zoom));
            // A side that was given must not become 0, which would read as "not given": width 100
            // with zoom 0.001 is 0.1, rounds to 0 and is raised to 1.
            if (a.width) s.width = std::max(s.width, 1);
            if (a.height) s.height = std::max(s.height, 1);
        } else {
            s.dpi = (s.dpi > 0 ? s.dpi : 96) * a.zoom;
        }
    }
    return s;
}

// Whether the input is read from disk as it is converted rather than whole first: a regular
// file that is not compressed.
bool read_as_converted(const std::string& path) {
    // False is no error but sends the input through read_picture. Standard input, files that
    // cannot be opened, empty files and compressed ones take that way, and it is there that their
    // messages are made.
    if (path == "-") return false;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    uint8_t magic[3] = {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
    // Reads at offset 0 without moving the file position. A file of one or two bytes gives a short
    // count, and is_gzip is told how many bytes are real.
    const ssize_t n = ok ? pread(fd, magic, sizeof magic, 0) : 0;
    close(fd);
    return ok && n > 0 && !emfrender::is_gzip(magic, size_t(n));
}

// Converts one job from reading to the written output. It runs on several threads at once in a
// batch, so it prints nothing and keeps its state in locals; what went wrong goes into the
// Outcome.
Outcome convert(const emfhost::ModuleApi& api, const Args& a, const Job& job) {
    Outcome o;
    auto t0 = std::chrono::steady_clock::now();
    std::vector<uint8_t> bytes;
    std::string name = job.input == "-" ? "standard input" : job.input;
    // SVG and PNG are written as the file is read, which holds neither the file nor its drawing.
    const bool stream = a.format != Format::Pdf;
    const bool from_disk = stream && read_as_converted(job.input);
    if (!from_disk) {
        // Ends the job before anything was set up: the time stays 0 and emf2svg-conv is not run
        // for such an input.
        if (int st = read_picture(job.input, bytes, o.message); st != kExitOk) {
            o.exit = st;
            o.status = st == kExitNotEmf ? "not-emf" : "unreadable";
            return o;
        }
    }
    // The body of a large SVG waits on disk beside its output for the head, known at the end.
    std::string beside = fs::path(job.output).parent_path().string();
    // Declared before the SVG stream, which writes through a reference to it, and so destroyed
    // after it. An output without a folder in its name has an empty parent path, for which "." is
    // used; an output to standard output passes an empty string.
    SpillFile spill(job.output.empty() ? std::string() : beside.empty() ? std::string(".") : beside);
    std::unique_ptr<emfrender::SvgStream> svg;
    std::unique_ptr<emfrender::PngStream> png;
    PngSize size = png_size_of(a);
    emfrender::Scene scene;
    emfrender::SceneOptions scene_options;
    scene_options.gdi_fallback = a.gdi_fallback;
    if (a.format == Format::Svg) {
        svg = std::make_unique<emfrender::SvgStream>([&spill](std::string_view d) { return spill.write(d); });
        // The stream has to exist before the scene is built, as it takes the drawing during the
        // building. PDF sets no sink and is drawn from the finished scene by write_pdf.
        scene_options.sink = svg.get();
    } else if (a.format == Format::Png) {
        emfrender::PngRequest request;
        request.width = size.width, request.height = size.height, request.dpi = size.dpi;
        request.antialias = !a.aliased, request.background = a.background;
        png = emfrender::make_png_stream(request);
        scene_options.sink = png.get();
    }
    // Both ways fill the same scene and give the same kind of result. `bytes` is empty when the
    // file is read from disk.
    emfrender::BuildInfo info = from_disk ? emfrender::build_scene_from_file(api, job.input, scene, scene_options)
                                          : emfrender::build_scene(api, bytes, scene, scene_options);
    if (info.status == emfrender::Status::NotEmf) {
        // One clear message: what the filter said on its way out adds nothing to it.
        o.exit = kExitNotEmf;
        o.status = "not-emf";
        o.message = name + " is not an EMF file";
    } else if (info.status == emfrender::Status::Failed) {
        o.exit = kExitErrors;
        o.status = "failed";
        o.message = "the module could not convert " + name;
        o.warnings = std::move(scene.warnings);
    } else {
        // Copied and not moved as in the branch above, because the scene is still needed to finish
        // the output. PNG's finish may add warnings of its own to this copy.
        o.warnings = scene.warnings;
        std::string data, why;
        bool made = true;
        if (!job.output.empty()) {
            std::error_code ec;
            fs::path parent = fs::path(job.output).parent_path();
            // Happens after the picture was built, so this step makes no folder for an input that
            // is not an EMF file. The error is not looked at here: the write that follows decides
            // whether the job succeeded.
            if (!parent.empty() && !fs::is_directory(parent, ec)) fs::create_directories(parent, ec);
        }
        if (svg) {
            std::string head, rest;
            svg->finish(scene, {}, head, rest);
            // Asked before the output is opened, so that a body that could not be put aside starts
            // no output at all.
            if (svg->spill_failed()) {
                made = false;
                why = "the SVG could not be put aside while it was made: " + spill.error();
            } else {
                made = write_pieces(
                    job.output,
                    [&](const std::function<bool(std::string_view)>& put) {
                        // The document consists of three pieces in this order: the head, known
                        // only now, the body from the spill file, and the rest.
                        if (!put(head)) return false;
                        if (!spill.read_back(put)) {
                            // read_back can fail on either side. With an error of its own, the
                            // spill file was the cause. Without one, the output refused the bytes,
                            // and `why` stays empty for write_pieces to fill.
                            if (!spill.error().empty())
                                why = "the SVG put aside could not be read back: " + spill.error();
                            return false;
                        }
                        return put(rest);
                    },
                    why);
            }
        } else {
            if (png) made = png->finish(scene, data, why, o.warnings);
            else made = emfrender::write_pdf(scene, data, why);
            // The short circuit keeps a picture that could not be made from being written, and
            // leaves the reason already in `why`.
            made = made && write_output(job.output, data, why);
        }
        if (!made) {
            o.exit = kExitErrors;
            o.status = "unwritten";
            o.message = why;
        } else {
            // A picture with reported errors is written all the same, showing what was drawn, but
            // its exit status tells that it is not complete.
            o.exit = info.status == emfrender::Status::Errors ? kExitErrors : kExitOk;
            o.status = info.status == emfrender::Status::Errors ? "damaged" : "ok";
        }
    }
    // Taken before emf2svg-conv runs, so that the time reported is that of this conversion alone.
    o.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    // Also reached when the conversion above failed, which lets the contact sheet show the other
    // rendering beside the failure. The result does not touch the exit status.
    if (!job.peer.empty()) {
        std::error_code ec;
        fs::create_directories(fs::path(job.peer).parent_path(), ec);
        o.peer_done = run_peer(job.input, job.peer);
    }
    return o;
}

std::string html_escape(const std::string& s) {
    std::string out;
    emfrender::append_xml_escaped(out, s, true);
    return out;
}

// A relative file path as a relative URL: everything but unreserved characters and the
// folder separators percent-encoded.
std::string url_of(const std::string& name) {
    // Works on the bytes of the name, so "a b.svg" becomes "a%20b.svg" and an é in UTF-8 becomes
    // "%C3%A9". A colon is encoded too, which keeps a name such as "a:b.svg" from being read as a
    // URL scheme.
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '/') out += char(c);
        else out += '%', out += kHex[c >> 4], out += kHex[c & 15];
    }
    return out;
}

// OUTDIR/index.html: every picture with its name, status and warnings, and emf2svg-conv's
// rendering beside it when there is one.
bool write_sheet(const std::string& dir, const std::vector<Job>& jobs, const std::vector<Outcome>& outcomes,
                 bool with_peer, std::string& why) {
    std::string h =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>emfilter contact sheet</title>\n<style>"
        "body{font-family:sans-serif;margin:1em}table{border-collapse:collapse}td,th{border:1px solid #ccc;"
        "padding:6px;vertical-align:top}img{max-width:360px;max-height:360px;background:#fff;"
        "border:1px solid #eee}.bad{color:#b00}.warn{font-size:small;color:#850}</style></head><body>\n"
        "<h1>emfilter contact sheet</h1>\n<p>" +
        std::to_string(jobs.size()) + " files.";
    if (!with_peer) h += " emf2svg-conv is not installed: no comparison column.";
    h += "</p>\n<table><tr><th>file</th><th>emfilter</th>";
    if (with_peer) h += "<th>emf2svg-conv</th>";
    h += "</tr>\n";
    // `jobs` and `outcomes` run in parallel: the same index belongs to the same picture. batch
    // calls this after its threads have ended, so no lock is needed.
    for (size_t i = 0; i < jobs.size(); ++i) {
        const Job& j = jobs[i];
        const Outcome& o = outcomes[i];
        // Links are relative to the sheet's own folder, so the folder can be moved or copied as a
        // whole.
        std::string ours = fs::path(j.output).lexically_relative(dir).generic_string();
        h += "<tr><td><b>" + html_escape(fs::path(j.input).filename().string()) + "</b><br><span class=\"" +
             std::string(o.exit ? "bad" : "ok") + "\">" + html_escape(o.status) + "</span>";
        if (!o.message.empty()) h += "<br>" + html_escape(o.message);
        for (const WarningGroup& g : group_warnings(o.warnings))
            h += "<div class=\"warn\">" + html_escape(warning_line(g)) + "</div>";
        h += "</td><td>";
        // For the other statuses no output was written by this run, and a file left by an earlier
        // one must not appear as its result.
        if (o.status == "ok" || o.status == "damaged")
            h += "<img src=\"" + url_of(ours) + "\" alt=\"emfilter: " + html_escape(ours) + "\" loading=\"lazy\">";
        h += "<br>emfilter</td>";
        if (with_peer) {
            std::string peer = fs::path(j.peer).lexically_relative(dir).generic_string();
            h += "<td>";
            if (o.peer_done) h += "<img src=\"" + url_of(peer) + "\" alt=\"emf2svg-conv\" loading=\"lazy\">";
            else h += "<span class=\"bad\">no picture</span>";
            h += "<br>emf2svg-conv</td>";
        }
        h += "</tr>\n";
    }
    h += "</table></body></html>\n";
    return write_output((fs::path(dir) / "index.html").string(), h, why);
}

void json_string(std::string& out, const std::string& s) {
    out += '"';
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') out += '\\', out += char(c);
        else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else out += char(c);
    }
    out += '"';
}

// Gives the text for one file with its final newline: a single JSON object, or a line such as "ok
// a.emf -> out/a.svg (2 warnings, 3.1 ms)" followed by the warnings. Returned whole, it can be
// printed in one call.
std::string summary(const Args& a, const Job& job, const Outcome& o) {
    std::string line;
    std::string input = job.input == "-" ? "-" : job.input;
    std::string output = job.output.empty() ? "-" : job.output;
    if (a.json) {
        // Every warning as it came, for programs: the Python package and the Dask batch give
        // the same summaries.
        char ms[32];
        std::snprintf(ms, sizeof ms, "%.2f", o.ms);
        // The comma operator fixes the order: the key is appended first, then json_string appends
        // the value to the same line.
        line += "{\"file\":", json_string(line, input);
        line += ",\"output\":", json_string(line, output);
        line += ",\"status\":", json_string(line, o.status);
        line += ",\"exit\":" + std::to_string(o.exit);
        line += ",\"warnings\":[";
        for (size_t i = 0; i < o.warnings.size(); ++i) {
            if (i) line += ',';
            line += "{\"text\":", json_string(line, o.warnings[i].text);
            line += ",\"offset\":" + std::to_string(o.warnings[i].offset) + "}";
        }
        line += "]";
        if (!o.message.empty()) line += ",\"message\":", json_string(line, o.message);
        line += ",\"ms\":", line += ms, line += "}\n";
        return line;
    }
    char buf[64];
    // Counts every warning, while the lines below show groups, so the number may be larger than
    // the count of lines that follow.
    std::snprintf(buf, sizeof buf, "%zu warning%s, %.1f ms", o.warnings.size(), o.warnings.size() == 1 ? "" : "s",
                  o.ms);
    line = o.status + " " + input + " -> " + output + " (" + buf + ")";
    if (!o.message.empty()) line += ": " + o.message;
    line += '\n';
    for (const WarningGroup& g : group_warnings(o.warnings)) line += "  warning: " + warning_line(g) + "\n";
    return line;
}

// A picture of a batch: its path and its output's path under OUTDIR, without extension.
struct Input {
    std::string path;
    // Keeps the folders below the one that was given, so that pictures of the same name in
    // different folders get different outputs.
    fs::path name;
};

// Adds the pictures of a folder, in name order (and those of its folders with -r, under
// their relative paths). Returns kExitOk or the exit status of the fault.
int list_folder(const Args& a, const fs::path& dir, const fs::path& under, std::vector<Input>& files) {
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    // Uses increment with an error code, because ++ would throw. A failure to open the folder and
    // one in the middle of reading it both end the loop with `ec` set and are reported once below.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
    if (ec) {
        std::fprintf(stderr, "emfilter %s: cannot read the folder %s: %s\n", a.cmd.c_str(), dir.c_str(),
                     ec.message().c_str());
        return kExitUnreadable;
    }
    // A folder is read in no particular order. Sorting gives the jobs, and with them the summaries
    // and the contact sheet, the same order in every run.
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry& x, const fs::directory_entry& y) { return x.path() < y.path(); });
    for (const fs::directory_entry& e : entries) {
        // The stem drops the extension, so a.emf and a.emz in one folder both get the name "a".
        // batch finds such a pair and refuses it.
        fs::path p = e.path(), name = under / p.stem();
        bool dangling = e.is_symlink(ec) && !fs::exists(p, ec);
        if (e.is_directory(ec)) {
            // Links to folders are not followed, as find does not: a link to a parent would
            // never end.
            bool link = e.is_symlink(ec);
            if (a.recursive && !link) {
                // Here the folder's whole name is kept, dots included. The first fault met in a
                // folder further down ends the entire listing.
                if (int st = list_folder(a, p, under / p.filename(), files); st != kExitOk) return st;
            } else if (!a.quiet) {
                std::fprintf(stderr, "emfilter %s: skipping the %s %s (%s)\n", a.cmd.c_str(),
                             link ? "link to a folder" : "folder", p.c_str(),
                             link ? "-r does not follow links" : "-r converts the pictures in folders");
            }
        } else if (!is_picture_name(p)) {
            continue;
        } else if (dangling || e.is_regular_file(ec)) {
            // A link to nothing is converted as a file that cannot be read: its summary says so.
            files.push_back({p.string(), name});
        } else if (!a.quiet) {
            std::fprintf(stderr, "emfilter %s: skipping %s: not a regular file\n", a.cmd.c_str(), p.c_str());
        }
    }
    return kExitOk;
}

// The inputs of a batch: files as given, folders by their *.emf and *.emz files.
int expand(const Args& a, std::vector<Input>& files) {
    for (const std::string& in : a.inputs) {
        std::error_code ec;
        if (in == "-") {
            // Standard input has no name of its own, so its output in a folder is called stdin
            // with the format's extension.
            files.push_back({in, "stdin"});
        } else if (fs::is_directory(in, ec)) {
            size_t before = files.size();
            if (int st = list_folder(a, in, "", files); st != kExitOk) return st;
            // The count is compared with that before this folder, so that an empty folder is
            // noticed even when earlier inputs have already added files.
            if (files.size() == before) {
                std::fprintf(stderr, "emfilter %s: the folder %s holds no .emf or .emz files%s\n", a.cmd.c_str(),
                             in.c_str(), a.recursive ? "" : " (-r also searches the folders inside it)");
                return kExitUsage;
            }
        } else {
            files.push_back({in, fs::path(in).stem()});
        }
    }
    return kExitOk;
}

// A path for comparing where files are: absolute, with the links of its existing part resolved.
std::string place_of(const std::string& path) {
    std::error_code ec;
    // The weak form is needed since an output usually does not exist yet: links are resolved as
    // far as the path exists, and the remainder is appended. If that fails, the path is made
    // absolute and tidied as text.
    fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    return ec ? fs::absolute(path).lexically_normal().string() : p.string();
}

bool same_file(const std::string& a, const std::string& b) {
    std::error_code ec;
    // The two tests cover different cases. equivalent recognises two names of one existing file,
    // hard links included, but gives false when the output is not there yet; then the resolved
    // paths are compared.
    return fs::equivalent(a, b, ec) || place_of(a) == place_of(b);
}

// Writes to stderr, since a single conversion may have sent its picture to standard output.
// --quiet drops the warnings, while the message of a failure and the JSON line are still written.
void print_outcome(const Args& a, const Job& job, const Outcome& o) {
    if (a.json) {
        std::fputs(summary(a, job, o).c_str(), stderr);
        return;
    }
    if (!o.message.empty()) std::fprintf(stderr, "emfilter: %s\n", o.message.c_str());
    if (!a.quiet)
        for (const WarningGroup& g : group_warnings(o.warnings))
            std::fprintf(stderr, "emfilter: warning: %s\n", warning_line(g).c_str());
}

// `output` is the path that run worked out and may differ from a.out, which can name just the
// folder. An empty one is standard output.
int single(const emfhost::ModuleApi& api, const Args& a, const std::string& output) {
    Job job{a.inputs[0], output, ""};
    Outcome o = convert(api, a, job);
    print_outcome(a, job, o);
    return o.exit;
}

// Works in two steps. First the full list of jobs is made and checked, and a clash ends the
// command before any picture is converted. Then the threads convert, and the sheet and the totals
// follow when they have all ended.
int batch(const emfhost::ModuleApi& api, const Args& a) {
    const char* cmd = a.cmd.c_str();
    std::vector<Input> files;
    if (int st = expand(a, files); st != kExitOk) return st;
    std::error_code ec;
    fs::create_directories(a.out, ec);
    // The state of the folder decides and not the error of the call before, so a folder that was
    // already there is fine.
    if (!fs::is_directory(a.out, ec)) {
        std::fprintf(stderr, "emfilter %s: the output folder %s could not be made: %s\n", cmd, a.out.c_str(),
                     ec ? ec.message().c_str() : "not a folder");
        return kExitErrors;
    }
    bool with_peer = a.sheet && on_path(kPeer);
    std::vector<Job> jobs;
    // Maps the resolved path of an output to the index of its job, so that a second input for the
    // same place can be reported together with the first.
    std::map<std::string, size_t> by_output;
    std::set<std::string> inputs;
    for (const Input& f : files)
        if (f.path != "-") inputs.insert(place_of(f.path));
    for (const Input& f : files) {
        fs::path rel = f.name;
        // Appended to the name rather than set with replace_extension, which would take part of a
        // name with dots: "a.b.emf" has the name "a.b" and must become "a.b.svg", not "a.svg".
        rel += std::string(".") + name_of(a.format);
        std::string out = (fs::path(a.out) / rel).string();
        std::string place = place_of(out);
        if (auto [it, fresh] = by_output.try_emplace(place, jobs.size()); !fresh) {
            std::fprintf(stderr, "emfilter %s: %s and %s would both write %s\n", cmd, jobs[it->second].input.c_str(),
                         f.path.c_str(), out.c_str());
            return kExitUsage;
        }
        // The set finds an output that lies on any input of the batch, not just its own, as one
        // conversion could overwrite what another has yet to read. same_file adds the case where
        // the output is a hard link to its own input.
        if (inputs.count(place) || (f.path != "-" && same_file(f.path, out))) {
            std::fprintf(stderr, "emfilter %s: the output %s is an input\n", cmd, out.c_str());
            return kExitUsage;
        }
        std::string peer;
        // Standard input can be read once and is used up by the conversion, so there is no file to
        // give to emf2svg-conv.
        if (with_peer && f.path != "-") {
            fs::path p = f.name;
            p += ".svg";
            peer = (fs::path(a.out) / kPeer / p).string();
        }
        jobs.push_back({f.path, out, peer});
    }
    // hardware_concurrency may return 0 when the number is unknown, hence the lower bound of one.
    // The next line allows no more threads than jobs: 8 cores and 3 files make 3 threads.
    unsigned threads = a.jobs ? a.jobs : std::max(1u, std::thread::hardware_concurrency());
    threads = unsigned(std::min<size_t>(threads, std::max<size_t>(jobs.size(), 1)));
    // Sized before the threads start, so that it is not reallocated while they store their results
    // by index.
    std::vector<Outcome> outcomes(jobs.size());
    // Touched only with the lock held: std::vector<bool> packs its elements into bits, so that
    // writing two different ones at once would be a data race.
    std::vector<bool> done(jobs.size(), false);
    std::atomic<size_t> next{0};
    std::mutex lock;
    size_t printed = 0, finished = 0;
    bool progress = !a.quiet && isatty(STDERR_FILENO);
    auto t0 = std::chrono::steady_clock::now();
    // Summaries come out in input order whatever the order the conversions end in.
    auto worker = [&] {
        // Each fetch of the counter hands out an index once, so no job is converted twice. An
        // index past the end tells the thread that nothing is left.
        for (size_t i = next++; i < jobs.size(); i = next++) {
            // Done outside the lock, which then covers just the bookkeeping and the printing.
            // Otherwise the conversions would run one after the other.
            Outcome o = convert(api, a, jobs[i]);
            std::lock_guard<std::mutex> g(lock);
            outcomes[i] = std::move(o);
            done[i] = true;
            ++finished;
            // Prints the unbroken run of finished jobs from `printed` on. If jobs 1 and 2 end
            // before job 0, nothing is printed until job 0 is done, and then all three come out
            // together.
            while (printed < jobs.size() && done[printed]) {
                // Clears the progress line first, since on a terminal the summary would otherwise
                // be written behind it.
                if (progress) std::fputs("\r\033[K", stderr);
                if (!a.quiet) std::fputs(summary(a, jobs[printed], outcomes[printed]).c_str(), stdout);
                std::fflush(stdout);
                ++printed;
            }
            if (progress) {
                double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                std::fprintf(stderr, "\r\033[K%zu/%zu converted, %.1f s", finished, jobs.size(), s);
            }
        }
    };
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread is a worker too. With one thread the pool stays empty
    // and everything runs here.
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(worker);
    worker();
    for (std::thread& t : pool) t.join();
    if (progress) std::fputs("\r\033[K", stderr);
    int exit = kExitOk;
    size_t failed = 0;
    for (const Outcome& o : outcomes) {
        exit = std::max(exit, o.exit);
        // Counts each picture with a status other than 0, so one that was written but had errors
        // is included.
        failed += o.exit != kExitOk;
    }
    std::string why;
    if (a.sheet && !write_sheet(a.out, jobs, outcomes, with_peer, why)) {
        std::fprintf(stderr, "emfilter %s: %s\n", cmd, why.c_str());
        exit = std::max(exit, kExitErrors);
    }
    if (!a.quiet && !a.json)
        std::fprintf(stderr, "emfilter %s: %zu file%s, %zu not converted cleanly\n", cmd, jobs.size(),
                     jobs.size() == 1 ? "" : "s", failed);
    return exit;
}

// True when the output names a folder: an existing one, or a path ending in '/'.
bool names_folder(const std::string& out) {
    std::error_code ec;
    // A trailing slash is enough, so "out/" is taken as a folder before it exists. The test for an
    // empty string comes first, because back() on one is undefined.
    return !out.empty() && out != "-" && (out.back() == '/' || fs::is_directory(out, ec));
}

// The checks run from cheap to costly: options, output and format first, then the module and the
// parts. A usage error is therefore reported without loading anything.
int run(const std::string& cmd, std::optional<Format> fixed, int argc, char** argv) {
    Args a;
    a.cmd = cmd;
    a.fixed = fixed;
    if (int st = parse(argc, argv, a); st >= 0) return st;
    const char* c = cmd.c_str();
    bool convert_cmd = cmd == "convert";
    std::error_code ec;
    bool many = a.inputs.size() > 1 || (a.inputs[0] != "-" && fs::is_directory(a.inputs[0], ec));
    // From here on the empty string means standard output, whether -o was left out or given as
    // "-".
    std::string output = a.out == "-" ? "" : a.out;
    if (many) {
        if (output.empty()) {
            std::fprintf(stderr, "emfilter %s: several files or a folder need an output folder (-o OUTDIR)\n", c);
            return kExitUsage;
        }
        // exists follows links and is false for a link to nothing, so the link itself is asked
        // about as well.
        bool exists = fs::exists(output, ec) || fs::is_symlink(output, ec);
        // A path that does not exist yet may become the folder, unless its name looks like a file:
        // "-o out" is made by batch, while "-o all.pdf" with two inputs is refused.
        if (!names_folder(output) && (exists || format_of_name(output) || is_picture_name(output))) {
            std::fprintf(stderr, "emfilter %s: several pictures cannot go to the one file %s: give a folder\n", c,
                         output.c_str());
            return kExitUsage;
        }
        if (!a.fixed) {
            std::fprintf(stderr, "emfilter %s: an output folder needs --format svg, png or pdf\n", c);
            return kExitUsage;
        }
    } else if (names_folder(output)) {
        if (!a.fixed) {
            std::fprintf(stderr, "emfilter %s: an output folder needs --format svg, png or pdf\n", c);
            return kExitUsage;
        }
        std::string stem = a.inputs[0] == "-" ? "stdin" : fs::path(a.inputs[0]).stem().string();
        output = (fs::path(output) / (stem + "." + name_of(*a.fixed))).string();
    } else {
        std::optional<Format> named = output.empty() ? std::nullopt : format_of_name(output);
        // convert without --format depends on the output's name, so standard output or an unknown
        // extension cannot be settled. The other subcommands come with their format and accept any
        // extension that names no other one.
        if (!a.fixed && !named) {
            std::fprintf(stderr, "emfilter %s: cannot tell the format from %s: name it .svg, .png or .pdf, or give --format\n",
                         c, output.empty() ? "standard output" : output.c_str());
            return kExitUsage;
        }
        if (a.fixed && named && *a.fixed != *named) {
            if (convert_cmd)
                std::fprintf(stderr, "emfilter %s: %s names a %s file, but --format says %s\n", c, output.c_str(),
                             upper_name_of(*named), name_of(*a.fixed));
            else
                std::fprintf(stderr, "emfilter %s: %s names a %s file, not %s: use emfilter %s (or convert), or name it .%s\n",
                             c, output.c_str(), upper_name_of(*named), upper_name_of(*a.fixed), name_of(*named),
                             name_of(*a.fixed));
            return kExitUsage;
        }
        if (!a.fixed) a.fixed = named;
        if (a.inputs[0] != "-" && !output.empty() && same_file(a.inputs[0], output)) {
            std::fprintf(stderr, "emfilter %s: the output %s is the input\n", c, output.c_str());
            return kExitUsage;
        }
    }
    // Each way through the branches above has either returned or set `fixed`, which makes this
    // dereference valid.
    a.format = *a.fixed;
    if (!a.png_option.empty() && a.format != Format::Png) {
        std::fprintf(stderr, "emfilter %s: %s applies to PNG output, not %s\n", c, a.png_option.c_str(),
                     upper_name_of(a.format));
        return kExitUsage;
    }
    // Checked after zoom was applied: a width of 10000 is accepted by itself, but with --zoom 2 it
    // becomes 20000, over the 16384 that the help gives as the limit. Without PNG options the
    // sizes are 0 and pass.
    PngSize size = png_size_of(a);
    if (size.width > emfrender::kMaxPngSide || size.height > emfrender::kMaxPngSide) {
        std::fprintf(stderr, "emfilter %s: --zoom makes the picture larger than %d pixels a side\n", c,
                     emfrender::kMaxPngSide);
        return kExitUsage;
    }
    // Lives to the end of this function, so the module outlasts the conversions that call through
    // its api.
    emfhost::LoadedModule module;
    if (load_filter_module(a.module, module).empty()) return kExitUsage;
    // PNG and PDF always draw through the drawing part; SVG loads the text part at the first
    // text and the drawing part at the first gradient, so that only their absence is told here.
    std::string part_error;
    if (!find_parts(part_error) || (a.format != Format::Svg && !load_draw_part(part_error))) {
        std::fprintf(stderr, "emfilter %s: %s\n", c, part_error.c_str());
        return kExitUsage;
    }
    // A file size limit then fails the write that passes it, which is reported and cleaned up.
    signal(SIGXFSZ, SIG_IGN);
    int status = many ? batch(module.api, a) : single(module.api, a, output);
    // Comes after the last conversion, when the threads of a batch have been joined. If no picture
    // needed the text part, it does nothing and does not load it.
    emfrender::text::release_process_fonts();
    return status;
}

}  // namespace

int run_svg(int argc, char** argv) { return run("svg", Format::Svg, argc, argv); }
int run_png(int argc, char** argv) { return run("png", Format::Png, argc, argv); }
int run_pdf(int argc, char** argv) { return run("pdf", Format::Pdf, argc, argv); }
// Passes no format: it comes from --format or from the output's extension, while the other three
// fix theirs here.
int run_convert(int argc, char** argv) { return run("convert", std::nullopt, argc, argv); }
