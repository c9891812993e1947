/*
 * Runs the KVLIST program on small archives and checks its exit status and printed text. group()
 * builds each archive in memory, a ScratchDir holds it on disk, and run_program returns what the
 * program printed. The expected offsets follow from the layout: data starts after a 16-byte header
 * and 16 bytes for each entry the header counts, and each size moves the next offset on. Status 0
 * is a listing, 1 a missing argument, 2 input that can't be opened and 4 a failed write.
 */
#include <gtest/gtest.h>

#include "harness.h"

using fixture::group;
using fixture::Item;
using fixture::text;

namespace {

const std::string banner = "Korvane GRP file index lister v0.9 by Perrowin\n";
const std::string heading = "  entry name   offset     size\n";

// For an empty signature the argument begins with the comma, as in the empty file case. Callers
// append the entry lines themselves.
std::string head(const std::string &signature_line)
{
    return banner + "\nfile signature: " + signature_line + "\n\n" + heading;
}

struct ListCase {
    // Free text for failure messages. Test names are built from the case index instead, as
    // GoogleTest allows no blanks or punctuation in them.
    const char *what;
    Bytes file;
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ListCase; without it a failure would dump the parameter's raw bytes.
void PrintTo(const ListCase &c, std::ostream *os)
{
    *os << c.what;
}

class KvlistListing : public ::testing::TestWithParam<ListCase> {};

TEST_P(KvlistListing, PrintsExactly)
{
    ScratchDir scratch;
    std::string path = scratch.write("in.grp", GetParam().file);
    RunResult r = run_program(KVLIST, {path});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, as_printed(GetParam().expected));
    EXPECT_EQ(r.err, "");
}

Bytes raw(const std::string &s)
{
    return text(s);
}

// Offsets and sizes are hexadecimal. Three entries put the first data at 16 + 3 * 16 = 40h. With
// one entry written but a count of 2, data is taken to start at 30h, so the 16 payload bytes at
// 20h are read as a name and a little-endian size of 5. A count of 7FFFFFFFh gives 16 + 16 *
// 7FFFFFFFh = 800000000h, whose low 32 bits are 0. A size of -2 moves the offset back from 30h to
// 2Eh.
INSTANTIATE_TEST_SUITE_P(
    Cases, KvlistListing,
    ::testing::Values(
        ListCase{"empty file", {}, head(", entry count: 0 (0h)")},
        ListCase{"count 0, data behind it", group({{"A.DAT", text("abc")}}, "SIG", 0),
                 head("SIG, entry count: 0 (0h)")},
        ListCase{"count FFFFFFFFh", group({{"A.DAT", text("abc")}}, "NEG", 0xFFFFFFFFLL),
                 head("NEG, entry count: -1 (FFFFFFFFh)")},
        ListCase{"twelve-character names, signature with no zero byte",
                 group({{"ABCDEFGH.ART", Bytes(16, 1)}, {"palette.dat", Bytes(3)}},
                       "TWELVE-BYTES"),
                 head("TWELVE-BYTES, entry count: 2 (2h)") +
                     "ABCDEFGH.ART       30       10\n"
                     " palette.dat       40        3\n"},
        ListCase{"bytes behind the zero byte are not shown",
                 group({{std::string("AB\0CDEFGHIJK", 12), text("x")}},
                       std::string("SI\0GNATURE", 10)),
                 head("SI, entry count: 1 (1h)") + "          AB       20        1\n"},
        ListCase{"bytes from 80h up are printed as they are",
                 group({{"\xE9t\xE9.dat", text("xy")}}, "\xC4\xFF"),
                 head("\xC4\xFF, entry count: 1 (1h)") + "     \xE9t\xE9.dat       20        2\n"},
        ListCase{"duplicates and a size of 0",
                 group({{"A", text("abc")}, {"a", {}}, {"A", text("de")}}),
                 head("KorvaneGroup, entry count: 3 (3h)") +
                     "           A       40        3\n"
                     "           a       43        0\n"
                     "           A       43        2\n"},
        ListCase{"count beyond the entries written reads the data area as entries",
                 group({{"ONE", raw(std::string("HIDDEN.NAME\0\x05\0\0\0", 16))}}, "S", 2),
                 head("S, entry count: 2 (2h)") +
                     "         ONE       30       10\n"
                     " HIDDEN.NAME       40        5\n"},
        ListCase{"count 7FFFFFFFh on a tiny file: offsets wrap, the walk ends at the end",
                 group({{"A", text("xyz")}}, "BIG", 0x7FFFFFFF),
                 head("BIG, entry count: 2147483647 (7FFFFFFFh)") +
                     "           A        0        3\n"},
        ListCase{"a negative size is shown as its 32-bit pattern",
                 group({{"NEG", {}, -2}, {"NEXT", {}}}),
                 head("KorvaneGroup, entry count: 2 (2h)") +
                     "         NEG       30 FFFFFFFE\n"
                     "        NEXT       2E        0\n"}),
    [](const ::testing::TestParamInfo<ListCase> &i) { return "case" + std::to_string(i.index); });

TEST(Kvlist, FileEndingInsideAnEntryEndsTheListing)
{
    ScratchDir scratch;
    // Two empty entries make 16 + 2 * 16 = 48 bytes. At 47 the count still says 2, so FIRST keeps
    // offset 30h, and the cut entry is dropped without an error status.
    Bytes file = group({{"FIRST", {}}, {"SECOND", {}}});
    file.resize(file.size() - 1);  // the second entry lacks its last byte
    RunResult r = run_program(KVLIST, {scratch.write("cut.grp", file)});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, as_printed(head("KorvaneGroup, entry count: 2 (2h)") +
                                "       FIRST       30        0\n"));
}

TEST(Kvlist, CommandLineFailures)
{
    ScratchDir scratch;
    RunResult none = run_program(KVLIST, {});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, as_printed(banner + "usage: kvlist Korvane-group-file-name\n"));

    RunResult missing = run_program(KVLIST, {scratch.path("nope.grp")});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.out, as_printed(banner + "can't open input file\n"));

    // Linux lets a directory be opened for reading and fails at the first read, yet the same
    // message and status are expected.
    RunResult directory = run_program(KVLIST, {scratch.dir()});
    EXPECT_EQ(directory.status, 2);
    EXPECT_EQ(directory.out, as_printed(banner + "can't open input file\n"));
}

TEST(Kvlist, ExtraArgumentsAreIgnored)
{
    ScratchDir scratch;
    std::string path = scratch.write("a.grp", group({{"X", text("1")}}));
    RunResult one = run_program(KVLIST, {path});
    RunResult more = run_program(KVLIST, {path, scratch.path("missing"), "-x"});
    EXPECT_EQ(more.status, 0);
    EXPECT_EQ(more.out, one.out);
}

// Names typed that are not ASCII, with blanks, reach the program as they are.
TEST(Kvlist, OpensAnArchiveByANameOfAnyCharacters)
{
    ScratchDir scratch;
    std::string path = scratch.write("\xCE\xA9mega \xD0\xB0\xD1\x80\xD1\x85\xD0\xB8\xD0\xB2 "
                                     "\xE6\x97\xA5\xE6\x9C\xAC.grp",
                                     group({{"X", text("1")}}));
    RunResult r = run_program(KVLIST, {path});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, as_printed(head("KorvaneGroup, entry count: 1 (1h)") +
                                "           X       20        1\n"));
}

TEST(Kvlist, FullStandardOutputIsStatus4)
{
    SKIP_ON_WINDOWS("Windows has no /dev/full, a device that refuses every write");
    ScratchDir scratch;
    std::vector<Item> many(5000, Item{"ITEM.DAT", text("x")});
    std::string path = scratch.write("many.grp", group(many));
    // The empty string stands for a run without arguments. The long listing and the short usage
    // text must both end in 4, so a failed write also replaces the usual usage status of 1.
    for (const std::string &arg : {path, std::string()}) {
        std::vector<std::string> args;
        if (!arg.empty())
            args.push_back(arg);
        RunResult r = run_program(KVLIST, args, "", "/dev/full");
        EXPECT_EQ(r.status, 4);
        EXPECT_EQ(r.err, as_printed("kvlist: write error on standard output\n"));
    }
}

}  // namespace
