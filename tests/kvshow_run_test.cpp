// kvshow's command line, exit statuses and archive scan.
#include <gtest/gtest.h>

#include "host.h"
#include "viewer.h"
#include "screen.h"
#include "viewer_session.h"

using fixture::group;
using fixture::grey_palette;
using fixture::Item;
using fixture::palette_item;
using fixture::text;
using fixture::tile;
using fixture::tile_file;

namespace {

// Begins the output of every run checked here. Runs that reach the graphics screen are expected to
// print it twice, hence banner + banner in the tests that end with status 0.
const std::string banner = "\nKorvane graphics viewer v0.9 by Perrowin\n";
const std::string usage = "usage: kvshow [switches] Korvane-GRP-file-name [switches]\n";

Item palette_dat()
{
    return {"palette.dat", palette_item(grey_palette(), {})};
}

Item one_tile_file(const std::string &name)
{
    return {name, tile_file({tile(1, 1)})};
}

// One command line, without the program name, and the viewer state expected after parsing it. The
// numbers are signed 16-bit, so -sa65535 is expected as -1 and -p32768 as -32768.
struct SwitchCase {
    std::vector<std::string> args;
    int16_t table_number, skip_count, absolute_skip;
    uint8_t hide_status, show_offset;
    std::vector<std::string> left;  // non-switch arguments, in order
};

// Every row starts from the defaults: no table (-1), no skips, both flags 0. The rows pin down
// that -s and -sa cancel each other, so "-s5 -sa3" leaves 0 and 3 while "-sa3 -s5" leaves 5 and 0;
// that the last -p wins; and that letters are case-sensitive, so -sA5 is a -s without a number.
// Unknown switches are dropped from the arguments without an error.
TEST(ParseSwitches, Table)
{
    const SwitchCase cases[] = {
        {{"-o", "f.grp", "-g"}, -1, 0, 0, 1, 1, {"f.grp"}},
        {{"-gx", "-oy"}, -1, 0, 0, 1, 1, {}},
        {{"-s5", "-sa3"}, -1, 0, 3, 0, 0, {}},
        {{"-sa3", "-s5"}, -1, 5, 0, 0, 0, {}},
        {{"-sA5"}, -1, 0, 0, 0, 0, {}},
        {{"-s"}, -1, 0, 0, 0, 0, {}},
        {{"-p"}, 0, 0, 0, 0, 0, {}},
        {{"-p-1"}, -1, 0, 0, 0, 0, {}},
        {{"-p7", "-p3"}, 3, 0, 0, 0, 0, {}},
        {{"-sa65536"}, -1, 0, 0, 0, 0, {}},
        {{"-sa65535"}, -1, 0, -1, 0, 0, {}},
        {{"-s-1"}, -1, -1, 0, 0, 0, {}},
        {{"-s \t 12abc"}, -1, 12, 0, 0, 0, {}},
        {{"-s+7"}, -1, 7, 0, 0, 0, {}},
        {{"-sa4294967297"}, -1, 0, 1, 0, 0, {}},  // 32-bit wrap, then the low 16 bits
        {{"-p32768"}, -32768, 0, 0, 0, 0, {}},
        {{"-G", "-", "-x", "a", "b"}, -1, 0, 0, 0, 0, {"a", "b"}},
        // a drive letter or a backslash starts no switch, on any system
        {{"-o", "C:\\games\\k.grp", "\\\\server\\k.grp", "\\k.grp"}, -1, 0, 0, 0, 1,
         {"C:\\games\\k.grp", "\\\\server\\k.grp", "\\k.grp"}},
    };
    // '/' is a switch character on Windows, as on DOS; elsewhere it starts
    // absolute paths, and is none
    const SwitchCase slash_cases[] = {
        HOST_SLASH_SWITCHES
            ? SwitchCase{{"/g", "/o", "k.grp", "/p2", "/sa3", "/x", "/"}, 2, 0, 3, 1, 1, {"k.grp"}}
            : SwitchCase{{"/g", "/o", "k.grp", "/p2", "/sa3", "/x", "/"}, -1, 0, 0, 0, 0,
                         {"/g", "/o", "k.grp", "/p2", "/sa3", "/x", "/"}},
        HOST_SLASH_SWITCHES
            ? SwitchCase{{"-sa3", "/s5", "/home/me/game.grp", "C:/k.grp"}, -1, 5, 0, 0, 0, {"C:/k.grp"}}
            : SwitchCase{{"-sa3", "/s5", "/home/me/game.grp", "C:/k.grp"}, -1, 0, 3, 0, 0,
                         {"/s5", "/home/me/game.grp", "C:/k.grp"}},
    };
    std::vector<SwitchCase> all_cases(std::begin(cases), std::end(cases));
    all_cases.insert(all_cases.end(), std::begin(slash_cases), std::end(slash_cases));
    for (const SwitchCase &c : all_cases) {
        // The parser writes into the one global viewer, so without this a case would inherit the
        // switches of the case before it.
        reset_viewer();
        std::vector<std::string> words = {"kvshow"};
        words.insert(words.end(), c.args.begin(), c.args.end());
        // These pointers lead into the strings of words, which must therefore be complete before
        // the first is taken and must outlive the checks on argv below.
        std::vector<char *> argv;
        for (std::string &w : words)
            argv.push_back(w.data());
        // The parser moves the arguments that are no switches to the front of argv, in order, and
        // returns how many remain, program name included: "-o f.grp -g" gives 2, with f.grp at
        // argv[1].
        int n = parse_switches(static_cast<int>(argv.size()), argv.data());
        std::string all;
        for (const std::string &a : c.args)
            all += a + " ";
        EXPECT_EQ(viewer.table_number, c.table_number) << all;
        EXPECT_EQ(viewer.skip_count, c.skip_count) << all;
        EXPECT_EQ(viewer.absolute_skip, c.absolute_skip) << all;
        EXPECT_EQ(viewer.hide_status, c.hide_status) << all;
        EXPECT_EQ(viewer.show_offset, c.show_offset) << all;
        // A wrong count must stop here, because the loop below indexes argv by the expected
        // arguments. It ends the whole test, so later cases do not run.
        ASSERT_EQ(n, 1 + static_cast<int>(c.left.size())) << all;
        for (size_t i = 0; i < c.left.size(); i++)
            EXPECT_EQ(argv[1 + i], c.left[i]) << all;
    }
}

// Each way to fail before browsing has its own status and message: 1 without a file name, 2 for an
// archive that cannot be opened, 3 without a palette, 5 when the screen is refused.
TEST(KvshowRun, FailureStatuses)
{
    ScratchDir scratch;
    Session none = run_viewer({}, {}, scratch.dir());
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, banner + usage);
    Session switches_only = run_viewer({"-g", "-s3"}, {}, scratch.dir());
    EXPECT_EQ(switches_only.status, 1);
    EXPECT_EQ(switches_only.out, banner + usage);

    // A directory must fail just as a missing file does, even though the path exists.
    for (const std::string &bad : {scratch.path("missing.grp"), scratch.dir()}) {
        Session s = run_viewer({bad}, {}, scratch.dir());
        EXPECT_EQ(s.status, 2);
        EXPECT_EQ(s.out, banner + "can't open input file\n");
    }

    // The name lacks only its last letter and the item is larger than a 768-byte palette, so a
    // lookup that matched prefixes would find it and the run would go on.
    std::string no_palette =
        scratch.write("np.grp", group({{"palette.da", Bytes(800)}, one_tile_file("A.ART")}));
    Session s3 = run_viewer({no_palette}, {}, scratch.dir());
    EXPECT_EQ(s3.status, 3);
    EXPECT_EQ(s3.out, banner + "can't find palette\n");
    EXPECT_EQ(s3.stats.opens, 0) << "the screen must not be touched";
    EXPECT_EQ(s3.stats.graphics_modes, 0);

    std::string fine = scratch.write("ok.grp", group({palette_dat(), one_tile_file("A.ART")}));
    // This archive is sound, so the refused screen is the only thing left to fail. The case calls
    // kvshow_main itself and captures stdout around it instead of going through run_viewer.
    memory_screen_refuse();
    testing::internal::CaptureStdout();
    std::string path = fine;
    char prog[] = "kvshow";
    char *argv[] = {prog, path.data(), nullptr};
    int status = kvshow_main(2, argv);
    std::string out = testing::internal::GetCapturedStdout();
    memory_screen_remove();
    EXPECT_EQ(status, 5);
    EXPECT_EQ(out, banner + "can't open screen\n");
}

TEST(KvshowRun, ScanPicksTileFilesByName)
{
    // each tile file holds one 1 x 1 tile, so every tile file browsed costs one key
    std::vector<Item> items = {palette_dat()};
    // These four must be taken, in either case and with a stem of one to eight letters. The five
    // in the next loop must not: an empty stem, a longer or different extension, or no dot.
    for (const char *name : {"ABCDEFGH.ART", "X.ART", "abcdefgh.art", "y.aRt"})
        items.push_back(one_tile_file(name));
    for (const char *name : {".ART", "FOO.ARTX", "FOO.ARX", "ART", "FOOART"})
        items.push_back(one_tile_file(name));
    // Ten keys cover all nine candidates, so a file wrongly taken shows up as an extra key wait
    // instead of a run short of keys.
    Session s = view(group(items), {}, std::vector<uint16_t>(10, KEY_SPACE_BAR));
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(s.stats.key_waits, 4);
    EXPECT_EQ(s.out, banner + banner);
    // The fourth file taken is y.aRt. Each tile file accounts for 256 tile numbers, so its first
    // tile is 3 * 256 = 768; the rejected names must not add to that.
    EXPECT_TRUE(shows_text(s.frames[3], "3 768, 1 1, 0 0", 252));  // grey: 252 is the first of the brightest
}

TEST(KvshowRun, ArchiveWithoutTileFilesStillSwitchesModes)
{
    Session s = view(group({palette_dat(), {"readme.txt", text("hello")}}));
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(s.out, banner + banner);
    EXPECT_EQ(s.stats.graphics_modes, 1);
    EXPECT_EQ(s.stats.text_modes, 1);
    EXPECT_EQ(s.stats.key_waits, 0);
}

TEST(KvshowRun, EscEndsTheWholeRun)
{
    // Three tiles in two files but a single key: Esc must end the file being browsed and the scan
    // of the archive too, or there would be a second wait.
    Session s = view(group({palette_dat(), {"A.ART", tile_file({tile(2, 2), tile(3, 3)})},
                            {"B.ART", tile_file({tile(4, 4)})}}),
                     {}, {KEY_ESC});
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(s.stats.key_waits, 1);
    EXPECT_EQ(s.stats.text_modes, 1);
    EXPECT_EQ(s.out, banner + banner);
}

TEST(KvshowRun, AbsoluteSkipPassesWholeTileFiles)
{
    // Only slots 10 and 50 hold tiles, one on each side of the 44 slots still to be skipped in
    // B.ART: 300 - 256 = 44. Slot 10 is passed, slot 50 is shown, and its number is 256 + 50 =
    // 306.
    std::vector<fixture::Slot> slots(60);
    slots[10] = tile(2, 2);
    slots[50] = tile(3, 3);
    Item second = {"B.ART", tile_file(slots)};
    // -sa300: A.ART passed whole (unread: its tables are garbage), 44 slots of B.ART
    Item garbage = {"A.ART", Bytes(100, 0x7F)};
    Session s = view(group({palette_dat(), garbage, second}), {"-sa300"}, {KEY_SPACE_BAR});
    ASSERT_EQ(s.frames.size(), 1u);
    EXPECT_TRUE(shows_text(s.frames[0], "0 306, 3 3, 0 0", 252));
    // a stored value below 0 counts down through the wrap: 65535 slots pass
    Session wrapped = view(group({palette_dat(), second}), {"-sa-1"});
    // One file has only 256 slots to set against 65535, so nothing is shown and no key is needed.
    EXPECT_EQ(wrapped.stats.key_waits, 0);
}

}  // namespace
