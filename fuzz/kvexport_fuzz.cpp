// kvexport's whole run on any archive, with -p<n> and --sheet from the input.
// Checked: a status the manual page gives, the archive as it was, no file
// but the index and whole PNG images (no temporary file left), and as many
// tile images as the directory and the tile tables, read straight from the
// bytes, hold non-empty slots.
//
// A few bytes can claim gigabytes of pixels, which kvexport then writes,
// slowly but rightly (the damaged-input tests run the 32767 x 32767 tile).
// Here an input that claims more work than a fuzz run can spend is passed
// over. The run is given a file size limit of 64 KiB (RLIMIT_FSIZE), as a
// small disk would be: a larger image fails to be written, which must leave
// no file behind. Bands are made small, so that the banded path is run too.
#include <signal.h>
#include <sys/resource.h>
#include <zlib.h>

#include <cstring>

#include "inputs.h"
#include "kvexport.h"
#include "status.h"
#include "support.h"

namespace {

const char archive[] = "g.grp";
const rlim_t file_limit = 64 << 10;
const size_t band_budget = 1 << 20;
const int64_t pixel_limit = 48 << 20;  // pixels (sheets included) a run may cost
const int64_t read_limit = 100000;     // reads of band columns a run may cost
const int64_t tile_limit = 2048;       // images a run may write

bool is_tile_file(const unsigned char *name)
{
    size_t n = 0;
    while (n < 12 && name[n] != 0)
        n++;
    if (n < 5)
        return false;
    const unsigned char *t = name + n - 4;
    return t[0] == '.' && (t[1] | 0x20) == 'a' && (t[2] | 0x20) == 'r' && (t[3] | 0x20) == 't';
}

// What the tile tables claim, read from the bytes: a byte outside them is 0.
struct Claims {
    int64_t tiles = 0, tile_files = 0, pixels = 0, reads = 0;
};

Claims claims_of(const uint8_t *data, size_t size)
{
    auto byte = [&](int64_t at) { return at >= 0 && at < static_cast<int64_t>(size) ? data[at] : 0; };
    auto word = [&](int64_t at) { return static_cast<int16_t>(byte(at) | byte(at + 1) << 8); };
    Claims c;
    for (const fuzz::Entry &e : fuzz::directory(data, size)) {
        if (!is_tile_file(e.name))
            continue;
        c.tile_files++;
        c.pixels += 1152 * 1280;  // a sheet
        int64_t tables = static_cast<int64_t>(e.offset) + 16;
        for (int slot = 0; slot < 256; slot++) {
            int64_t x = word(tables + 2 * slot), y = word(tables + 512 + 2 * slot);
            if (x <= 0 || y <= 0)
                continue;
            c.tiles++;
            c.pixels += x * y;
            int64_t rows = static_cast<int64_t>(band_budget) / x;
            rows = rows < 1 ? 1 : rows;
            if (rows < y)
                c.reads += x * ((y + rows - 1) / rows);
        }
    }
    return c;
}

uint32_t be32(const std::vector<uint8_t> &b, size_t at)
{
    return static_cast<uint32_t>(b[at]) << 24 | static_cast<uint32_t>(b[at + 1]) << 16 |
           static_cast<uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

// Signature, then chunks with sound CRCs up to IEND, which ends the file.
bool whole_png(const std::vector<uint8_t> &b)
{
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (b.size() < 8 || memcmp(b.data(), signature, 8) != 0)
        return false;
    for (size_t at = 8; b.size() - at >= 12;) {
        uint32_t length = be32(b, at);
        if (length > b.size() - at - 12)
            return false;
        uLong crc = crc32(0L, b.data() + at + 4, 4 + length);
        if (crc != be32(b, at + 8 + length))
            return false;
        bool end = memcmp(b.data() + at + 4, "IEND", 4) == 0;
        at += 12 + length;
        if (end)
            return at == b.size();
    }
    return false;
}

// The files left beside the archive: whole images and the index; the
// number of tile images.
int64_t check_files(bool index_expected)
{
    int64_t tiles = 0;
    bool index_seen = false;
    for (const std::string &name : fuzz::listing()) {
        if (name == archive)
            continue;
        if (name == "index.csv") {
            index_seen = true;
            continue;
        }
        bool tile = name.compare(0, 4, "tile") == 0, sheet = name.compare(0, 6, "sheet-") == 0;
        fuzz::check((tile || sheet) && name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0,
                    "kvexport wrote a file that is neither an image nor the index");
        fuzz::check(whole_png(fuzz::file_bytes(name.c_str())), "an image cut short was left behind");
        tiles += tile;
    }
    fuzz::check(index_seen == index_expected, "the index is there only after a whole run");
    return tiles;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::init(argc, argv);
    kvexport_set_budget(band_budget);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ExportInput in;
    fuzz::decode_export(data, size, &in);
    Claims claims = claims_of(in.file, in.file_size);
    if (claims.pixels > pixel_limit || claims.reads > read_limit || claims.tiles > tile_limit)
        return -1;  // more than a fuzz run can spend; not kept in the corpus
    fuzz::put_file(archive, in.file, in.file_size);
    std::vector<std::string> args = {"kvexport"};
    if (in.options & fuzz::EXPORT_P)
        args.push_back("-p" + std::to_string(in.p));
    if (in.options & fuzz::EXPORT_SHEET)
        args.push_back("--sheet");
    args.push_back(archive);
    args.push_back(".");

    fuzz::limit_file_size(file_limit);
    int status = fuzz::run_in_scratch(kvexport_main, args);
    fuzz::limit_file_size(0);

    fuzz::check(status == STATUS_OK || status == STATUS_NO_PALETTE || status == STATUS_WRITE_ERROR,
                "kvexport gave another status");
    fuzz::check(fuzz::file_holds(archive, in.file, in.file_size), "kvexport changed the archive");
    int64_t tiles = check_files(status == STATUS_OK);
    if (status == STATUS_OK)
        fuzz::check(tiles == claims.tiles, "not one image for every non-empty slot");
    if (status == STATUS_NO_PALETTE)
        fuzz::check(tiles == 0, "images written without a palette");
    fuzz::clear(archive);
    return 0;
}
