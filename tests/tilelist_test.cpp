/*
 * Runs the TILELIST program on small files and checks its exit status and printed text. list()
 * writes the bytes to a scratch file and starts the program once; zero_slots() supplies the lines
 * expected for slots that hold nothing. The cases cover truncated input, signed words, bytes
 * behind the tables and three failure statuses.
 */
#include <gtest/gtest.h>

#include "harness.h"

using fixture::tile;
using fixture::tile_file;

namespace {

// The 256 slot lines of a file whose tables are all zero, from slot `first` on.
std::string zero_slots(int first)
{
    std::string out;
    char line[64];
    for (int i = first; i < 256; i++) {
        snprintf(line, sizeof line, "%03d:      0=X      0=Y      0=U      0=V\n", i);
        out += line;
    }
    return out;
}

RunResult list(const Bytes &file)
{
    ScratchDir scratch;
    return run_program(TILELIST, {scratch.write("t.art", file)});
}

TEST(Tilelist, EmptyFileListsZeros)
{
    RunResult r = list({});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, as_printed("0 0 0 0, 0 0 0 0\n" + zero_slots(0)));
}

TEST(Tilelist, FileEndingInsideAWordKeepsItsLowByte)
{
    Bytes file(16, 0);
    // Words are little-endian and signed: bytes 0x00 0xFF read as -256, and bytes 4 and 6 as
    // 0x0604 = 1540.
    for (int i = 0; i < 16; i++)
        file[i] = static_cast<unsigned char>(i == 1 ? 0xFF : i * 2);
    file.push_back(0x41);  // only the low byte of X[0]
    RunResult r = list(file);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, as_printed("-256 1540 2568 3596, 4624 5652 6680 7708\n"
                                "000:     65=X      0=Y      0=U      0=V\n" +
                                zero_slots(1)));
}

TEST(Tilelist, SignedWordsAndFieldWidths)
{
    std::vector<fixture::Slot> slots(8);
    slots[0] = tile(-1, -32768, 300, 32767);
    slots[7] = tile(64, -1, 0, 300);
    Bytes file = tile_file(slots, {-1, -32768, 300, 0, 1, 2, 3, 4});
    RunResult r = list(file);
    EXPECT_EQ(r.status, 0);
    std::string out = r.out;
    EXPECT_EQ(out.substr(0, out.find('\n') + 1), as_printed("-1 -32768 300 0, 1 2 3 4\n"));
    // The leading newline ties the match to the start of a line. Each number is right-aligned in
    // seven characters, so -32768 still leaves one blank before it.
    EXPECT_NE(out.find(as_printed("\n000:     -1=X -32768=Y    300=U  32767=V\n")), std::string::npos);
    EXPECT_NE(out.find(as_printed("\n007:     64=X     -1=Y      0=U    300=V\n")), std::string::npos);
    EXPECT_NE(out.find(as_printed("\n255:      0=X")), std::string::npos);
    // One header line and 256 slot lines, though only eight slots were given.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 257);
}

TEST(Tilelist, ReadsNothingBeyondTheTables)
{
    std::vector<fixture::Slot> slots = {tile(2, 3)};
    Bytes a = tile_file(slots), b = a;
    b.back() ^= 0xFF;          // a pixel byte
    b.resize(b.size() + 999);  // and more behind
    EXPECT_EQ(list(a).out, list(b).out);
    ScratchDir scratch;
    std::string path = scratch.write("t.art", a);
    // Arguments after the file name must leave the listing unchanged.
    EXPECT_EQ(run_program(TILELIST, {path, "other", "-x"}).out, list(a).out);
}

TEST(Tilelist, CommandLineFailures)
{
    ScratchDir scratch;
    RunResult none = run_program(TILELIST, {});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, as_printed("usage: tilelist ART-file\n"));
    // A directory must fail just like a missing file, with status 2.
    for (const std::string &path : {scratch.path("missing.art"), scratch.dir()}) {
        RunResult r = run_program(TILELIST, {path});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, as_printed("can't open input file\n"));
    }
}

TEST(Tilelist, FullStandardOutputIsStatus4)
{
    SKIP_ON_WINDOWS("Windows has no /dev/full, a device that refuses every write");
    ScratchDir scratch;
    // The file is empty, yet its listing has 257 lines, so there is output for the device to
    // refuse.
    RunResult full = run_program(TILELIST, {scratch.write("t.art", {})}, "", "/dev/full");
    EXPECT_EQ(full.status, 4);
    EXPECT_EQ(full.err, "tilelist: write error on standard output\n");
}

}  // namespace
