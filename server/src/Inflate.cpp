/*
 * Unpacks a gzip body in memory, one 16 KiB piece at a time, and checks the output cap before a
 * piece is kept. The bytes are returned only when the stream ends properly and has used up the
 * whole input.
 */
#include "Inflate.h"

#include <zlib.h>

namespace boards {

std::optional<std::string> Gunzip(std::string_view in, std::size_t maxOut, std::string* why) {
    auto fail = [why](const std::string& reason) -> std::optional<std::string> {
        if (why) *why = reason;
        return std::nullopt;
    };
    // A 10-byte header and an 8-byte trailer make 18 bytes the least a gzip stream can have.
    if (in.size() < 18 || static_cast<unsigned char>(in[0]) != 0x1f || static_cast<unsigned char>(in[1]) != 0x8b)
        return fail("the body is not gzip");
    z_stream z{};
    // Adding 16 to the window bits makes zlib expect the gzip wrapper and check its CRC and
    // length.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return fail("cannot inflate");
    std::string out;
    char chunk[16384];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        const std::size_t got = sizeof chunk - z.avail_out;
        // With maxOut 20000, a first full chunk of 16384 is kept and a second, making 32768, is
        // refused before it is appended.
        if (out.size() + got > maxOut) {
            inflateEnd(&z);
            return fail("the body inflates to more than " + std::to_string(maxOut >> 20) + " MiB");
        }
        out.append(chunk, got);
        if (rc == Z_BUF_ERROR && z.avail_in == 0) break;  // input ran out before the end
    }
    const std::size_t left = z.avail_in;
    inflateEnd(&z);
    if (rc != Z_STREAM_END) return fail("the gzip body is truncated or damaged");
    if (left != 0) return fail("the gzip body has bytes after its end");
    return out;
}

}  // namespace boards
