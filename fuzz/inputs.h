// How the fuzz targets that need more than a file cut their input, shared
// with the seed generator so that seeds and targets agree. Every layout is
// total: any byte string decodes to something to run.
//
//   group_fuzz   stop, n, n bytes of a wanted name, then the group file
//   kvpull_fuzz  pick, how, then the group file
//   kvshow_fuzz  switches, p (2 bytes), skip (2 bytes), n, n key bytes,
//                then the group file
//   kvexport_fuzz  options, p (2 bytes), then the group file
//   kvlist_fuzz, tilelist_fuzz  the file itself
#ifndef KV_FUZZ_INPUTS_H
#define KV_FUZZ_INPUTS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

using Input = std::vector<uint8_t>;

// Group module: walk the directory (a second walk stops at entry `stop`)
// and search it for `wanted`.
struct GroupInput {
    unsigned stop = 0;
    std::string wanted;
    const uint8_t *file = nullptr;
    size_t file_size = 0;
};
bool decode_group(const uint8_t *data, size_t size, GroupInput *in);
Input encode_group(unsigned stop, const std::string &wanted, const Input &file);

// kvpull: the item asked for is the name of entry `pick` (a name no entry
// has when there is no such entry), typed in the other letter case and/or
// with characters after it as `how` says.
enum { PULL_OTHER_CASE = 1, PULL_LONGER = 2 };
struct PullInput {
    unsigned pick = 0, how = 0;
    const uint8_t *file = nullptr;
    size_t file_size = 0;
};
bool decode_pull(const uint8_t *data, size_t size, PullInput *in);
Input encode_pull(unsigned pick, unsigned how, const Input &file);

// kvshow: which switches, their numbers, and the keys pressed at the key
// waits (then Esc, as the memory screen gives when its keys run out).
enum { SHOW_G = 1, SHOW_O = 2, SHOW_P = 4, SHOW_S = 8, SHOW_SA = 16 };
enum { KEY_BYTE_F10 = 0, KEY_BYTE_ESC = 1, KEY_BYTE_OTHER = 2 };  // key byte % 4; 3 as 2
struct ShowInput {
    unsigned switches = 0;
    int p = 0, skip = 0;
    std::vector<uint16_t> keys;
    const uint8_t *file = nullptr;
    size_t file_size = 0;
};
bool decode_show(const uint8_t *data, size_t size, ShowInput *in);
Input encode_show(unsigned switches, int p, int skip, const std::vector<uint8_t> &key_bytes,
                  const Input &file);

// kvexport: -p<p> and --sheet as the option bits say.
enum { EXPORT_P = 1, EXPORT_SHEET = 2 };
struct ExportInput {
    unsigned options = 0;
    int p = 0;
    const uint8_t *file = nullptr;
    size_t file_size = 0;
};
bool decode_export(const uint8_t *data, size_t size, ExportInput *in);
Input encode_export(unsigned options, int p, const Input &file);

}  // namespace fuzz

#endif
