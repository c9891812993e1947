// A read that fails is not the end of the file: every program stops at
// once, keeps what it printed, says "can't read input file" and ends with 6.
// The faults are real: the kernel's reads of the archive fail with EIO
// under strace, as they do on a failing disk or a network mount.
#include <gtest/gtest.h>

#include <filesystem>

#include "harness.h"

using fixture::grey_palette;
using fixture::group;
using fixture::Item;
using fixture::palette_item;
using fixture::read_file;
using fixture::text;

namespace {

#define NEEDS_STRACE()                                                              \
    do {                                                                            \
        SKIP_ON_WINDOWS("no strace on Windows to make the kernel's reads fail");    \
        if (!strace_works())                                                        \
            GTEST_SKIP() << "strace cannot trace programs here";                    \
    } while (0)

const std::string list_banner = "Korvane GRP file index lister v0.9 by Perrowin\n";
const std::string pull_banner = "\nKorvane GRP data extractor v0.0 by Perrowin\n";
const std::string show_banner = "\nKorvane graphics viewer v0.9 by Perrowin\n";
const std::string export_banner = "Korvane tile exporter v1.0\n";
const std::string read_error = "can't read input file\n";

// A directory far larger than any stdio buffer of the programs (1 MiB), so
// that a read after the first one falls inside it.
Bytes large_directory(const Item &last, size_t entries = 70000)
{
    std::vector<Item> items;
    for (size_t i = 0; i < entries; i++)
        items.push_back({"E" + std::to_string(i), {}});
    items.push_back(last);
    return group(items);
}

bool starts_with(const std::string &s, const std::string &prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}

bool ends_with(const std::string &s, const std::string &suffix)
{
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

TEST(ReadError, KvlistKeepsTheTrueLinesAndStops)
{
    NEEDS_STRACE();
    ScratchDir scratch;
    std::string grp = scratch.write("g.grp", large_directory({"LAST.DAT", text("x")}));
    RunResult whole = run_program(KVLIST, {grp});
    ASSERT_EQ(whole.status, 0);

    RunResult header = run_with_read_faults(KVLIST, {grp}, grp, 1);
    EXPECT_EQ(header.status, 6);
    EXPECT_EQ(header.out, list_banner + read_error) << "no signature line from a failed read";

    RunResult cut = run_with_read_faults(KVLIST, {grp}, grp, 2);
    EXPECT_EQ(cut.status, 6);
    ASSERT_TRUE(ends_with(cut.out, read_error));
    std::string listed = cut.out.substr(0, cut.out.size() - read_error.size());
    EXPECT_TRUE(starts_with(whole.out, listed)) << "every line shown is a line of the listing";
    EXPECT_TRUE(ends_with(listed, "\n"));
    EXPECT_GT(listed.size(), whole.out.size() / 100) << "the first block was listed";
    EXPECT_LT(listed.size(), whole.out.size());
    EXPECT_EQ(cut.err, "");
}

TEST(ReadError, ShortFileIsStillTheEndOfTheFile)
{
    NEEDS_STRACE();
    // one read delivers all there is; the next would meet the end of the file
    // and meets a failure instead
    ScratchDir scratch;
    Bytes small = group({{"A.DAT", text("abc")}}, "SIG", 5);
    std::string grp = scratch.write("g.grp", small);
    RunResult ended = run_program(KVLIST, {grp});
    EXPECT_EQ(ended.status, 0);
    RunResult failed = run_with_read_faults(KVLIST, {grp}, grp, 2);
    EXPECT_EQ(failed.status, 6);
    EXPECT_EQ(failed.out, ended.out + read_error);

    std::string art = scratch.write("t.art", Bytes(100, 1));
    EXPECT_EQ(run_program(TILELIST, {art}).status, 0) << "a short tile file lists with zeros";
    for (int first : {1, 2}) {
        RunResult r = run_with_read_faults(TILELIST, {art}, art, first);
        EXPECT_EQ(r.status, 6) << first;
        EXPECT_EQ(r.out, read_error) << "no table of zeros that are not in the file";
    }
}

TEST(ReadError, KvpullInTheDirectoryAndInTheItem)
{
    NEEDS_STRACE();
    ScratchDir scratch;
    Bytes item(3 << 20);
    for (size_t i = 0; i < item.size(); i++)
        item[i] = static_cast<unsigned char>(i * 7 + i / 4093);

    // the search: the item may well be there, so it is no "can't find data"
    std::string far = scratch.write("far.grp", large_directory({"ITEM.BIN", text("payload")}));
    RunResult search = run_with_read_faults(KVPULL, {far, "ITEM.BIN"}, far, 2, scratch.dir());
    EXPECT_EQ(search.status, 6);
    EXPECT_TRUE(ends_with(search.out, "(11171h)\n" + read_error)) << search.out;
    EXPECT_FALSE(file_exists(scratch.path("ITEM.BIN")));
    RunResult header = run_with_read_faults(KVPULL, {far, "ITEM.BIN"}, far, 1, scratch.dir());
    EXPECT_EQ(header.status, 6);
    EXPECT_EQ(header.out, pull_banner + read_error);

    // the item's bytes: what was read before the failure, and nothing else
    // (kvpull's reads of this archive: the header, the directory, then the
    // item's pieces of 1 MiB)
    std::string near = scratch.write("near.grp", group({{"a", text("x")}, {"ITEM.BIN", item}}));
    for (int first : {3, 4}) {
        RunResult r = run_with_read_faults(KVPULL, {near, "ITEM.BIN"}, near, first, scratch.dir());
        EXPECT_EQ(r.status, 12) << first;
        EXPECT_TRUE(ends_with(r.out, "(2h)\ncan't read data\n")) << r.out;
        Bytes copied = read_file(scratch.path("ITEM.BIN"));
        EXPECT_LT(copied.size(), item.size()) << first;
        EXPECT_TRUE(std::equal(copied.begin(), copied.end(), item.begin())) << first;
        if (first == 4) {
            EXPECT_GT(copied.size(), size_t{1} << 19) << "the piece that arrived was copied";
        }
    }
}

TEST(ReadError, KvshowBeforeTheScreen)
{
    NEEDS_STRACE();
    ScratchDir scratch;
    std::string grp =
        scratch.write("g.grp", large_directory({"palette.dat", Bytes(768, 1)}, 2000));
    for (int first : {1, 2}) {
        RunResult r = run_with_read_faults(KVSHOW, {grp}, grp, first, scratch.dir());
        EXPECT_EQ(r.status, 6) << first;
        EXPECT_EQ(r.out, show_banner + read_error) << "neither the palette message nor the banner again";
    }
}

// Wherever the failure comes (the header, the tables, a tile's pixels), the
// run stops there: the images written before it are the true ones, and the
// one being written, the sheet and the index are not left behind.
TEST(ReadError, KvexportKeepsOnlyWholeImagesOfTheTrueBytes)
{
    NEEDS_STRACE();
    ScratchDir scratch, whole;
    // tiles larger than stdio's buffer, so that their pixels take reads of their own
    Bytes tiles = fixture::tile_file({fixture::tile(300, 300), fixture::tile(200, 250),
                                      fixture::tile(64, 64)});
    std::string grp = scratch.write(
        "g.grp", group({{"palette.dat", palette_item(grey_palette(), {})}, {"T.ART", tiles}}));
    ASSERT_EQ(run_program(KVEXPORT, {"--sheet", grp, whole.dir()}).status, 0);
    int failed_runs = 0;
    for (int first = 1; first < 50; first++) {
        ScratchDir out;
        RunResult r = run_with_read_faults(KVEXPORT, {"--sheet", grp, out.dir()}, grp, first);
        if (r.status == 0)
            break;  // no read was left to fail
        failed_runs++;
        EXPECT_EQ(r.status, 6) << first;
        EXPECT_EQ(r.out, export_banner + read_error) << first;
        for (const auto &e : std::filesystem::directory_iterator(out.dir())) {
            std::string name = e.path().filename().string();
            EXPECT_TRUE(starts_with(name, "tile") && ends_with(name, ".png")) << name;
            EXPECT_EQ(read_file(e.path().string()), read_file(whole.path(name))) << name;
        }
    }
    EXPECT_GE(failed_runs, 4) << "the header, the tables and the pixels of each tile";
}

}  // namespace
