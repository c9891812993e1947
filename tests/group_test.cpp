#include <gtest/gtest.h>

#include <cstdio>

#include "group.h"
#include "harness.h"

using fixture::group;
using fixture::text;

namespace {

// An in-memory file for the module's own tests.
struct MemFile {
    FILE *f;
    explicit MemFile(const Bytes &bytes) : f(tmpfile())
    {
        if (!bytes.empty())
            fwrite(bytes.data(), 1, bytes.size(), f);
        rewind(f);
    }
    ~MemFile() { fclose(f); }
};

struct Seen {
    std::vector<std::string> names;
    std::vector<int32_t> offsets;
    int stop_after = -1;
};

int remember(void *context, const GroupEntry *entry, int32_t data_offset)
{
    Seen *seen = static_cast<Seen *>(context);
    seen->names.emplace_back(reinterpret_cast<const char *>(entry->name),
                             static_cast<size_t>(name_length(entry->name)));
    seen->offsets.push_back(data_offset);
    return static_cast<int>(seen->names.size()) == seen->stop_after;
}

Seen walk(const Bytes &bytes, int stop_after = -1)
{
    MemFile m(bytes);
    GroupHeader header;
    read_group_header(m.f, &header);
    Seen seen;
    seen.stop_after = stop_after;
    walk_directory(m.f, &header, remember, &seen);
    return seen;
}

TEST(NamesMatch, Rules)
{
    struct Case {
        std::string stored;  // 12 bytes after padding
        const char *wanted;
        int match;
    } cases[] = {
        {"palette.dat", "palette.dat", 1},
        {"PALETTE.DAT", "palette.dat", 1},
        {"PaLeTtE.dAt", "PALETTE.dat", 1},
        {"palette.da", "palette.dat", 0},   // stored lacks the last character
        {"palette.datx", "palette.dat", 0}, // stored has a twelfth
        {"ABCDEFGH.ART", "abcdefgh.art", 1},
        {"ABCDEFGH.ART", "abcdefgh.artMORE", 1},  // 12 positions at most
        {std::string("AB\0XYZ", 6), "ab", 1},     // bytes behind the zero don't count
        {"\xC9T\xC9", "\xE9t\xE9", 0},            // no folding from 80h up
        {"\xE9t\xE9", "\xE9T\xE9", 1},
        {"[", "{", 0},                            // only A..Z fold
        {"@", "`", 0},
        // the ends of the folded range and the bytes just outside it
        {"Z", "z", 1},
        {"z", "Z", 1},
        {"A", "a", 1},
        {"@", "@", 1},
        {"[", "[", 1},
        {"`", "`", 1},
        {"{", "{", 1},
        {"@", "`", 0},  // 40h is not a capital: it never becomes 60h
        {"`", "@", 0},
        {"[", "{", 0},  // 5Bh is not a capital: it never becomes 7Bh
        {"{", "[", 0},
        {"Z", "{", 0},
        {"z", "[", 0},
        {"", "", 1},
        {"A", "", 0},
    };
    for (const Case &c : cases) {
        unsigned char stored[12] = {0};
        for (size_t i = 0; i < 12 && i < c.stored.size(); i++)
            stored[i] = static_cast<unsigned char>(c.stored[i]);
        EXPECT_EQ(names_match(stored, c.wanted), c.match) << c.stored << " ~ " << c.wanted;
    }
}

TEST(ReadGroupHeader, ShortFilesLeaveZeros)
{
    MemFile empty({});
    GroupHeader h;
    memset(&h, 0xAA, sizeof h);
    read_group_header(empty.f, &h);
    EXPECT_EQ(h.entry_count, 0);
    EXPECT_EQ(name_length(h.signature), 0);

    MemFile partial(text("SIGNATURE!!!\x05\x01"));
    read_group_header(partial.f, &h);
    EXPECT_EQ(h.entry_count, 0x105);
    EXPECT_EQ(name_length(h.signature), 12);
}

TEST(WalkDirectory, OffsetsAndCounts)
{
    Bytes two = group({{"A", text("abc")}, {"B", text("de")}});
    Seen all = walk(two);
    EXPECT_EQ(all.names, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(all.offsets, (std::vector<int32_t>{48, 51}));

    EXPECT_TRUE(walk(group({{"A", text("abc")}}, "S", 0)).names.empty());
    EXPECT_TRUE(walk(group({{"A", text("abc")}}, "S", -1)).names.empty());
    EXPECT_TRUE(walk(group({{"A", text("abc")}}, "S", INT32_MIN)).names.empty());
    EXPECT_EQ(walk(two, 1).names.size(), 1u);  // the visitor may stop it

    // a huge count ends where the file ends, with 32-bit wrapped offsets
    Seen huge = walk(group({{"A", text("xyz")}}, "S", 0x7FFFFFFF));
    EXPECT_EQ(huge.names, (std::vector<std::string>{"A"}));
    EXPECT_EQ(huge.offsets, (std::vector<int32_t>{0}));
}

TEST(WalkDirectory, SizesAddWithWrapAround)
{
    Seen s = walk(group({{"A", {}, 0x7FFFFFF0}, {"B", {}, 0x7FFFFFF0}, {"C", {}}}));
    EXPECT_EQ(s.offsets, (std::vector<int32_t>{64, static_cast<int32_t>(0x80000030u), 32}));
}

TEST(FindDataItem, FirstMatchAndStreamPosition)
{
    MemFile m(group({{"one", text("1")}, {"PALETTE.DAT", {}}, {"palette.dat", text("2")},
                     {"three", text("333")}}));
    GroupHeader h;
    read_group_header(m.f, &h);
    int32_t size = -7;
    GroupSearch search;
    EXPECT_EQ(find_data_item(m.f, &h, "palette.dat", &size, &search), 16 * 5 + 1);
    EXPECT_EQ(size, 0);  // the empty one came first and wins
    EXPECT_EQ(ftell(m.f), 16 + 16 * 2);
    EXPECT_EQ(search.stream_position, 16 + 16 * 2);
    EXPECT_EQ(search.result, GROUP_OK);
    EXPECT_EQ(find_data_item(m.f, &h, "three", &size, &search), 16 * 5 + 2);
    EXPECT_EQ(size, 3);
    EXPECT_EQ(search.stream_position, 16 + 16 * 4);
    size = -7;
    EXPECT_EQ(find_data_item(m.f, &h, "four", &size, &search), 0);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(search.result, GROUP_OK);
}

TEST(FindDataItem, EmptyAndHugeDirectories)
{
    int32_t size = -7;
    for (const Bytes &file : {Bytes{}, group({{"a", text("x")}}, "S", 0),
                              group({{"b", text("x")}}, "S", 0x7FFFFFFF)}) {
        MemFile m(file);
        GroupHeader h;
        read_group_header(m.f, &h);
        GroupSearch search;
        EXPECT_EQ(find_data_item(m.f, &h, "a", &size, &search), 0);
        EXPECT_EQ(size, 0);
        EXPECT_EQ(search.result, GROUP_OK);  // the end of the file is no error
    }
}

}  // namespace
