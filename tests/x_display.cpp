/*
 * Runs a command as a child process with its output captured in a scratch file, and turns an xwd
 * dump into 0xRRGGBB pixels. run_tool starts a Child, waits for it, then reads the file back
 * through slurp. decode_xwd takes such output as a string, reading header fields with be32 and
 * shifting colour channels down by low_bit. A rejected dump leaves the ScreenGrab untouched.
 */
#include "x_display.h"

#include "harness.h"

std::string slurp(const std::string &path)
{
    Bytes b = fixture::read_file(path);
    return std::string(b.begin(), b.end());
}

// Runs a short tool (xdotool, xwd) to its end, killed after a while.
ToolResult run_tool(const std::vector<std::string> &args, const std::string &scratch)
{
    static int serial;
    std::string out = scratch + "/tool" + std::to_string(serial++) + ".out";
    Child c;
    ToolResult r;
    // On a timeout the status stays -1, and Child's destructor kills the tool on return.
    if (c.start(args, "", out) && c.wait(WAIT_MS))
        r.status = c.status;
    r.out = slurp(out);
    unlink(out.c_str());
    return r;
}

namespace {

uint32_t be32(const std::string &d, size_t at)
{
    // Without the unsigned char casts, bytes from 0x80 up could sign-extend over the higher
    // fields.
    return static_cast<uint32_t>(static_cast<unsigned char>(d[at]) << 24 |
                                 static_cast<unsigned char>(d[at + 1]) << 16 |
                                 static_cast<unsigned char>(d[at + 2]) << 8 |
                                 static_cast<unsigned char>(d[at + 3]));
}

int low_bit(uint32_t mask)
{
    int n = 0;
    // A mask of 0xFF00 gives 8; the zero test keeps an empty mask from looping forever.
    while (mask != 0 && !(mask & 1)) {
        mask >>= 1;
        n++;
    }
    return n;
}

}  // namespace

// An XWD dump of a true-colour screen: a header of big-endian 32-bit fields,
// the window name, the colour map entries (12 bytes each), then the pixels.
bool decode_xwd(const std::string &d, ScreenGrab *screen)
{
    if (d.size() < 100 || be32(d, 4) != 7 || be32(d, 8) != 2)  // version 7, ZPixmap
        return false;
    uint32_t header_size = be32(d, 0), width = be32(d, 16), height = be32(d, 20);
    uint32_t byte_order = be32(d, 28), bits = be32(d, 44), line = be32(d, 48);
    uint32_t masks[3] = {be32(d, 56), be32(d, 60), be32(d, 64)};
    uint32_t colours = be32(d, 76);
    size_t start = header_size + 12 * static_cast<size_t>(colours);
    if ((bits != 32 && bits != 24) || d.size() < start + static_cast<size_t>(line) * height)
        return false;
    screen->width = static_cast<int>(width);
    screen->height = static_cast<int>(height);
    screen->rgb.assign(static_cast<size_t>(width) * height, 0);
    int bytes = static_cast<int>(bits / 8);
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++) {
            const unsigned char *p =
                reinterpret_cast<const unsigned char *>(d.data()) + start + y * line + x * bytes;
            uint32_t v = 0;
            // With byte_order 0 the lowest byte comes first: 33 22 11 00 gives 0x00112233.
            // Otherwise the index runs backwards.
            for (int i = 0; i < bytes; i++)
                v |= static_cast<uint32_t>(p[byte_order == 0 ? i : bytes - 1 - i]) << (8 * i);
            uint32_t c = 0;
            for (int k = 0; k < 3; k++)
                c = c << 8 | ((v & masks[k]) >> low_bit(masks[k]) & 0xFF);
            screen->rgb[static_cast<size_t>(y) * width + x] = c;
        }
    return true;
}

