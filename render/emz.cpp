/*
 * Decompresses a gzip picture held in memory into a growing buffer, with a cap on the output size.
 * One loop feeds input, makes room, inflates and then judges the result, and it goes on through
 * members that follow each other, so the cap covers their joined output. Failures leave the loop
 * for a shared exit that empties the output, with the error text already set.
 */
#include "render/emz.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <string>

namespace emfrender {

namespace {

std::string size_text(size_t n) {
    return n % (size_t(1) << 20) == 0 ? std::to_string(n >> 20) + " MiB" : std::to_string(n) + " bytes";
}

}  // namespace

bool inflate_gzip(const uint8_t* in, size_t size, std::vector<uint8_t>& out, std::string& error, size_t limit) {
    out.clear();
    error.clear();
    z_stream z{};
    // 16 + MAX_WBITS: a gzip wrapper, checked with its CRC and length.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) {
        error = "the decompressor could not be started";
        return false;
    }
    const uint8_t* next = in;
    size_t left = size;
    int rc = Z_OK;
    size_t chunk = size_t(64) << 10;
    while (true) {
        // zlib counts input in uInt, so larger input is handed over in pieces, each only once the
        // last is used up.
        if (z.avail_in == 0 && left > 0) {
            uInt n = uInt(std::min<size_t>(left, UINT_MAX));
            z.next_in = const_cast<Bytef*>(next);
            z.avail_in = n;
            next += n;
            left -= n;
        }
        // The buffer grows with what was produced, to one byte past the limit at most.
        size_t room = std::max(chunk, out.size());
        // The size never exceeds the limit here, so the subtraction cannot wrap. The extra byte
        // tells full from too big: with limit 100, producing 101 bytes fails while exactly 100 may
        // still end well.
        if (limit - out.size() < room) room = limit - out.size() + 1;
        size_t had = out.size();
        out.resize(had + room);
        z.next_out = out.data() + had;
        z.avail_out = uInt(std::min<size_t>(room, UINT_MAX));
        rc = inflate(&z, Z_NO_FLUSH);
        out.resize(size_t(z.next_out - out.data()));
        if (out.size() > limit) {
            error = "the compressed picture inflates to more than " + size_text(limit);
            break;
        }
        if (rc == Z_STREAM_END) {
            // Another member may follow (as `cat a.gz b.gz` makes); anything else ends the stream.
            size_t rest = z.avail_in + left;
            const uint8_t* at = z.next_in;
            if (rest == 0 || !is_gzip(at, rest)) {
                inflateEnd(&z);
                return true;
            }
            inflateReset(&z);
            continue;
        }
        // Running out of input before the stream's end means truncation; empty input ends here
        // too.
        if (rc == Z_BUF_ERROR && z.avail_in == 0 && left == 0) {
            error = "the compressed picture is cut short";
            break;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            error = rc == Z_MEM_ERROR ? "no memory to decompress the picture"
                                      : std::string("the compressed picture is damaged") + (z.msg ? std::string(" (") + z.msg + ")" : "");
            break;
        }
    }
    inflateEnd(&z);
    out.clear();
    out.shrink_to_fit();
    return false;
}

}  // namespace emfrender
