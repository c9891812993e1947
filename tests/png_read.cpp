/*
 * Checks a PNG held in memory and hands out its palette indexes row by row. check_png walks the
 * chunks, fills in the size and palette and gathers the image data, which inflate_rows then
 * unpacks and passes to the visitor; read_png is the same walk with a visitor that keeps the rows.
 * Errors come back as text, an empty string meaning success. Rows are delivered before the end of
 * the stream has been checked, so they count only once the result is known to be empty.
 * decode_with_netpbm is a separate route through an external decoder.
 */
#include "png_read.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

// Big-endian, as PNG stores its numbers: 00 00 03 00 is 768. The casts come before the shifts
// because a byte of 0x80 or more shifted by 24 would not fit an int. The caller makes sure four
// bytes are there.
uint32_t be32(const Bytes &b, size_t at)
{
    return static_cast<uint32_t>(b[at]) << 24 | static_cast<uint32_t>(b[at + 1]) << 16 |
           static_cast<uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

// Inflates the image data a piece at a time, handing over every whole row.
std::string inflate_rows(const Bytes &in, int width, int height, const PngRowVisitor &visit)
{
    // Each row is preceded by its filter byte, hence the 1.
    size_t stride = 1 + static_cast<size_t>(width), rows = 0;
    Bytes row(stride), piece(1 << 16);
    size_t filled = 0;
    z_stream z = {};
    if (inflateInit(&z) != Z_OK)
        return "inflateInit failed";
    z.next_in = const_cast<Bytef *>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    int result = Z_OK;
    std::string problem;
    // A stream cut short ends the loop too: with no input left inflate can make no progress and
    // returns Z_BUF_ERROR, not Z_OK.
    while (result == Z_OK && problem.empty()) {
        z.next_out = piece.data();
        z.avail_out = static_cast<uInt>(piece.size());
        result = inflate(&z, Z_NO_FLUSH);
        size_t got = piece.size() - z.avail_out;
        for (size_t i = 0; i < got && problem.empty();) {
            if (rows == static_cast<size_t>(height)) {
                problem = "image data beyond the last row";
                break;
            }
            // Rows straddle pieces, so filled carries over. At width 300 a row takes 301 bytes: a
            // full first piece of 65536 holds 217 rows and 219 bytes, and the next piece supplies
            // the missing 82.
            size_t take = std::min(stride - filled, got - i);
            memcpy(row.data() + filled, piece.data() + i, take);
            filled += take;
            i += take;
            if (filled == stride) {
                if (row[0] != 0)
                    problem = "row " + std::to_string(rows) + " has filter type " +
                              std::to_string(row[0]);
                else
                    visit(static_cast<int>(rows), row.data() + 1);
                rows++;
                filled = 0;
            }
        }
    }
    bool all_input = z.avail_in == 0;
    inflateEnd(&z);
    // Comes first because a problem leaves the loop early, usually with Z_OK, which the next check
    // would misreport as a broken stream.
    if (!problem.empty())
        return problem;
    if (result != Z_STREAM_END)
        return "image data is not one whole zlib stream";
    if (!all_input)
        return "bytes after the zlib stream";
    if (rows != static_cast<size_t>(height) || filled != 0)
        return "image data of " + std::to_string(rows) + " rows, not " + std::to_string(height);
    return "";
}

}  // namespace

std::string check_png(const Bytes &b, PngImage *image, const PngRowVisitor &visit)
{
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (b.size() < 8 || memcmp(b.data(), signature, 8) != 0)
        return "no PNG signature";
    size_t at = 8;
    std::string order;  // the chunk types met, one letter each
    Bytes idat;
    while (at < b.size()) {
        // Length, type and CRC take 4 bytes each. This must precede the next check, whose
        // subtraction would otherwise wrap below zero.
        if (b.size() - at < 12)
            return "a chunk cut short";
        uint32_t length = be32(b, at);
        if (length > b.size() - at - 12)
            return "a chunk longer than the file";
        std::string type(b.begin() + static_cast<long>(at + 4), b.begin() + static_cast<long>(at + 8));
        const unsigned char *data = b.data() + at + 8;
        // The CRC covers the type and the data but not the length field.
        uLong crc = crc32(crc32(0L, b.data() + at + 4, 4), data, length);
        if (crc != be32(b, at + 8 + length))
            return "bad CRC in " + type;
        if (type == "IHDR") {
            if (length != 13 || data[8] != 8 || data[9] != 3 || data[10] || data[11] || data[12])
                return "IHDR is not 8-bit indexed, deflated, filtered, not interlaced";
            image->width = static_cast<int>(be32(b, at + 8));
            image->height = static_cast<int>(be32(b, at + 12));
            order += 'H';
        } else if (type == "PLTE") {
            if (length != 768)
                return "PLTE of " + std::to_string(length) + " bytes";
            image->palette.assign(data, data + length);
            order += 'P';
        } else if (type == "IDAT") {
            idat.insert(idat.end(), data, data + length);
            // A run of IDAT chunks adds one D, so any number of them passes as HPDE, while IDATs
            // split by another chunk do not.
            if (order.empty() || order.back() != 'D')
                order += 'D';
        } else if (type == "IEND") {
            order += 'E';
        } else {
            return "unexpected chunk " + type;
        }
        at += 12 + length;
    }
    if (order != "HPDE")
        return "chunks not in the order IHDR, PLTE, IDAT..., IEND: " + order;
    // Sizes of 2^31 and above have turned negative in the cast to int and are refused here as
    // well.
    if (image->width <= 0 || image->height <= 0)
        return "empty image";
    return inflate_rows(idat, image->width, image->height, visit);
}

std::string read_png(const Bytes &bytes, PngImage *image)
{
    // The visitor appends, so pixels of an earlier image must go first.
    image->pixels.clear();
    return check_png(bytes, image, [image](int, const unsigned char *indexes) {
        image->pixels.insert(image->pixels.end(), indexes, indexes + image->width);
    });
}

std::string decode_with_netpbm(const std::string &path, Rgb8Picture *picture)
{
    RunResult r = run_program("/usr/bin/pngtopam", {path});
    if (r.status != 0)
        return "pngtopam: status " + std::to_string(r.status) + ": " + r.err;
    int maxval = 0, consumed = 0;
    // %n is not counted in the result, hence 3. It stops right after the maximum value: for "P6\n4
    // 2\n255\n" consumed is 10, the pixels start at 11 and take 3 * 4 * 2 = 24 bytes.
    if (sscanf(r.out.c_str(), "P6 %d %d %d%n", &picture->width, &picture->height, &maxval,
               &consumed) != 3 || maxval != 255)
        return "pngtopam gave no 8-bit PPM";
    size_t start = static_cast<size_t>(consumed) + 1;  // one white space after the header
    size_t size = 3 * static_cast<size_t>(picture->width) * static_cast<size_t>(picture->height);
    if (r.out.size() != start + size)
        return "pngtopam gave " + std::to_string(r.out.size() - start) + " bytes of pixels";
    picture->rgb.assign(r.out.begin() + static_cast<long>(start), r.out.end());
    return "";
}
