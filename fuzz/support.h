// What the fuzz targets share: a private scratch directory per process, the
// input written there as a file (the programs take paths), a small reference
// reader of the group directory to check the results against, and the checks
// that nothing but the expected files were written.
#ifndef KV_FUZZ_SUPPORT_H
#define KV_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// Once per process: standard output to /dev/null, the scratch directory
// made, and an absolute -artifact_prefix added to the fuzzer's arguments
// when none was given, since the programs run inside the scratch directory
// and a crash there must not leave its input where it is cleaned away.
void init(int *argc, char ***argv);

// Absolute path of `name` in the scratch directory.
std::string path(const char *name);

// Writes `data` as `name` in the scratch directory.
void put_file(const char *name, const uint8_t *data, size_t size);

// Whether `name` in the scratch directory holds exactly `data`.
bool file_holds(const char *name, const uint8_t *data, size_t size);
std::vector<uint8_t> file_bytes(const char *name);

// The names in the scratch directory, sorted.
std::vector<std::string> listing();

// Removes everything in the scratch directory but `keep`.
void clear(const char *keep = nullptr);

// Runs `main` with `args` (program name first) inside the scratch directory.
int run_in_scratch(int (*main)(int, char **), std::vector<std::string> args);

// A broken promise: reported, then abort(), so the fuzzer keeps the input.
[[noreturn]] void fail(const char *what);
// Files written while `limit` is in force fail past that many bytes, as on a
// full disk (SIGXFSZ ignored meanwhile); 0 puts back the limit the fuzzer
// started with. An ASan report always writes under the normal limit.
void limit_file_size(uint64_t limit);

inline void check(bool ok, const char *what)
{
    if (!ok)
        fail(what);
}

// The directory as the format defines it, read straight from the bytes:
// every entry wholly in the file, up to entry_count, with its data offset.
struct Entry {
    unsigned char name[12];
    int32_t size;
    int32_t offset;
};
int32_t entry_count(const uint8_t *data, size_t size);
std::vector<Entry> directory(const uint8_t *data, size_t size);

// names_match as the format states it, written out independently.
bool names_agree(const unsigned char *stored, const char *wanted);

}  // namespace fuzz

#endif
