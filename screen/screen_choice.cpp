// What the environment asks of the screen: the only place where kvshow
// reads TERM, COLORTERM and KVSHOW_SCREEN (screen.cpp hands them in). No
// system calls, so the rules are tested on any host.
#include <cstring>

#include "backend.h"

namespace {

bool starts_with(const char *text, const char *prefix)
{
    return text != nullptr && strncmp(text, prefix, strlen(prefix)) == 0;
}

bool is(const char *text, const char *value)
{
    return text != nullptr && strcmp(text, value) == 0;
}

}  // namespace

ScreenWish choose_screen(const char *term, const char *colorterm, const char *kvshow_screen)
{
    ScreenWish wish = {1, 1, PICTURE_AUTO, PICTURE_24BIT, 1};
    // Most terminals render 24-bit colour exactly even without COLORTERM, and
    // terminfo says 256 for many that do: only these are known to fall short.
    bool direct = is(colorterm, "truecolor") || is(colorterm, "24bit");
    if (starts_with(term, "linux"))
        wish.depth = PICTURE_16;  // the console: 16 foreground, 8 background colours
    else if ((starts_with(term, "screen") || starts_with(term, "rxvt-unicode")) && !direct)
        wish.depth = PICTURE_256;
    // GNU screen takes an APC string for its status line, and none of these
    // can show a kitty image: they are not asked.
    if (starts_with(term, "screen") || starts_with(term, "tmux") || starts_with(term, "linux"))
        wish.query_kitty = 0;

    static const struct {
        const char *name;
        PictureMode picture;
    } forced[] = {{"kitty", PICTURE_KITTY}, {"sixel", PICTURE_SIXEL}, {"24bit", PICTURE_24BIT},
                  {"256", PICTURE_256},     {"16", PICTURE_16}};
    if (is(kvshow_screen, "window")) {
        wish.terminal = 0;
        return wish;
    }
    for (const auto &f : forced)
        if (is(kvshow_screen, f.name)) {
            wish.window = 0;  // a terminal picture was asked for: the terminal it is
            wish.picture = f.picture;
            if (f.picture == PICTURE_24BIT || f.picture == PICTURE_256 || f.picture == PICTURE_16)
                wish.depth = f.picture;
            if (f.picture == PICTURE_KITTY)
                wish.query_kitty = 0;  // no need to ask
        }
    return wish;  // unset, empty or unknown: detection decides
}
