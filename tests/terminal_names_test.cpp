// Names and signatures on a terminal: no byte outside 20h..7Eh reaches it
// as it is (a hostile name could clear the screen or set the title); each is
// shown as its code page 437 character, in UTF-8 where the locale says so,
// else as '?'. Into a file or a pipe the bytes stay exactly as they are.
#include <gtest/gtest.h>

#include "harness.h"
#include "shown_name.h"

using fixture::group;
using fixture::Item;
using fixture::text;

namespace {

// A signature and names that try the terminal, and one plain name.
Bytes hostile()
{
    return group({{std::string("\x1b[2J\x7f\x82\xff", 7), text("abc")},
                  {"\x01\x1b\x7f\x82\xff" "ABCDEFG", {}},
                  {"plain.txt", text("x")}},
                 std::string("S\x01\x1b[H\x82\xff", 7));
}

struct Shown {
    const char *locale;
    std::string signature, first, second;  // as the terminal gets them
};

TEST(TerminalNames, ShownAsCodePage437Characters)
{
    SKIP_ON_WINDOWS("no pseudo-terminal on Windows; host_win32_test holds the console's choice");
    ScratchDir scratch;
    std::string grp = scratch.write("g.grp", hostile());
    const Shown cases[] = {
        // 01h U+263A, 1Bh U+2190, 7Fh U+2302, 82h U+00E9, FFh U+00A0
        {"C.UTF-8", "S\u263A\u2190[H\u00E9\u00A0", "     \u2190[2J\u2302\u00E9\u00A0",
         "\u263A\u2190\u2302\u00E9\u00A0ABCDEFG"},
        {"C", "S??[H??", "     ?[2J???", "?????ABCDEFG"},
    };
    for (const Shown &c : cases) {
        RunResult list = run_on_terminal(KVLIST, {grp}, c.locale);
        EXPECT_EQ(list.status, 0) << c.locale;
        EXPECT_EQ(list.out, "Korvane GRP file index lister v0.9 by Perrowin\n"
                            "\nfile signature: " + c.signature + ", entry count: 3 (3h)\n\n"
                            "  entry name   offset     size\n" +
                                c.first + "       40        3\n" + c.second +
                                "       43        0\n"
                                "   plain.txt       43        1\n")
            << c.locale << ": twelve characters wide, the columns where they always are";
        RunResult pull = run_on_terminal(KVPULL, {grp, "plain.txt"}, c.locale, scratch.dir());
        EXPECT_EQ(pull.status, 0) << c.locale;
        EXPECT_EQ(pull.out, "\nKorvane GRP data extractor v0.0 by Perrowin\n\nsignature: " +
                                c.signature + ", entry count: 3 (3h)\n")
            << c.locale;
    }
}

TEST(TerminalNames, RawBytesIntoAFile)
{
    ScratchDir scratch;
    std::string grp = scratch.write("g.grp", hostile());
    std::string listing = scratch.path("list.txt");
    fixture::write_file(listing, {});
    RunResult r = run_program(KVLIST, {grp}, "", listing);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(as_string(fixture::read_file(listing)),
              as_printed("Korvane GRP file index lister v0.9 by Perrowin\n"
                         "\nfile signature: S\x01\x1b[H\x82\xff, entry count: 3 (3h)\n\n"
                         "  entry name   offset     size\n"
                         "     \x1b[2J\x7f\x82\xff       40        3\n"
                         "\x01\x1b\x7f\x82\xff" "ABCDEFG       43        0\n"
                         "   plain.txt       43        1\n"));
    RunResult pull = run_program(KVPULL, {grp, "plain.txt"}, scratch.dir());
    EXPECT_EQ(pull.out, as_printed("\nKorvane GRP data extractor v0.0 by Perrowin\n"
                                   "\nsignature: S\x01\x1b[H\x82\xff, entry count: 3 (3h)\n"));
}

TEST(TerminalNames, TheTable)
{
    // every byte is one character, printable ASCII stands for itself
    for (int b = 0x20; b <= 0x7E; b++)
        EXPECT_EQ(cp437_character(static_cast<unsigned char>(b)), b);
    struct Known {
        unsigned char byte;
        uint16_t character;
    } known[] = {{0x01, 0x263A}, {0x1B, 0x2190}, {0x1F, 0x25BC}, {0x7F, 0x2302},
                 {0x80, 0x00C7}, {0x82, 0x00E9}, {0x9E, 0x20A7}, {0xB0, 0x2591},
                 {0xC5, 0x253C}, {0xDB, 0x2588}, {0xE1, 0x00DF}, {0xE3, 0x03C0},
                 {0xFE, 0x25A0}, {0xFF, 0x00A0}};
    for (const Known &k : known)
        EXPECT_EQ(cp437_character(k.byte), k.character) << int(k.byte);
    for (int b = 1; b < 256; b++) {
        if (b < 0x20 || b > 0x7E) {
            EXPECT_TRUE(cp437_character(static_cast<unsigned char>(b)) >= 0xA0) << b;
        }
    }
}

}  // namespace
