/*
 * Runs the KVPULL program, which copies one named item out of an archive into a file of that name,
 * and checks status, messages and the files left behind. Each run gets the scratch directory as
 * its working directory, so a relative item name lands beside the archive. The tests go from plain
 * copies and name matching to damaged archives, unusable outputs and items whose output would be
 * the archive itself. Statuses 10 to 13 tell apart a missing item, a bad size, a short read and a
 * failed write of the item.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "harness.h"

using fixture::group;
using fixture::Item;
using fixture::read_file;
using fixture::text;

namespace {

const std::string banner = "\nKorvane GRP data extractor v0.0 by Perrowin\n";

std::string signature_line(const std::string &sig, const std::string &count)
{
    return banner + "\nsignature: " + sig + ", entry count: " + count + "\n";
}

Bytes pattern(size_t n)
{
    Bytes b(n);
    // i * 31 alone repeats every 256 bytes, so pieces of 16384 bytes would look alike. The slow
    // term i / 251 makes them differ: byte 0 is 0, byte 16384 is 65 and byte 1048576 is 81, so a
    // repeated or swapped piece shows up.
    for (size_t i = 0; i < n; i++)
        b[i] = static_cast<unsigned char>(i * 31 + i / 251);
    return b;
}

TEST(Kvpull, CopiesAcrossPieceBoundaries)
{
    const size_t mib = size_t{1} << 20;  // kvpull's piece
    // The sizes lie just below, on and just above 16 KiB and 1 MiB, with several pieces plus a
    // remainder as well. Size 0 must still create an empty file.
    for (size_t n : {size_t{0}, size_t{1}, size_t{16383}, size_t{16384}, size_t{16385},
                     size_t{3 * 16384 + 7}, mib - 1, mib, mib + 1, 2 * mib + 7}) {
        ScratchDir scratch;
        Bytes data = pattern(n);
        // The neighbours expose a wrong start or length. Three entries and the two bytes of
        // "before" put the item at 16 + 48 + 2 = 66, and copying too far would bring in "yy".
        std::string grp = scratch.write("g.grp", group({{"before", text("zz")},
                                                        {"ITEM.BIN", data},
                                                        {"after", text("yy")}}));
        RunResult r = run_program(KVPULL, {grp, "ITEM.BIN"}, scratch.dir());
        EXPECT_EQ(r.status, 0) << n;
        EXPECT_EQ(r.out, as_printed(signature_line("KorvaneGroup", "3 (3h)"))) << n;
        EXPECT_TRUE(file_exists(scratch.path("ITEM.BIN"))) << n;
        EXPECT_EQ(read_file(scratch.path("ITEM.BIN")), data) << n;
    }
}

TEST(Kvpull, OutputIsNamedAsTyped)
{
    ScratchDir scratch;
    std::string grp = scratch.write(
        "g.grp", group({{"Palette.DAT", text("first")}, {"PALETTE.dat", text("second")},
                        {"ABCDEFGH.ART", text("twelve")}}));
    // another letter case finds the first match and names the file as typed
    EXPECT_EQ(run_program(KVPULL, {grp, "palette.dat"}, scratch.dir()).status, 0);
    EXPECT_EQ(as_string(read_file(scratch.path("palette.dat"))), "first");
    std::set<std::string> names;  // as spelt in the directory (Windows finds either spelling)
    // This must come before the later runs, which add files of their own to the directory.
    for (const auto &e : std::filesystem::directory_iterator(scratch.dir()))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"g.grp", "palette.dat"}));
    // names compare over 12 characters: a longer typed name still matches
    EXPECT_EQ(run_program(KVPULL, {grp, "abcdefgh.artXYZ"}, scratch.dir()).status, 0);
    EXPECT_EQ(as_string(read_file(scratch.path("abcdefgh.artXYZ"))), "twelve");
    // further arguments are ignored
    EXPECT_EQ(run_program(KVPULL, {grp, "ABCDEFGH.ART", "more", "-x"}, scratch.dir()).status, 0);
    EXPECT_EQ(as_string(read_file(scratch.path("ABCDEFGH.ART"))), "twelve");
}

// A name typed that is not ASCII finds its entry byte for byte and names the file.
TEST(Kvpull, NamesOfAnyCharactersReachItIntact)
{
    ScratchDir scratch;
    const std::string name = "\xE6\x97\xA5\xE6\x9C\xAC \xC3\xA9.dat";  // 12 bytes of UTF-8
    std::string grp = scratch.write("\xD0\xB0\xD1\x80\xD1\x85.grp", group({{name, text("data")}}));
    RunResult r = run_program(KVPULL, {grp, name}, scratch.dir());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(as_string(read_file(scratch.path(name))), "data");
}

TEST(Kvpull, ReplacesAnExistingFile)
{
    ScratchDir scratch;
    std::string grp = scratch.write("g.grp", group({{"a.txt", text("new")}}));
    // The old content is longer than the new, so an output opened without truncation would leave a
    // tail after "new".
    scratch.write("a.txt", text("an older and much longer content"));
    EXPECT_EQ(run_program(KVPULL, {grp, "a.txt"}, scratch.dir()).status, 0);
    EXPECT_EQ(as_string(read_file(scratch.path("a.txt"))), "new");
}

struct FailCase {
    const char *what;
    Bytes file;
    std::string item;
    int status;
    // A case may begin this earlier, with the end of the signature line, to check how the count is
    // printed.
    std::string tail;  // what follows the signature line
    bool creates;      // whether the output file must exist afterwards
    // Compared only when creates is true.
    std::string content;
};

void PrintTo(const FailCase &c, std::ostream *os)
{
    *os << c.what;
}

class KvpullFailure : public ::testing::TestWithParam<FailCase> {};

TEST_P(KvpullFailure, ReportsAndLeavesTheRightFiles)
{
    const FailCase &c = GetParam();
    ScratchDir scratch;
    std::string grp = scratch.write("g.grp", c.file);
    RunResult r = run_program(KVPULL, {grp, c.item}, scratch.dir());
    EXPECT_EQ(r.status, c.status);
    std::string start = as_printed(banner), end = as_printed(c.tail);
    // Only the start and the end of the output are compared, so the signature text between them is
    // free to vary by case.
    EXPECT_EQ(r.out.substr(0, start.size()), start);
    EXPECT_EQ(r.out.substr(r.out.size() - end.size()), end);
    // Statuses 10 and 11 must leave no output file, while 12 keeps the bytes copied before the
    // data ran out.
    EXPECT_EQ(file_exists(scratch.path(c.item)), c.creates);
    if (c.creates) {
        EXPECT_EQ(as_string(read_file(scratch.path(c.item))), c.content);
    }
    EXPECT_EQ(read_file(grp), c.file) << "the group file must never change";
}

// drop must not exceed b.size(), as the unsigned subtraction would wrap to a huge size.
Bytes cut(Bytes b, size_t drop)
{
    b.resize(b.size() - drop);
    return b;
}

// A third Item value replaces the size recorded in the entry, so it can disagree with the data
// stored. An item recorded as 1 MiB + 5 with 1 MiB stored ends exactly after a full piece, and
// that piece is kept. For the negative offset, three entries put the data at 40h, and 40h +
// 7FFFFFF0h + 20h = 80000050h, which is negative as a signed 32-bit number. One byte from there
// fails with 12, but an empty item needs no read and succeeds, so this suite also holds a case of
// status 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, KvpullFailure,
    ::testing::Values(
        FailCase{"no such item", group({{"a", text("x")}}), "b", 10, "can't find data\n", false,
                 ""},
        FailCase{"count 0", group({{"a", text("x")}}, "S", 0), "a", 10,
                 "entry count: 0 (0h)\ncan't find data\n", false, ""},
        FailCase{"negative count", group({{"a", text("x")}}, "S", -5), "a", 10,
                 "entry count: -5 (FFFFFFFBh)\ncan't find data\n", false, ""},
        FailCase{"negative size", group({{"a", text("x"), -1}}), "a", 11, "bad data size\n",
                 false, ""},
        FailCase{"item cut short by the end of the file",
                 cut(group({{"a", text("0123456789")}}), 4), "a", 12, "can't read data\n", true,
                 "012345"},
        FailCase{"item cut short at the end of a piece",
                 group({{"a", Bytes(size_t{1} << 20, 'p'), (1 << 20) + 5}}), "a", 12,
                 "can't read data\n", true, std::string(size_t{1} << 20, 'p')},
        FailCase{"item wholly beyond the end", group({{"a", text("x"), 100000}}), "a", 12,
                 "can't read data\n", true, "x"},
        FailCase{"negative data offset, non-empty",
                 group({{"big", {}, 0x7FFFFFF0}, {"pad", {}, 0x20}, {"a", text("x")}}), "a", 12,
                 "can't read data\n", true, ""},
        FailCase{"negative data offset, empty item",
                 group({{"big", {}, 0x7FFFFFF0}, {"pad", {}, 0x20}, {"a", {}}}), "a", 0,
                 "entry count: 3 (3h)\n", true, ""}),
    [](const ::testing::TestParamInfo<FailCase> &i) { return "case" + std::to_string(i.index); });

TEST(Kvpull, CommandLineAndOpenFailures)
{
    ScratchDir scratch;
    std::string grp = scratch.write("g.grp", group({{"a", text("x")}}));
    for (std::vector<std::string> args : {std::vector<std::string>{}, {grp}}) {
        RunResult r = run_program(KVPULL, args, scratch.dir());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, as_printed(banner + "usage: kvpull Korvane-group-file-name data-item\n"));
    }
    for (const std::string &input : {scratch.path("missing.grp"), scratch.dir()}) {
        RunResult r = run_program(KVPULL, {input, "a"}, scratch.dir());
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, as_printed(banner + "can't open input file\n"));
        EXPECT_FALSE(file_exists(scratch.path("a")));
    }
}

TEST(Kvpull, OutputThatCannotBeOpened)
{
    ScratchDir scratch;
    // The entry exists, so the lookup succeeds and the missing parent directories make the open
    // fail. Status 1 is also the usage status; the message tells them apart.
    std::string grp = scratch.write("g.grp", group({{"no/such/dir", text("x")}}));
    RunResult refused = run_program(KVPULL, {grp, "no/such/dir"}, scratch.dir());
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out,
              as_printed(signature_line("KorvaneGroup", "1 (1h)") + "can't open output file\n"));
}

TEST(Kvpull, OutputThatCannotBeWritten)
{
    SKIP_ON_WINDOWS("Windows has no /dev/full, a device that refuses every write");
    ScratchDir scratch;
    std::string grp = scratch.write(
        "g.grp", group({{"/dev/full", Bytes(40000, 7)}, {"small", text("abc")}}));
    RunResult full = run_program(KVPULL, {grp, "/dev/full"}, scratch.dir());
    EXPECT_EQ(full.status, 13);
    EXPECT_EQ(full.out, signature_line("KorvaneGroup", "2 (2h)") + "can't write output file\n");

    // an item cut short by the end of the archive, into a file that fails:
    // one message, the write failure, small (buffered to the end) or large
    for (size_t n : {size_t{100}, size_t{3} << 20}) {
        Bytes cut = group({{"/dev/full", Bytes(n, 9)}});
        // The missing ten bytes would give status 12 on their own. Expecting 13 fixes the
        // precedence: a failed write outranks a short read.
        cut.resize(cut.size() - 10);
        std::string short_grp = scratch.write("short.grp", cut);
        RunResult r = run_program(KVPULL, {short_grp, "/dev/full"}, scratch.dir());
        EXPECT_EQ(r.status, 13) << n;
        EXPECT_EQ(r.out, signature_line("KorvaneGroup", "1 (1h)") + "can't write output file\n")
            << n;
    }

    // Here the program's own messages go to the full device while the item goes to a normal file,
    // which must still be complete despite status 4.
    RunResult out_gone = run_program(KVPULL, {grp, "small"}, scratch.dir(), "/dev/full");
    EXPECT_EQ(out_gone.status, 4);
    EXPECT_EQ(out_gone.err, "kvpull: write error on standard output\n");
    EXPECT_EQ(as_string(read_file(scratch.path("small"))), "abc");
}

struct SelfCase {
    std::string archive, item;  // as typed, in the archive's directory
};

// Every spelling in `cases` names the archive: refused before anything is
// opened for writing, the archive left whole.
void expect_refused(const ScratchDir &scratch, const Bytes &file, const std::vector<SelfCase> &cases)
{
    for (const SelfCase &t : cases) {
        RunResult r = run_program(KVPULL, {t.archive, t.item}, scratch.dir());
        EXPECT_EQ(r.status, 1) << t.archive << " " << t.item;
        // The count of 4 comes from self_file, so adding or removing an item there means changing
        // this text too.
        EXPECT_EQ(r.out, as_printed(signature_line("KorvaneGroup", "4 (4h)") +
                                    "output file is the group file\n"))
            << t.archive << " " << t.item;
        EXPECT_EQ(read_file(scratch.path("self.grp")), file);
    }
}

// The archive holds items named like the archive itself and its other names.
const Bytes self_file = group({{"self.grp", text("payload")}, {"link.grp", text("x")},
                               {"soft.grp", text("y")}, {".\\SELF.grp", text("z")}});

TEST(Kvpull, NeverOverwritesItsOwnInput)
{
    ScratchDir scratch;
    std::string grp = scratch.write("self.grp", self_file);
    // A hard link is a second name for the same file with no target to resolve, so comparing path
    // text, even after resolving links, would miss it.
    std::filesystem::create_hard_link(grp, scratch.path("link.grp"));
    expect_refused(scratch, self_file,
                   {{"self.grp", "self.grp"}, {"./self.grp", "self.grp"}, {"self.grp", "link.grp"},
                    {grp, "self.grp"}});
}

TEST(Kvpull, NeverOverwritesItsOwnInputThroughASymbolicLink)
{
    SKIP_ON_WINDOWS("symbolic links need a privilege on Windows that users seldom have");
    ScratchDir scratch;
    scratch.write("self.grp", self_file);
    // The relative target is resolved from the link's own directory, not from the test's working
    // directory. Opening soft.grp for writing would follow the link and truncate self.grp.
    std::filesystem::create_symlink("self.grp", scratch.path("soft.grp"));
    expect_refused(scratch, self_file, {{"soft.grp", "soft.grp"}, {"self.grp", "soft.grp"}});
}

// Windows' rules for names: letter case does not count, and '\\' separates
// directories as '/' does.
TEST(Kvpull, NeverOverwritesItsOwnInputUnderWindowsSpellings)
{
    // Elsewhere a backslash can be an ordinary character in a name and SELF.GRP a separate file,
    // so a refusal could not be expected.
    if (!windows_host)
        GTEST_SKIP() << "letter case and '\\' in names are Windows' rules";
    ScratchDir scratch;
    std::string grp = scratch.write("self.grp", self_file);
    std::string backslashed = grp;
    // Changing every slash makes the whole archive path use the other separator, while the item
    // stays a bare name in another letter case.
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    expect_refused(scratch, self_file,
                   {{"self.grp", "SELF.GRP"}, {"SELF.GRP", "Self.Grp"}, {".\\SELF.grp", "self.grp"},
                    {"self.grp", ".\\SELF.grp"}, {backslashed, "self.GRP"}});
}

}  // namespace
