// A read that fails is not the end of the file, on Windows too: the archive
// comes through a pipe that is broken off after some bytes, so that the
// next read fails where a file would have gone on. (POSIX systems make the
// kernel's reads fail under strace: read_error_test.cpp.) Only the programs
// that read forward take a pipe.
#include <gtest/gtest.h>

#include "harness.h"

using fixture::group;
using fixture::Item;
using fixture::read_file;
using fixture::text;

namespace {

const std::string read_error = "can't read input file\n";

bool ends_with(const std::string &s, const std::string &suffix)
{
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

TEST(ReadErrorOnWindows, KvlistAndTilelistStopAndSaySo)
{
    ScratchDir scratch;
    std::vector<Item> items;
    for (int i = 0; i < 20000; i++)
        items.push_back({"E" + std::to_string(i), {}});
    std::string grp = scratch.write("g.grp", group(items));
    RunResult whole = run_program(KVLIST, {grp});
    ASSERT_EQ(whole.status, 0);

    RunResult header = run_reading_broken_pipe(KVLIST, grp, 10);
    EXPECT_EQ(header.status, 6);
    EXPECT_EQ(header.out, as_printed("Korvane GRP file index lister v0.9 by Perrowin\n" + read_error));
    RunResult cut = run_reading_broken_pipe(KVLIST, grp, 16 + 16 * 10000 + 5);
    EXPECT_EQ(cut.status, 6);
    ASSERT_TRUE(ends_with(cut.out, as_printed(read_error)));
    std::string listed = cut.out.substr(0, cut.out.size() - as_printed(read_error).size());
    EXPECT_EQ(whole.out.compare(0, listed.size(), listed), 0) << "every line shown is a line of the listing";
    EXPECT_TRUE(ends_with(listed, "\n"));
    EXPECT_LT(listed.size(), whole.out.size());

    std::string art = scratch.write("t.art", Bytes(3000, 1));
    RunResult tiles = run_reading_broken_pipe(TILELIST, art, 100);
    EXPECT_EQ(tiles.status, 6);
    EXPECT_EQ(tiles.out, as_printed(read_error)) << "no table of zeros that are not in the file";
}

TEST(ReadErrorOnWindows, KvpullInTheDirectoryAndInTheItem)
{
    ScratchDir scratch;
    Bytes item(3 << 20);
    for (size_t i = 0; i < item.size(); i++)
        item[i] = static_cast<unsigned char>(i * 7 + i / 4093);
    std::string grp = scratch.write("g.grp", group({{"a", text("x")}, {"ITEM.BIN", item}}));

    RunResult search = run_reading_broken_pipe(KVPULL, grp, 16 + 16 + 5, {"ITEM.BIN"}, scratch.dir());
    EXPECT_EQ(search.status, 6) << "the item may well be there: no \"can't find data\"";
    EXPECT_TRUE(ends_with(search.out, as_printed(read_error))) << search.out;
    EXPECT_FALSE(file_exists(scratch.path("ITEM.BIN")));

    size_t good = 16 + 32 + 1 + (size_t{3} << 19);
    RunResult r = run_reading_broken_pipe(KVPULL, grp, good, {"ITEM.BIN"}, scratch.dir());
    EXPECT_EQ(r.status, 12);
    EXPECT_TRUE(ends_with(r.out, as_printed("can't read data\n"))) << r.out;
    Bytes copied = read_file(scratch.path("ITEM.BIN"));
    EXPECT_LT(copied.size(), item.size());
    EXPECT_TRUE(std::equal(copied.begin(), copied.end(), item.begin())) << "only bytes that came";
}

}  // namespace
