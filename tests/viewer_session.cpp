/*
 * Calls the viewer's main function inside the test process and collects its status, printed text,
 * frames and screen statistics. view() prepares an archive for run_viewer(), which installs the
 * in-memory screen around the call; keep_frame() stores frames through the Session pointer.
 * Working directory and captured output belong to the whole process, so runs must not overlap.
 */
#include "viewer_session.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "viewer.h"

extern const unsigned char font_8x8[2048];

const uint16_t KEY_SPACE_BAR = 0x3920;

namespace {

void keep_frame(void *context, const unsigned char *frame, const unsigned char *dac)
{
    Session *s = static_cast<Session *>(context);
    s->frames.push_back(Frame{Bytes(frame, frame + 65536), Bytes(dac, dac + 768)});
}

}  // namespace

Session run_viewer(const std::vector<std::string> &args, const std::vector<uint16_t> &keys,
                   const std::string &cwd)
{
    Session s;
    std::vector<std::string> words = {"kvshow"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    // argv points into these strings, so words must not change from here on.
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    std::error_code error;
    std::filesystem::path here = std::filesystem::current_path(error);
    if (error || (std::filesystem::current_path(cwd, error), error))
        abort();
    // The screen is handed pointers to the keys and to s, so both must stay alive until
    // memory_screen_remove().
    memory_screen_install(keys.data(), static_cast<int>(keys.size()), keep_frame, &s);
    testing::internal::CaptureStdout();
    s.status = kvshow_main(static_cast<int>(words.size()), argv.data());
    s.out = testing::internal::GetCapturedStdout();
    s.stats = memory_screen_stats();
    memory_screen_remove();
    std::filesystem::current_path(here, error);
    if (error)
        abort();
    return s;
}

Session view(const Bytes &archive, const std::vector<std::string> &switches,
             const std::vector<uint16_t> &keys)
{
    ScratchDir dir;
    std::vector<std::string> args = switches;
    args.push_back(dir.write("g.grp", archive));
    return run_viewer(args, keys, dir.dir());
}

bool shows_text(const Frame &frame, const std::string &text, int colour)
{
    for (size_t i = 0; i < text.size(); i++)
        for (int r = 0; r < 8; r++)
            for (int b = 0; b < 8; b++) {
                bool set = font_8x8[8 * static_cast<unsigned char>(text[i]) + r] & (0x80 >> b);
                int x = static_cast<int>(8 * i) + b;
                // Past column 319 the text runs on one row lower, as a linear offset does: x = 325
                // in glyph row 0 is pixel (5, 1).
                if (set && frame.at(x % 320, r + x / 320) != colour)
                    return false;
            }
    return true;
}

Bytes palette_of(int (*level)(int index, int channel))
{
    Bytes p;
    for (int i = 0; i < 256; i++)
        for (int c = 0; c < 3; c++)
            p.push_back(static_cast<unsigned char>(level(i, c)));
    return p;
}
