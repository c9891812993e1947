#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "group.h"
#include "harness.h"

using fixture::group;
using fixture::Item;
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

// ---- the directory in blocks ----

const int B = GROUP_BLOCK_ENTRIES;

std::string entry_name(int k)
{
    return "E" + std::to_string(k);
}

// n entries E0, E1, ... of sizes k % 7 under `count`, their data left out:
// the file ends with the entries, or `extra` bytes of a cut entry behind them.
Bytes numbered(int n, int64_t count = fixture::AUTO, size_t extra = 0)
{
    std::vector<Item> items;
    for (int k = 0; k < n; k++)
        items.push_back({entry_name(k), {}, k % 7});
    Bytes file = group(items, "S", count);
    file.resize(16 + 16 * static_cast<size_t>(n) + extra, 0x41);
    return file;
}

// The data offsets of the first n of those entries under `count`.
std::vector<int32_t> numbered_offsets(int n, int32_t count)
{
    std::vector<int32_t> offsets;
    int32_t at = static_cast<int32_t>((static_cast<uint32_t>(count) + 1u) << 4);
    for (int k = 0; k < n; k++) {
        offsets.push_back(at);
        at = add_wrap32(at, k % 7);
    }
    return offsets;
}

std::vector<std::string> numbered_names(int n)
{
    std::vector<std::string> names;
    for (int k = 0; k < n; k++)
        names.push_back(entry_name(k));
    return names;
}

// A directory that ends (by its count or by the end of the file) one entry
// before, exactly at or one entry after a block's end, or inside an entry.
TEST(WalkDirectory, EveryEntryAroundBlockBoundaries)
{
    struct Case {
        int written;
        int64_t count;
        size_t extra;  // bytes behind the entries written: a cut entry
        int visited;
    } cases[] = {
        {B - 1, fixture::AUTO, 0, B - 1},  {B, fixture::AUTO, 0, B},
        {B + 1, fixture::AUTO, 0, B + 1},  {2 * B, fixture::AUTO, 0, 2 * B},
        {B - 1, 0x7FFFFFFF, 0, B - 1},     {B, 0x7FFFFFFF, 0, B},
        {B + 1, 0x7FFFFFFF, 15, B + 1},    {B, B + 5, 9, B},
        {2 * B + 3, B, 0, B},  // the count ends the walk at a block's end
    };
    for (const Case &c : cases) {
        Bytes file = numbered(c.written, c.count, c.extra);
        int32_t count = c.count == fixture::AUTO ? c.written : static_cast<int32_t>(c.count);
        Seen seen = walk(file);
        EXPECT_EQ(seen.names, numbered_names(c.visited)) << c.written << " " << c.count;
        EXPECT_EQ(seen.offsets, numbered_offsets(c.visited, count)) << c.written << " " << c.count;
    }
}

// Reads the 16 bytes at the stream's position: the entry it stands before.
std::string next_entry_name(FILE *f)
{
    unsigned char bytes[16] = {0};
    if (fread(bytes, 1, 16, f) != 16)
        return "(end)";
    return std::string(reinterpret_cast<const char *>(bytes),
                       static_cast<size_t>(name_length(bytes)));
}

// After the search the stream stands just behind the match, whichever block
// it came in, on a file (sought back) and on a pipe (read no further).
TEST(FindDataItem, StandsJustBehindTheMatchInAnyBlock)
{
    const int n = 2 * B + 3;
    Bytes file = numbered(n);
    std::vector<int32_t> offsets = numbered_offsets(n, n);
    ScratchDir scratch;
    std::string path = scratch.write("g.grp", file);
    for (int k : {0, B - 2, B - 1, B, B + 1, 2 * B, n - 1}) {
        for (bool piped : {false, true}) {
            FILE *f = piped ? open_pipe_from(path) : fopen(path.c_str(), "rb");
            ASSERT_NE(f, nullptr);
            GroupHeader h;
            read_group_header(f, &h);
            int32_t size = -1;
            GroupSearch search;
            EXPECT_EQ(find_data_item(f, &h, entry_name(k).c_str(), &size, &search),
                      offsets[static_cast<size_t>(k)])
                << k << (piped ? " piped" : "");
            EXPECT_EQ(size, k % 7) << k;
            EXPECT_EQ(search.result, GROUP_OK) << k;
            EXPECT_EQ(search.stream_position, 16 + 16 * (k + 1)) << k;
            if (!piped) {
                EXPECT_EQ(ftell(f), 16 + 16 * (k + 1)) << k;
            }
            EXPECT_EQ(next_entry_name(f), k + 1 < n ? entry_name(k + 1) : "(end)")
                << k << (piped ? " piped" : "");
            piped ? close_pipe(f) : fclose(f);
        }
    }
    MemFile m(file);
    GroupHeader h;
    read_group_header(m.f, &h);
    int32_t size;
    GroupSearch search;
    EXPECT_EQ(find_data_item(m.f, &h, "none", &size, &search), 0);
    EXPECT_EQ(search.stream_position, 16 + 16 * n) << "behind the last entry read";
    EXPECT_EQ(ftell(m.f), 16 + 16 * n);
}

// A visitor that reads each item through the stream and puts the stream
// back where it found it, as the viewer's browser does, on both sides of a
// block's end.
struct ItemReader {
    FILE *f;
    std::vector<int> bytes;
};

int read_item_byte(void *context, const GroupEntry *, int32_t data_offset)
{
    ItemReader *r = static_cast<ItemReader *>(context);
    long stood = ftell(r->f);
    fseek(r->f, data_offset, SEEK_SET);
    r->bytes.push_back(fgetc(r->f));
    fseek(r->f, stood, SEEK_SET);
    return 0;
}

TEST(WalkDirectory, AVisitorMayMoveTheStreamAndPutItBack)
{
    std::vector<Item> items;
    std::vector<int> expected;
    for (int k = 0; k < B + 3; k++) {
        items.push_back({entry_name(k), {static_cast<unsigned char>(k * 13)}});
        expected.push_back((k * 13) & 255);
    }
    MemFile m(group(items));
    GroupHeader h;
    read_group_header(m.f, &h);
    ItemReader reader = {m.f, {}};
    EXPECT_EQ(walk_directory(m.f, &h, read_item_byte, &reader), GROUP_OK);
    EXPECT_EQ(reader.bytes, expected);
}

#if defined(__GLIBC__)
// A seekable stream over bytes in memory whose reads fail from `fail_at` on.
struct Faulty {
    const Bytes *bytes;
    int64_t at, fail_at;
};

ssize_t faulty_read(void *cookie, char *buffer, size_t n)
{
    Faulty *f = static_cast<Faulty *>(cookie);
    if (f->at >= f->fail_at) {
        errno = EIO;
        return -1;
    }
    int64_t end = std::min(f->fail_at, static_cast<int64_t>(f->bytes->size()));
    int64_t room64 = std::max<int64_t>(0, std::min<int64_t>(end - f->at, static_cast<int64_t>(n)));
    size_t room = static_cast<size_t>(room64);
    memcpy(buffer, f->bytes->data() + f->at, room);
    f->at += static_cast<int64_t>(room);
    return static_cast<ssize_t>(room);
}

int faulty_seek(void *cookie, off64_t *position, int whence)
{
    Faulty *f = static_cast<Faulty *>(cookie);
    int64_t size = static_cast<int64_t>(f->bytes->size());
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->at : size;
    if (base + *position < 0)
        return -1;
    f->at = base + *position;
    *position = f->at;
    return 0;
}

FILE *open_faulty(Faulty *f)
{
    cookie_io_functions_t io = {faulty_read, nullptr, faulty_seek, nullptr};
    return fopencookie(f, "rb", io);
}

struct ErrorSeen {
    Seen seen;
    FILE *f;
    int errors_seen = 0;  // visits during which the stream showed an error
};

int note_error_flag(void *context, const GroupEntry *entry, int32_t data_offset)
{
    ErrorSeen *e = static_cast<ErrorSeen *>(context);
    e->errors_seen += ferror(e->f) != 0;
    return remember(&e->seen, entry, data_offset);
}
#endif

// A read that fails at or near a block's end: the entries that arrived
// whole are visited (with no error showing on the stream yet), then the
// failure is told; the end of the file at the same place is no error.
TEST(WalkDirectory, ReadErrorsAtBlockBoundaries)
{
#if defined(__GLIBC__)
    const int n = 2 * B + 10;
    Bytes file = numbered(n);
    struct Case {
        int64_t fail_at;
        int visited;
    } cases[] = {{16 + 16 * B, B}, {16 + 16 * (B - 1), B - 1}, {16 + 16 * B + 5, B},
                 {16 + 16 * (2 * B), 2 * B}, {16, 0}};
    for (const Case &c : cases) {
        Faulty faulty = {&file, 0, c.fail_at};
        FILE *f = open_faulty(&faulty);
        GroupHeader h;
        ASSERT_EQ(read_group_header(f, &h), GROUP_OK);
        ErrorSeen e;
        e.f = f;
        EXPECT_EQ(walk_directory(f, &h, note_error_flag, &e), GROUP_READ_ERROR) << c.fail_at;
        EXPECT_EQ(e.seen.names, numbered_names(c.visited)) << c.fail_at;
        EXPECT_EQ(e.errors_seen, 0) << c.fail_at;
        fclose(f);

        Bytes cut(file.begin(), file.begin() + c.fail_at);
        Seen ended = walk(cut);
        EXPECT_EQ(ended.names, numbered_names(c.visited)) << "end of file at " << c.fail_at;
    }

    // the search: a match that arrived before the failure is found, as if the
    // failure had not come; one behind it is not, and the failure is told
    const int64_t fail_at = 16 + 16 * (B + 3) + 5;
    struct Find {
        int k;
        int result;
        bool found;
    } finds[] = {{B - 1, GROUP_OK, true}, {B + 1, GROUP_OK, true}, {B + 2, GROUP_OK, true},
                 {B + 3, GROUP_READ_ERROR, false}, {B + 5, GROUP_READ_ERROR, false}};
    std::vector<int32_t> offsets = numbered_offsets(n, n);
    for (const Find &c : finds) {
        Faulty faulty = {&file, 0, fail_at};
        FILE *f = open_faulty(&faulty);
        GroupHeader h;
        read_group_header(f, &h);
        int32_t size = -1;
        GroupSearch search;
        int32_t offset = find_data_item(f, &h, entry_name(c.k).c_str(), &size, &search);
        EXPECT_EQ(search.result, c.result) << c.k;
        EXPECT_EQ(offset, c.found ? offsets[static_cast<size_t>(c.k)] : 0) << c.k;
        if (c.found) {
            EXPECT_EQ(ftell(f), 16 + 16 * (c.k + 1)) << c.k;
            EXPECT_EQ(ferror(f), 0) << c.k;
        }
        fclose(f);
    }
#else
    GTEST_SKIP() << "needs fopencookie";
#endif
}

}  // namespace
