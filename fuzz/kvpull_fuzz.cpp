// kvpull copying an item found in any archive: the status the README gives
// for each case, the copy exactly the item's bytes that exist, the archive
// as it was, and no file but the one named on the command line.
#include <algorithm>
#include <cstring>

#include "inputs.h"
#include "kvpull.h"
#include "support.h"

namespace {

const char archive[] = "g.grp";  // an entry of this name must never be written over

// The name typed: that of entry `pick`, or one no entry of a small archive
// has. '/' is never typed, so nothing is written outside the scratch directory.
std::string typed_name(const fuzz::PullInput &in, const std::vector<fuzz::Entry> &entries)
{
    std::string name = "absent.item";
    if (in.pick < entries.size()) {
        const unsigned char *stored = entries[in.pick].name;
        name.assign(reinterpret_cast<const char *>(stored),
                    strnlen(reinterpret_cast<const char *>(stored), 12));
    }
    for (char &c : name) {
        if (c == '/')
            c = '_';
        else if ((in.how & fuzz::PULL_OTHER_CASE) && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            c = static_cast<char>(c ^ 0x20);
    }
    if (in.how & fuzz::PULL_LONGER)
        name += "~more";
    return name;
}

struct Outcome {
    int status;
    bool creates;
    size_t from = 0, length = 0;  // the output's bytes in the archive
};

Outcome expected_outcome(const fuzz::PullInput &in, const std::vector<fuzz::Entry> &entries,
                         const std::string &name)
{
    size_t k = 0;
    while (k < entries.size() && !fuzz::names_agree(entries[k].name, name.c_str()))
        k++;
    if (k == entries.size() || entries[k].offset == 0)
        return {10, false};
    const fuzz::Entry &e = entries[k];
    if (e.size < 0)
        return {11, false};
    if (name == archive || name.empty() || name == "." || name == "..")
        return {1, false};  // the archive itself, or no name a file can have
    if (e.size == 0)
        return {0, true};
    if (e.offset < 0)
        return {12, true};
    int64_t end = int64_t{e.offset} + e.size, file_end = static_cast<int64_t>(in.file_size);
    if (end <= file_end)
        return {0, true, static_cast<size_t>(e.offset), static_cast<size_t>(e.size)};
    size_t from = static_cast<size_t>(std::min<int64_t>(e.offset, file_end));
    return {12, true, from, in.file_size - from};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::PullInput in;
    fuzz::decode_pull(data, size, &in);
    fuzz::put_file(archive, in.file, in.file_size);
    std::vector<fuzz::Entry> entries = fuzz::directory(in.file, in.file_size);
    std::string name = typed_name(in, entries);
    Outcome want = expected_outcome(in, entries, name);

    int status = fuzz::run_in_scratch(kvpull_main, {"kvpull", archive, name});
    fuzz::check(status == want.status, "kvpull gave another status");
    fuzz::check(fuzz::file_holds(archive, in.file, in.file_size), "kvpull changed the archive");
    std::vector<std::string> files = fuzz::listing();
    std::vector<std::string> expected_files = {archive};
    if (want.creates && name != archive)
        expected_files.push_back(name);
    std::sort(expected_files.begin(), expected_files.end());
    fuzz::check(files == expected_files, "kvpull wrote other files");
    if (want.creates)
        fuzz::check(fuzz::file_holds(name.c_str(), in.file + want.from, want.length),
                    "the copy is not the item's bytes");
    fuzz::clear(archive);
    return 0;
}
