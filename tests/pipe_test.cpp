// Input that cannot seek: a pipe is read forward only. kvlist and tilelist
// list it exactly as the file; kvpull reads on to the item; kvshow, which
// must go back and forth, refuses it and says why.
#include <gtest/gtest.h>

#include "harness.h"

using fixture::group;
using fixture::Item;
using fixture::read_file;
using fixture::text;

namespace {

Bytes pattern(size_t n, int seed)
{
    Bytes b(n);
    for (size_t i = 0; i < n; i++)
        b[i] = static_cast<unsigned char>(i * 13 + seed + i / 509);
    return b;
}

TEST(PipeInput, KvlistAndTilelistListAsFromTheFile)
{
    ScratchDir scratch;
    std::vector<Item> items;
    for (int i = 0; i < 5000; i++)  // a directory longer than any stdio buffer
        items.push_back({"E" + std::to_string(i), pattern(static_cast<size_t>(i % 7), i)});
    std::string grp = scratch.write("g.grp", group(items));
    std::string demo = DEMO_GRP;
    std::string tiles = scratch.write("t.art", fixture::tile_file({fixture::tile(3, 4, 5, 6)}));
    std::string cut = scratch.write("cut.art", Bytes(1001, 0x81));
    struct Case {
        std::string program, file;
    };
    for (const Case &c : {Case{KVLIST, grp}, Case{KVLIST, demo}, Case{TILELIST, tiles},
                          Case{TILELIST, cut}}) {
        RunResult from_file = run_program(c.program, {c.file});
        RunResult piped = run_reading_pipe(c.program, c.file);
        EXPECT_EQ(from_file.status, 0) << c.file;
        EXPECT_EQ(piped.status, 0) << c.file;
        EXPECT_EQ(piped.out, from_file.out) << c.file;
        EXPECT_EQ(piped.err, "") << c.file;
    }
}

TEST(PipeInput, KvpullReadsOnToTheItem)
{
    ScratchDir scratch;
    Bytes first = pattern(5, 1), middle = pattern(3 * 16384 + 7, 2), last = pattern(40000, 3);
    Bytes pieces = pattern((2 << 20) + 7, 5);  // more than one of kvpull's pieces
    std::string grp = scratch.write(
        "g.grp", group({{"first", first}, {"middle", middle}, {"empty", {}}, {"pieces", pieces},
                        {"last", last}}));
    for (const auto &[name, data] :
         {std::pair<std::string, Bytes>{"first", first}, {"MIDDLE", middle}, {"empty", {}},
          {"pieces", pieces}, {"last", last}}) {
        RunResult r = run_reading_pipe(KVPULL, grp, {name}, scratch.dir());
        EXPECT_EQ(r.status, 0) << name;
        EXPECT_EQ(read_file(scratch.path(name)), data) << name;
    }
    RunResult missing = run_reading_pipe(KVPULL, grp, {"none"}, scratch.dir());
    EXPECT_EQ(missing.status, 10);

    // cut short by the end of the input: the bytes that came
    Bytes whole = group({{"a", text("x")}, {"b", pattern(30000, 4)}});
    whole.resize(whole.size() - 1000);
    std::string cut = scratch.write("cut.grp", whole);
    RunResult short_item = run_reading_pipe(KVPULL, cut, {"b"}, scratch.dir());
    EXPECT_EQ(short_item.status, 12);
    EXPECT_EQ(read_file(scratch.path("b")), pattern(29000, 4));

    // an item whose bytes lie in the directory already passed (a negative
    // size before it): a pipe cannot go back, so nothing of it is read
    std::string behind = scratch.write(
        "behind.grp", group({{"a", {}, -40}, {"b", text("xyz")}, {"c", {}}, {"d", {}}}));
    RunResult back = run_reading_pipe(KVPULL, behind, {"b"}, scratch.dir());
    EXPECT_EQ(back.status, 12);
    EXPECT_TRUE(back.out.find(as_printed("can't read data\n")) != std::string::npos);
    EXPECT_EQ(read_file(scratch.path("b")), Bytes{});
}

// A reader that goes away ends the lister quietly by SIGPIPE, as any filter.
TEST(PipeOutput, AClosedPipeEndsTheListerQuietly)
{
    SKIP_ON_WINDOWS("Windows has no SIGPIPE: a write to a closed pipe fails there");
    ScratchDir scratch;
    std::vector<Item> items(20000, Item{"ENTRY.DAT", {}});  // far more than a pipe holds
    std::string grp = scratch.write("big.grp", group(items));
    std::string command = "'" + std::string(KVLIST) + "' '" + grp + "' 2> '" +
                          scratch.path("err.txt") + "' | head -1; echo \"${PIPESTATUS[0]}\"";
    RunResult r = run_program("/bin/bash", {"-c", command});
    EXPECT_EQ(r.out, "Korvane GRP file index lister v0.9 by Perrowin\n141\n") << "128 + SIGPIPE";
    EXPECT_EQ(as_string(read_file(scratch.path("err.txt"))), "") << "no write error reported";
}

TEST(PipeInput, KvshowRefusesItAndSaysWhy)
{
    RunResult r = run_reading_pipe(KVSHOW, DEMO_GRP);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, as_printed("\nKorvane graphics viewer v0.9 by Perrowin\ncan't open input file\n"));
    EXPECT_EQ(r.err, as_printed("kvshow: " + piped_input_name() + ": cannot seek in a pipe\n"));
}

}  // namespace
