// frame_bytes: what kvshow sends a terminal of 320 x 100 cells (the picture
// 1:1) for each frame of a run. The viewer runs in this process on the
// in-memory screen, answering every key with the space bar; each frame it
// shows goes through the terminal encoder exactly as the terminal screen
// hands it over, after the black picture of the mode switch.
//
//   frame_bytes [-full] [kvshow arguments]
//   frame_bytes -mode MODE [-cells COLSxROWS] [-cell WxH] [kvshow arguments]
//
// Per frame: bytes sent, cells written, cells whose colours changed, colour
// codes sent and how many of them set a colour already in force. -full makes
// every frame a new picture on a cleared terminal instead of a change from
// the frame before. Exits 1 when a colour code is redundant or a cell is
// written that did not change.
//
// With -mode (kitty, sixel, 24bit, 256 or 16) the picture is drawn as the
// terminal screen does in that mode, on a terminal of COLSxROWS cells (320x100
// unless given) of WxH pixels each (10x20 unless given), and one line sums up
// the bytes per frame and the time from a key to the frame's bytes: the
// viewer drawing the next tile, then the encoder.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "backend.h"
#include "screen_memory.h"
#include "terminal_picture.h"
#include "viewer.h"

namespace {

enum { COLS = 320, ROWS = 100, CELLS = COLS * ROWS, MAX_KEYS = 1 << 20 };
const uint32_t UNSET = 0xFFFFFFFFu;

struct Tally {
    long bytes, written, changed, codes, redundant;
};

uint16_t keys[MAX_KEYS];
int full_pictures;
int frames_seen;
uint32_t shown[2 * CELLS];  // top and bottom colour of every cell, as last sent
std::vector<Tally> tallies;

// -mode runs
using Clock = std::chrono::steady_clock;
RenderSetup mode_setup = {PICTURE_24BIT, 10, 20, 0, 0};
int mode_cols = COLS, mode_rows = ROWS;
int mode_run;
Clock::time_point key_given;  // when the last key went back to the viewer
std::vector<long> mode_bytes, mode_micros;

// Reads one SGR parameter list, counting the colours it sets and those
// already in force.
void read_sgr(const char *p, const char *end, uint32_t *fg, uint32_t *bg, Tally *t)
{
    std::vector<long> n;
    while (p < end) {
        n.push_back(strtol(p, nullptr, 10));
        while (p < end && *p != ';')
            p++;
        p++;
    }
    for (size_t k = 0; k < n.size(); k++) {
        if (n[k] == 0) {
            *fg = *bg = UNSET;
        } else if ((n[k] == 38 || n[k] == 48) && k + 4 < n.size() && n[k + 1] == 2) {
            uint32_t c = static_cast<uint32_t>(n[k + 2] << 16 | n[k + 3] << 8 | n[k + 4]);
            uint32_t *slot = n[k] == 38 ? fg : bg;
            t->codes++;
            t->redundant += *slot == c;
            *slot = c;
            k += 4;
        }
    }
}

// Colour codes and written cells in the bytes of one frame.
void read_output(const char *bytes, int length, Tally *t)
{
    static uint32_t fg = UNSET, bg = UNSET;
    for (int i = 0; i < length;) {
        if (bytes[i] == 0x1B && i + 1 < length && bytes[i + 1] == '[') {
            int j = i + 2;
            while (j < length && !(bytes[j] >= 0x40 && bytes[j] <= 0x7E))
                j++;
            if (j < length && bytes[j] == 'm')
                read_sgr(bytes + i + 2, bytes + j, &fg, &bg, t);
            i = j + 1;
        } else if (static_cast<unsigned char>(bytes[i]) == 0xE2) {
            t->written++;  // a half or full block, three bytes
            i += 3;
        } else {
            t->written += bytes[i] == ' ';
            i++;
        }
    }
}

// How many cells show other colours than last time; remembers the new ones.
long count_changes(const unsigned char *frame, const uint32_t *colour)
{
    long changed = 0;
    for (int y = 0; y < ROWS; y++)
        for (int x = 0; x < COLS; x++) {
            uint32_t top = colour[frame[2 * y * SCREEN_WIDTH + x]];
            uint32_t bottom = colour[frame[(2 * y + 1) * SCREEN_WIDTH + x]];
            uint32_t *cell = &shown[2 * (y * COLS + x)];
            if (full_pictures || cell[0] != top || cell[1] != bottom)
                changed++;
            cell[0] = top;
            cell[1] = bottom;
        }
    return changed;
}

void encode(const unsigned char *frame, const unsigned char *rgb, Tally *t)
{
    uint32_t colour[256];
    for (int i = 0; i < 256; i++)
        colour[i] = static_cast<uint32_t>(rgb[3 * i] << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2]);
    const char *bytes;
    int length = render_frame(frame, rgb, COLS, ROWS, &bytes);
    t->bytes = length;
    t->changed = count_changes(frame, colour);
    read_output(bytes, length, t);
}

void on_frame(void *, const unsigned char *frame, const unsigned char *dac)
{
    static unsigned char black_frame[FRAME_SIZE];
    static const unsigned char black[768] = {};
    Tally t = {};
    if (frames_seen++ == 0) {
        // the mode switch: a cleared terminal, then the black picture
        std::fill(shown, shown + 2 * CELLS, UNSET);
        render_invalidate();
        encode(black_frame, black, &t);
        t = Tally{};
    }
    unsigned char rgb[768];
    for (int i = 0; i < 768; i++)
        rgb[i] = shown_level(dac[i]);
    if (full_pictures)
        render_invalidate();
    encode(frame, rgb, &t);
    tallies.push_back(t);
}

void on_mode_frame(void *, const unsigned char *frame, const unsigned char *dac)
{
    static unsigned char black_frame[FRAME_SIZE];
    static const unsigned char black[768] = {};
    unsigned char rgb[768];
    const char *bytes;
    if (frames_seen++ == 0) {
        // the mode switch: the black picture first; the first tile has no key before it
        render_setup(&mode_setup);
        render_frame(black_frame, black, mode_cols, mode_rows, &bytes);
    }
    for (int i = 0; i < 768; i++)
        rgb[i] = shown_level(dac[i]);
    int length = render_frame(frame, rgb, mode_cols, mode_rows, &bytes);
    Clock::time_point done = Clock::now();
    if (frames_seen > 1)
        mode_micros.push_back(std::chrono::duration_cast<std::chrono::microseconds>(done - key_given).count());
    mode_bytes.push_back(length);
    key_given = Clock::now();
}

long median(std::vector<long> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

int report_modes(int status)
{
    static const char *names[] = {"auto", "kitty", "sixel", "24bit", "256", "16"};
    FitRect r = render_picture_size(mode_cols, mode_rows);
    long total = 0;
    for (long b : mode_bytes)
        total += b;
    bool pixels = mode_setup.mode == PICTURE_KITTY || mode_setup.mode == PICTURE_SIXEL;
    printf("mode %s (drawn as %s), %dx%d cells", names[mode_setup.mode], names[render_mode()], mode_cols,
           mode_rows);
    if (pixels)
        printf(" of %dx%d", mode_setup.cell_width, mode_setup.cell_height);
    printf(", picture %dx%d%s: frames %zu, bytes per frame: min %ld, median %ld, max %ld, mean %ld; "
           "key to frame: median %ld us, max %ld us\n",
           r.w, r.h, pixels ? " pixels" : " half-cell pixels", mode_bytes.size(),
           mode_bytes.empty() ? 0 : *std::min_element(mode_bytes.begin(), mode_bytes.end()), median(mode_bytes),
           mode_bytes.empty() ? 0 : *std::max_element(mode_bytes.begin(), mode_bytes.end()),
           mode_bytes.empty() ? 0 : total / static_cast<long>(mode_bytes.size()), median(mode_micros),
           mode_micros.empty() ? 0 : *std::max_element(mode_micros.begin(), mode_micros.end()));
    return status != 0;
}

// -mode NAME, -cells COLSxROWS, -cell WxH: the arguments they took, 0 when
// none came first, -1 when one is wrong.
int read_mode_options(int argc, char **argv, int first)
{
    static const struct {
        const char *name;
        PictureMode mode;
    } modes[] = {{"kitty", PICTURE_KITTY}, {"sixel", PICTURE_SIXEL}, {"24bit", PICTURE_24BIT},
                 {"256", PICTURE_256},     {"16", PICTURE_16}};
    int i = first;
    while (i + 1 < argc) {
        if (strcmp(argv[i], "-mode") == 0) {
            int found = 0;
            for (const auto &m : modes)
                if (strcmp(argv[i + 1], m.name) == 0) {
                    mode_setup.mode = m.mode;
                    found = 1;
                }
            if (!found)
                return -1;
            mode_run = 1;
        } else if (strcmp(argv[i], "-cells") == 0) {
            if (sscanf(argv[i + 1], "%dx%d", &mode_cols, &mode_rows) != 2)
                return -1;
        } else if (strcmp(argv[i], "-cell") == 0) {
            if (sscanf(argv[i + 1], "%dx%d", &mode_setup.cell_width, &mode_setup.cell_height) != 2)
                return -1;
        } else {
            break;
        }
        i += 2;
    }
    return i - first;
}

long median_bytes()
{
    std::vector<long> b;
    for (const Tally &t : tallies)
        b.push_back(t.bytes);
    std::sort(b.begin(), b.end());
    return b.empty() ? 0 : b[b.size() / 2];
}

}  // namespace

int main(int argc, char **argv)
{
    int first = 1;
    if (argc > 1 && strcmp(argv[1], "-full") == 0) {
        full_pictures = 1;
        first = 2;
    }
    int taken = read_mode_options(argc, argv, first);
    if (taken < 0) {
        fprintf(stderr, "frame_bytes: -mode kitty|sixel|24bit|256|16, -cells COLSxROWS, -cell WxH\n");
        return 2;
    }
    first += taken;
    for (int i = 0; i < MAX_KEYS; i++)
        keys[i] = 0x3920;  // space
    memory_screen_install(keys, MAX_KEYS, mode_run ? on_mode_frame : on_frame, nullptr);
    argv[first - 1] = argv[0];
    key_given = Clock::now();
    int status = kvshow_main(argc - first + 1, argv + first - 1);
    memory_screen_remove();
    if (mode_run)
        return report_modes(status);
    long total = 0, worst = 0, most = 0, fewest = -1, faults = 0, redundant = 0;
    for (size_t k = 0; k < tallies.size(); k++) {
        const Tally &t = tallies[k];
        fprintf(stderr, "frame %zu: %ld bytes, %ld cells written, %ld changed, %ld colour codes, %ld redundant\n",
                k + 1, t.bytes, t.written, t.changed, t.codes, t.redundant);
        total += t.bytes;
        most = std::max(most, t.bytes);
        fewest = fewest < 0 ? t.bytes : std::min(fewest, t.bytes);
        worst = std::max(worst, t.written - t.changed);
        redundant += t.redundant;
        faults += t.redundant + (t.written > t.changed);
    }
    printf("frames %zu, bytes per frame: min %ld, median %ld, max %ld, mean %ld; "
           "redundant colour codes %ld, cells written beyond the changed ones %ld\n",
           tallies.size(), fewest < 0 ? 0 : fewest, median_bytes(), most,
           tallies.empty() ? 0 : total / static_cast<long>(tallies.size()), redundant, worst);
    return status != 0 || faults != 0;
}
