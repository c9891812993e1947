// The group module on any bytes: the walk (whole, and stopped early) and the
// search, checked against the directory read straight from the bytes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "group.h"
#include "inputs.h"
#include "support.h"

namespace {

// The state of one walk, handed to visit through walk_directory's context pointer. Each walk needs
// a fresh one, since seen counts up from 0.
struct Walk {
    const std::vector<fuzz::Entry> *expected;
    size_t seen;
    size_t stop_after;  // entries to visit before asking to stop
};

int visit(void *context, const GroupEntry *entry, int32_t data_offset)
{
    Walk *w = static_cast<Walk *>(context);
    // Comes before the indexing below, which needs seen to be inside the vector.
    fuzz::check(w->seen < w->expected->size(), "the walk went past the entries in the file");
    const fuzz::Entry &e = (*w->expected)[w->seen];
    fuzz::check(memcmp(entry->name, e.name, GROUP_NAME_SIZE) == 0 && entry->size == e.size,
                "the walk handed over another entry");
    fuzz::check(data_offset == e.offset, "the walk gave a wrong data offset");
    w->seen++;
    // Nonzero asks the walk to stop. The entry just visited is already counted, so stop_after = 1
    // stops after the first one.
    return w->seen >= w->stop_after;
}

// Reads the header from where the stream stands, so the stream must be at the start of the file,
// and it is moved afterwards.
void check_header(FILE *group, const uint8_t *file, size_t size)
{
    GroupHeader header;
    read_group_header(group, &header);
    // A file shorter than the signature must read as if filled up with zeros: with 5 bytes,
    // signature[5] and all after it are 0.
    for (size_t i = 0; i < GROUP_NAME_SIZE; i++)
        fuzz::check(header.signature[i] == (i < size ? file[i] : 0), "wrong signature");
    fuzz::check(header.entry_count == fuzz::entry_count(file, size), "wrong entry count");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::GroupInput in;
    fuzz::decode_group(data, size, &in);
    fuzz::put_file("g.grp", in.file, in.file_size);
    FILE *group = fopen(fuzz::path("g.grp").c_str(), "rb");
    fuzz::check(group != nullptr, "can't open the input");
    check_header(group, in.file, in.file_size);
    // check_header has moved the stream; the header is read again here for the walks and the
    // search.
    rewind(group);
    GroupHeader header;
    read_group_header(group, &header);
    std::vector<fuzz::Entry> expected = fuzz::directory(in.file, in.file_size);

    // SIZE_MAX is a count no directory reaches, so this walk ends only with the entries.
    Walk whole = {&expected, 0, SIZE_MAX};
    fuzz::check(walk_directory(group, &header, visit, &whole) == GROUP_OK,
                "a read of a file in memory failed");
    fuzz::check(whole.seen == expected.size(), "the walk missed entries");
    // stop is the index of the last entry to visit: 0 visits one entry, 2 visits three. A shorter
    // directory ends the walk first, hence the min below.
    Walk part = {&expected, 0, in.stop + 1u};
    walk_directory(group, &header, visit, &part);
    fuzz::check(part.seen == std::min(expected.size(), size_t{in.stop + 1u}),
                "the walk did not stop when asked");

    // Starts at -1 so that the check for 0 after a failed search shows that find_data_item set it.
    int32_t item_size = -1;
    GroupSearch search;
    int32_t offset = find_data_item(group, &header, in.wanted.c_str(), &item_size, &search);
    fuzz::check(search.result == GROUP_OK, "a read of a file in memory failed");
    fuzz::check(search.stream_position == ftell(group), "the search lost the stream's position");
    size_t k = 0;
    // The first entry that agrees is the one expected, so among duplicate names the earliest wins.
    while (k < expected.size() && !fuzz::names_agree(expected[k].name, in.wanted.c_str()))
        k++;
    if (k < expected.size()) {
        fuzz::check(offset == expected[k].offset && item_size == expected[k].size,
                    "the search found another entry");
        // The stream must stand just behind the matching entry: 16 bytes of header and 16 for each
        // entry up to it, so 32 for k = 0 and 64 for k = 2.
        fuzz::check(ftell(group) == static_cast<long>(16 + 16 * (k + 1)),
                    "the search left the stream elsewhere");
    } else {
        fuzz::check(offset == 0 && item_size == 0, "the search found what is not there");
    }
    // Tries names_match on every entry, also those behind the first match, which the search has no
    // need to reach.
    for (const fuzz::Entry &e : expected)
        fuzz::check(names_match(e.name, in.wanted.c_str()) ==
                        (fuzz::names_agree(e.name, in.wanted.c_str()) ? 1 : 0),
                    "names_match disagrees with the name rule");
    fclose(group);
    return 0;
}
