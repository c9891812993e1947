// Whole viewer runs in this process, against the in-memory screen.
#ifndef KV_VIEWER_SESSION_H
#define KV_VIEWER_SESSION_H

#include <cstdint>
#include <string>
#include <vector>

#include "harness.h"
#include "screen_memory.h"

struct Frame {
    Bytes pixels;  // the whole 64 KiB window
    Bytes dac;     // 768 levels
    int at(int x, int y) const { return pixels[static_cast<size_t>(y * 320 + x)]; }
};

struct Session {
    int status = -1;
    std::string out;  // standard output
    std::vector<Frame> frames;
    MemoryScreenStats stats = {};
};

// Runs kvshow with `args` (the program name is added) in directory `cwd`,
// answering key waits with `keys` (then Esc).
Session run_viewer(const std::vector<std::string> &args, const std::vector<uint16_t> &keys,
                   const std::string &cwd);

// Convenience: writes `archive` as g.grp in a fresh scratch directory first.
Session view(const Bytes &archive, const std::vector<std::string> &switches = {},
             const std::vector<uint16_t> &keys = {});

// The text drawn at (0, 0) in `colour` as far as it can be read back: the
// glyph of each 8-pixel cell must match exactly where its bits are set.
bool shows_text(const Frame &frame, const std::string &text, int colour);

// A 256-entry palette of 6-bit levels: entry i = (r, g, b) from the function.
Bytes palette_of(int (*level)(int index, int channel));

extern const uint16_t KEY_SPACE_BAR;

#endif
