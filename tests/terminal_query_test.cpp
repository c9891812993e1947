// What the terminal is asked and what its replies say, and what the
// environment asks for. Replies of real terminals; replies cut short,
// late or hostile must never become keys, nor read past their bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "backend.h"
#include "terminal_replies.h"
#include "vt_keys.h"

namespace {

// Reads `input` as the backend does: replies taken out wherever they stand,
// the other bytes left for the key decoder, then `final` once input paused.
struct Read {
    TerminalReplies replies = {};
    std::string keys;  // the bytes that are keys
};

Read read_all(const std::string &input, bool paused = true)
{
    Read r;
    std::vector<unsigned char> b(input.begin(), input.end());
    size_t at = 0;
    while (at < b.size()) {
        int n = take_reply(b.data() + at, static_cast<int>(b.size() - at), paused, &r.replies);
        if (n == 0)
            break;  // more bytes to come
        if (n > 0) {
            at += static_cast<size_t>(n);
            continue;
        }
        uint16_t key;
        int used = decode_key(b.data() + at, static_cast<int>(b.size() - at), paused, &key);
        if (used == 0)
            break;
        r.keys.append(input, at, static_cast<size_t>(used));
        at += static_cast<size_t>(used);
    }
    return r;
}

TEST(TerminalReplies, DeviceAttributesOfRealTerminals)
{
    struct Case {
        const char *reply;
        int sixel;
    } cases[] = {
        {"\x1b[?62;4;6;22c", 1},                                // a VT340-like terminal
        {"\x1b[?63;1;2;4;6;9;15;16;22;28c", 1},                 // xterm -ti vt340
        {"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", 0},          // xterm: 64 is not 4
        {"\x1b[?64;1;2;6;9;15;18;21;22c", 0},
        {"\x1b[?65;1;9c", 0},                                   // VTE
        {"\x1b[?62;c", 0},                                      // kitty
        {"\x1b[?1;2c", 0},                                      // tmux, GNU screen
        {"\x1b[?6c", 0},                                        // the Linux console
        {"\x1b[?4c", 0},                                        // 4 as the class is not sixel
        {"\x1b[?62;44;14;40;c", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.reply)));
        Read r = read_all(c.reply);
        EXPECT_EQ(r.keys, "");
        EXPECT_EQ(r.replies.answered, 1);
        EXPECT_EQ(r.replies.sixel, c.sixel);
    }
}

TEST(TerminalReplies, EveryReplyAskedFor)
{
    Read r = read_all(
        "\x1b[?1007;1$y"                 // alternate scroll was on
        "\x1b_Gi=31;OK\x1b\\"            // kitty graphics
        "\x1b[?1;0;1024S\x1b[?2;0;1000;1000S"
        "\x1b[6;20;10t\x1b[4;480;800t"
        "\x1b[?62;c");
    EXPECT_EQ(r.keys, "");
    EXPECT_EQ(r.replies.alternate_scroll, 1);
    EXPECT_EQ(r.replies.kitty, 1);
    EXPECT_EQ(r.replies.colour_registers, 1024);
    EXPECT_EQ(r.replies.graphics_width, 1000);
    EXPECT_EQ(r.replies.graphics_height, 1000);
    EXPECT_EQ(r.replies.cell_width, 10);
    EXPECT_EQ(r.replies.cell_height, 20);
    EXPECT_EQ(r.replies.window_width, 800);
    EXPECT_EQ(r.replies.window_height, 480);
    EXPECT_EQ(r.replies.answered, 1);

    // an error, or another image's reply, is not kitty graphics; each is still swallowed
    for (const char *no : {"\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\", "\x1b_Gi=310;OK\x1b\\", "\x1b_Gi=3;OK\x1b\\",
                           "\x1b_Gi=31\x1b\\", "\x1b_Gi=31;O\x1b\\"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(no)));
        Read e = read_all(no);
        EXPECT_EQ(e.replies.kitty, 0);
        EXPECT_EQ(e.keys, "");
    }
    EXPECT_EQ(read_all("\x1b_Gp=1,i=31;OK\x07").replies.kitty, 1);  // keys in any order, BEL as the end
}

// The query asks DA1 last, so that its reply says the others are in.
TEST(TerminalReplies, QueryEndsWithDeviceAttributes)
{
    const char *bytes = nullptr;
    int length = terminal_query(1, 1, &bytes);
    std::string with(bytes, static_cast<size_t>(length));
    length = terminal_query(0, 0, &bytes);
    std::string without(bytes, static_cast<size_t>(length));
    EXPECT_EQ(with.substr(with.size() - 3), "\x1b[c");
    EXPECT_EQ(without.substr(without.size() - 3), "\x1b[c");
    EXPECT_NE(with.find("\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"), std::string::npos);
    EXPECT_NE(with.find("\x1b[16t\x1b[14t"), std::string::npos);
    EXPECT_EQ(without.find("\x1b_G"), std::string::npos);
    EXPECT_EQ(without.find("\x1b[16t"), std::string::npos);
    EXPECT_EQ(with.find("\x1b[?1007$p"), 0u);
}

// Keys among replies stay keys, in order; a reply never does, however it
// arrives: late, split, or in pieces between keys.
TEST(TerminalReplies, KeysAndRepliesApart)
{
    struct Case {
        const char *input;
        const char *keys;
    } cases[] = {
        {"a\x1b[?62;4c b", "a b"},
        {"\x1b[21~\x1b[?1;2c\x1b[A", "\x1b[21~\x1b[A"},       // F10 and Up around a reply
        {"\x1b[4~\x1b[4;480;800t", "\x1b[4~"},                // End is no size reply
        {"\x1b[6~", "\x1b[6~"},                               // nor Page Down
        {"\x1b[1;5A\x1b_Gi=31;OK\x1b\\q", "\x1b[1;5Aq"},
        {"\x1b", "\x1b"},                                      // Esc, once nothing more came
        {"\x1b_", "\x1b_"},                                    // Alt+_
        {"\x1b[?", "\x1b[?"},                                  // cut short: one key, as before
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.input)));
        EXPECT_EQ(read_all(c.input).keys, c.keys);
    }
    // while more may come, a reply's start waits rather than becoming keys
    for (const char *part : {"\x1b", "\x1b[", "\x1b[?62;4", "\x1b_Gi=31;O", "\x1b_Gi=31;OK\x1b"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(part)));
        TerminalReplies r = {};
        EXPECT_EQ(take_reply(reinterpret_cast<const unsigned char *>(part), static_cast<int>(strlen(part)), 0, &r), 0);
    }
}

// Hostile replies: numbers beyond reason, no end, garbage. Each gives a
// defined reading within its bytes, and input can never pile up.
TEST(TerminalReplies, HostileReplies)
{
    Read big = read_all("\x1b[6;99999999999999;7t\x1b[?1;0;4294967296S\x1b[?62;4;4;4;4;4;4;4;4;4;4;4;4;4;4;4;4;4;4c");
    EXPECT_EQ(big.keys, "");
    EXPECT_EQ(big.replies.cell_height, 99999);
    EXPECT_EQ(big.replies.colour_registers, 99999);
    EXPECT_EQ(big.replies.sixel, 1);

    std::string endless = "\x1b_G" + std::string(500, 'A');
    TerminalReplies r = {};
    EXPECT_EQ(take_reply(reinterpret_cast<const unsigned char *>(endless.data()),
                         static_cast<int>(endless.size()), 0, &r),
              REPLY_MAX);
    std::string long_csi = "\x1b[?" + std::string(300, '1') + "c";
    EXPECT_EQ(take_reply(reinterpret_cast<const unsigned char *>(long_csi.data()),
                         static_cast<int>(long_csi.size()), 0, &r),
              -1);  // too long to be a reply: the key decoder's to cut

    std::mt19937 random(2026);
    const unsigned char alphabet[] = {0x1B, '[', '?', '_', 'G', '\\', ';', '4', '6', 'c', 't', 'S', '$', 'y', 0x07};
    for (int round = 0; round < 20000; round++) {
        int count = static_cast<int>(random() % 60) + 1;
        std::vector<unsigned char> exact(static_cast<size_t>(count));  // ASan sees a read past them
        for (auto &b : exact)
            b = random() % 4 == 0 ? static_cast<unsigned char>(random()) : alphabet[random() % sizeof alphabet];
        for (int final = 0; final < 2; final++) {
            TerminalReplies any = {};
            int n = take_reply(exact.data(), count, final, &any);
            ASSERT_LE(n, count);
            ASSERT_GE(n, -1);
            if (final) {
                ASSERT_NE(n, 0);
            }
        }
    }
}

// ---- the environment ----

TEST(ScreenChoice, TermColortermAndTheOverride)
{
    struct Case {
        const char *term, *colorterm, *kvshow_screen;
        int window, terminal;
        PictureMode picture, depth;
        int query_kitty;
    } cases[] = {
        {"xterm-256color", nullptr, nullptr, 1, 1, PICTURE_AUTO, PICTURE_24BIT, 1},  // terminfo's 256 is not believed
        {"tmux-256color", nullptr, nullptr, 1, 1, PICTURE_AUTO, PICTURE_24BIT, 0},
        {"xterm", "", nullptr, 1, 1, PICTURE_AUTO, PICTURE_24BIT, 1},
        {nullptr, nullptr, nullptr, 1, 1, PICTURE_AUTO, PICTURE_24BIT, 1},
        {"screen", nullptr, nullptr, 1, 1, PICTURE_AUTO, PICTURE_256, 0},
        {"screen.xterm-256color", nullptr, nullptr, 1, 1, PICTURE_AUTO, PICTURE_256, 0},
        {"screen-256color", "truecolor", nullptr, 1, 1, PICTURE_AUTO, PICTURE_24BIT, 0},
        {"rxvt-unicode-256color", nullptr, nullptr, 1, 1, PICTURE_AUTO, PICTURE_256, 1},
        {"rxvt-unicode", "24bit", nullptr, 1, 1, PICTURE_AUTO, PICTURE_24BIT, 1},
        {"rxvt-unicode", "yes", nullptr, 1, 1, PICTURE_AUTO, PICTURE_256, 1},
        {"linux", nullptr, nullptr, 1, 1, PICTURE_AUTO, PICTURE_16, 0},
        {"linux", "truecolor", nullptr, 1, 1, PICTURE_AUTO, PICTURE_16, 0},
        {"xterm", nullptr, "window", 1, 0, PICTURE_AUTO, PICTURE_24BIT, 1},
        {"xterm", nullptr, "kitty", 0, 1, PICTURE_KITTY, PICTURE_24BIT, 0},
        {"xterm", nullptr, "sixel", 0, 1, PICTURE_SIXEL, PICTURE_24BIT, 1},
        {"xterm", nullptr, "24bit", 0, 1, PICTURE_24BIT, PICTURE_24BIT, 1},
        {"screen", nullptr, "24bit", 0, 1, PICTURE_24BIT, PICTURE_24BIT, 0},
        {"xterm", nullptr, "256", 0, 1, PICTURE_256, PICTURE_256, 1},
        {"xterm", nullptr, "16", 0, 1, PICTURE_16, PICTURE_16, 1},
        {"linux", nullptr, "", 1, 1, PICTURE_AUTO, PICTURE_16, 0},      // empty: as unset
        {"xterm", nullptr, "Sixel", 1, 1, PICTURE_AUTO, PICTURE_24BIT, 1},  // unknown: as unset
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.term ? c.term : "(unset)") + " / " + (c.colorterm ? c.colorterm : "(unset)") +
                     " / " + (c.kvshow_screen ? c.kvshow_screen : "(unset)"));
        ScreenWish w = choose_screen(c.term, c.colorterm, c.kvshow_screen);
        EXPECT_EQ(w.window, c.window);
        EXPECT_EQ(w.terminal, c.terminal);
        EXPECT_EQ(w.picture, c.picture);
        EXPECT_EQ(w.depth, c.depth);
        EXPECT_EQ(w.query_kitty, c.query_kitty);
    }
}

}  // namespace
