// What a terminal may send kvshow, and what kvshow may be asked to draw.
// The input, read as the terminal backend reads it: replies taken out where
// they stand, keys decoded, every step within the bytes and taking at least
// one once input has paused. Then the same bytes as a frame and a DAC,
// drawn in the mode and at the size its first bytes choose: whatever the
// picture, the encoders stay within their buffers and send whole output.
#include <cstring>

#include "backend.h"
#include "status_text.h"
#include "support.h"
#include "terminal_picture.h"
#include "terminal_replies.h"
#include "vt_keys.h"

namespace {

void read_input(const uint8_t *data, size_t size)
{
    TerminalReplies replies = {};
    size_t at = 0;
    while (at < size) {
        int left = static_cast<int>(size - at);
        int n = take_reply(data + at, left, 1, &replies);
        fuzz::check(n != 0 && n <= left, "a reply's length out of its bytes");
        if (n > 0) {
            at += static_cast<size_t>(n);
            continue;
        }
        uint16_t key = 0;
        int used = decode_key(data + at, left, 1, &key);
        fuzz::check(used > 0 && used <= left && key != 0, "a key out of its bytes");
        at += static_cast<size_t>(used);
    }
}

void draw(const uint8_t *data, size_t size)
{
    static unsigned char frame[FRAME_SIZE], rgb[768];
    if (size < 8)
        return;
    static const PictureMode modes[] = {PICTURE_KITTY, PICTURE_SIXEL, PICTURE_24BIT, PICTURE_256, PICTURE_16};
    RenderSetup setup = {modes[data[0] % 5], data[1] % 24, data[2] % 24, data[3] * 4, data[4] * 4};
    int cols = data[5] % 140, rows = data[6] % 60;
    for (size_t i = 0; i < sizeof frame; i++)
        frame[i] = data[7 + i % (size - 7)];
    for (size_t i = 0; i < sizeof rgb; i++)
        rgb[i] = data[size - 1 - i % (size - 7)];
    render_setup(&setup);
    const char *bytes;
    for (int round = 0; round < 2; round++) {  // a first frame, then the same again
        int n = render_frame(frame, rgb, cols, rows, &bytes);
        fuzz::check(n >= 0, "a negative length");
        if (n > 0) {
            fuzz::check(n >= 16 && memcmp(bytes, "\x1b[?2026h", 8) == 0 &&
                            memcmp(bytes + n - 8, "\x1b[?2026l", 8) == 0,
                        "a frame not whole in synchronized output");
        }
        if (round == 1) {
            fuzz::check(n == 0, "an unchanged frame sent again");
        }
    }
    StatusText status;
    if (read_status_text(frame, &status))
        fuzz::check(status.length > 0 && status.length < STATUS_CELLS &&
                        static_cast<int>(strlen(status.text)) == status.length,
                    "a status line out of its row");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    read_input(data, size);
    draw(data, size);
    return 0;
}
