// fewest_bytes: what kvshow's half blocks send a terminal, frame by frame,
// against the fewest bytes their vocabulary allows for the same cells in the
// same order (half_block_minimum.h). The viewer runs in this process on the
// in-memory screen, every key the space bar; each frame goes through the
// encoder as the terminal screen hands it over, after the black picture of
// the mode switch.
//
//   fewest_bytes [-full] [-mode 24bit|256|16] [-cells COLSxROWS] [kvshow arguments]
//
// -full makes every frame a new picture on a cleared terminal instead of a
// change from the frame before; the terminal is 320 x 100 cells in 24-bit
// colour unless told otherwise. Each frame's fewest bytes start from the
// colours the encoder really left in force. One line sums up: the frames,
// the bytes sent, the fewest, their ratio and the worst frame's. Every frame
// is also checked: it is read back within the vocabulary, the encoder sets
// no colour already in force, the count of its own ways matches its bytes,
// and the fewest bytes, written out, show the same cells. Exits 1 when a
// check fails. Per frame figures go to standard error.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "backend.h"
#include "half_block_minimum.h"
#include "screen_memory.h"
#include "terminal_picture.h"
#include "viewer.h"

namespace {

enum { MAX_KEYS = 1 << 20 };

uint16_t keys[MAX_KEYS];
PictureMode mode = PICTURE_24BIT;
int cols = 320, rows = 100;
int full_pictures;
int frames_seen;
ColoursInForce colours = {COLOUR_NOT_KNOWN, COLOUR_NOT_KNOWN};

long total_bytes, total_fewest, faults, redundant;
double worst_ratio;
int worst_frame;
std::vector<unsigned char> ways, own_ways;

void fault(int frame, const std::string &what)
{
    if (faults++ < 10)
        fprintf(stderr, "fewest_bytes: frame %d: %s\n", frame, what.c_str());
}

bool same_cells(const TracedFrame &a, const TracedFrame &b)
{
    if (a.cells.size() != b.cells.size())
        return false;
    for (size_t i = 0; i < a.cells.size(); i++)
        if (a.cells[i].top != b.cells[i].top || a.cells[i].bottom != b.cells[i].bottom ||
            a.cells[i].text != b.cells[i].text)
            return false;
    return true;
}

// One frame's bytes and fewest bytes; `counted` 0 for the mode switch's black picture.
void measure(const char *bytes, int length, int counted)
{
    ColoursInForce before = colours;
    TracedFrame frame;
    trace_frame(mode, bytes, length, &colours, &frame);
    int k = frames_seen;
    if (!frame.error.empty()) {
        fault(k, "outside the vocabulary: " + frame.error);
        return;
    }
    redundant += frame.redundant;
    if (frame.redundant != 0)
        fault(k, "colour codes already in force: " + std::to_string(frame.redundant));
    own_ways.resize(frame.cells.size());
    for (size_t i = 0; i < frame.cells.size(); i++)
        own_ways[i] = frame.cells[i].way;
    if (cell_bytes(mode, frame, own_ways) != frame.cell_bytes)
        fault(k, "its cells' bytes are not as the vocabulary counts them");
    long fewest_cells = fewest_cell_bytes(mode, frame, &ways);
    if (fewest_cells > frame.cell_bytes)
        fault(k, "the fewest bytes are more than it sent");
    std::string rewritten = rewrite_frame(mode, bytes, length, frame, ways);
    TracedFrame again;
    ColoursInForce from = before;
    trace_frame(mode, rewritten.data(), static_cast<int>(rewritten.size()), &from, &again);
    if (!again.error.empty() || again.redundant != 0 || !same_cells(frame, again) ||
        again.cell_bytes != fewest_cells)
        fault(k, "the fewest bytes, written out, are not the same cells");
    long fewest = length - frame.cell_bytes + fewest_cells;
    if (!counted)
        return;
    fprintf(stderr, "frame %d: %d bytes, fewest %ld, %zu cells\n", k, length, fewest, frame.cells.size());
    total_bytes += length;
    total_fewest += fewest;
    double ratio = fewest > 0 ? static_cast<double>(length) / static_cast<double>(fewest) : 1.0;
    if (ratio > worst_ratio) {
        worst_ratio = ratio;
        worst_frame = k;
    }
}

void on_frame(void *, const unsigned char *frame, const unsigned char *dac)
{
    static unsigned char black_frame[FRAME_SIZE];
    static const unsigned char black[768] = {};
    const char *bytes;
    if (frames_seen++ == 0) {
        // the mode switch: a cleared terminal, then the black picture
        RenderSetup setup = {mode, 0, 0, 0, 0};
        render_setup(&setup);
        int n = render_frame(black_frame, black, cols, rows, &bytes);
        measure(bytes, n, 0);
    }
    unsigned char rgb[768];
    for (int i = 0; i < 768; i++)
        rgb[i] = shown_level(dac[i]);
    if (full_pictures)
        render_invalidate();
    int n = render_frame(frame, rgb, cols, rows, &bytes);
    measure(bytes, n, 1);
}

// The options before the kvshow arguments: how many arguments they took, -1 when one is wrong.
int read_options(int argc, char **argv)
{
    int i = 1;
    for (;;) {
        if (i < argc && strcmp(argv[i], "-full") == 0) {
            full_pictures = 1;
            i++;
        } else if (i + 1 < argc && strcmp(argv[i], "-mode") == 0) {
            const char *m = argv[i + 1];
            if (strcmp(m, "24bit") == 0)
                mode = PICTURE_24BIT;
            else if (strcmp(m, "256") == 0)
                mode = PICTURE_256;
            else if (strcmp(m, "16") == 0)
                mode = PICTURE_16;
            else
                return -1;
            i += 2;
        } else if (i + 1 < argc && strcmp(argv[i], "-cells") == 0) {
            if (sscanf(argv[i + 1], "%dx%d", &cols, &rows) != 2 || cols <= 0 || rows <= 0)
                return -1;
            i += 2;
        } else {
            return i - 1;
        }
    }
}

}  // namespace

int main(int argc, char **argv)
{
    int taken = read_options(argc, argv);
    if (taken < 0) {
        fprintf(stderr, "usage: fewest_bytes [-full] [-mode 24bit|256|16] [-cells COLSxROWS] [kvshow arguments]\n");
        return 2;
    }
    for (int i = 0; i < MAX_KEYS; i++)
        keys[i] = 0x3920;  // space
    memory_screen_install(keys, MAX_KEYS, on_frame, nullptr);
    argv[taken] = argv[0];
    int status = kvshow_main(argc - taken, argv + taken);
    memory_screen_remove();
    printf("frames %d, bytes %ld, fewest %ld, ratio %.4f, worst frame %.4f (frame %d); "
           "redundant colour codes %ld, faults %ld\n",
           frames_seen > 0 ? frames_seen : 0, total_bytes, total_fewest,
           total_fewest > 0 ? static_cast<double>(total_bytes) / static_cast<double>(total_fewest) : 1.0,
           worst_ratio, worst_frame, redundant, faults);
    return status != 0 || faults != 0;
}
