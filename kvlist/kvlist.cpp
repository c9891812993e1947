// kvlist: prints the signature, the entry count and the directory of a group
// file, one line per entry with its name, data offset and size.
#include <bit>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "group.h"
#include "help.h"
#include "host.h"
#include "kvlist.h"
#include "shown_name.h"

namespace {

enum { ENTRY_LINE_SIZE = 31, OUTPUT_BUFFER_SIZE = 1 << 16, GROUP_BUFFER_SIZE = 1 << 16 };
// A line whose name bytes are shown as characters of several bytes each.
enum { SHOWN_LINE_MAX = ENTRY_LINE_SIZE + GROUP_NAME_SIZE * (SHOWN_BYTE_MAX - 1) };

// The directory comes in through stdio in blocks of this size, the size of
// the group module's own blocks: one read of the file per block.
char group_buffer[GROUP_BUFFER_SIZE];

// Entry lines are gathered here and written in large blocks: one printf per
// line would cost more than the line's own work. Standard output's buffer is
// as large, so that each block goes out in one write, not in pieces.
unsigned char output_buffer[OUTPUT_BUFFER_SIZE];
char stdout_buffer[OUTPUT_BUFFER_SIZE];
size_t output_used;
int names_mode;  // NAMES_RAW unless standard output is a terminal

int flush_lines()
{
    size_t n = output_used;
    output_used = 0;
    return fwrite(output_buffer, 1, n, stdout) == n ? 0 : 1;
}

// Upper-case hex of the 32-bit pattern, right-aligned in 8 columns ("%8lX").
// The eight nibbles are spread into the eight bytes of a word and made
// digits all at once; the leading zeros become blanks by a mask. No branch
// and no loop on the value: a line costs a few instructions.
void put_hex8(unsigned char *field, int32_t value)
{
    uint32_t v = static_cast<uint32_t>(value);
    uint64_t x = v;
    x = (x | x << 16) & 0x0000FFFF0000FFFFu;
    x = (x | x << 8) & 0x00FF00FF00FF00FFu;
    x = (x | x << 4) & 0x0F0F0F0F0F0F0F0Fu;  // byte k: nibble k
    uint64_t letters = ((x + 0x0606060606060606u) >> 4) & 0x0101010101010101u;  // nibbles 10..15
    uint64_t digits = x + 0x3030303030303030u + 7 * letters;
    int blanks = std::countl_zero(v | 1u) / 4;  // 0 to 7; 0 shows as "0"
    uint64_t mask = ~(~uint64_t{0} >> (8 * blanks));  // the top `blanks` bytes
    digits = (digits & ~mask) | (0x2020202020202020u & mask);
    for (int i = 0; i < 8; i++)  // the most significant nibble first
        field[i] = static_cast<unsigned char>(digits >> (8 * (7 - i)));
}

// "%12.12s %8lX %8lX\n" on a terminal: the name as characters, padded to
// 12 characters; the columns behind it stand where they always do.
void list_shown_entry(const GroupEntry *entry, int32_t data_offset)
{
    unsigned char *line = output_buffer + output_used;
    int length = name_length(entry->name);
    size_t n = static_cast<size_t>(GROUP_NAME_SIZE - length);
    memset(line, ' ', n);
    n += show_name(entry->name, length, names_mode, reinterpret_cast<char *>(line + n));
    line[n] = ' ';
    put_hex8(line + n + 1, data_offset);
    line[n + 9] = ' ';
    put_hex8(line + n + 10, entry->size);
    line[n + 18] = '\n';
    output_used += n + 19;
}

// "%12.12s %8lX %8lX\n": the name's bytes as they are, right-aligned.
int list_entry(void *, const GroupEntry *entry, int32_t data_offset)
{
    if (output_used + SHOWN_LINE_MAX > OUTPUT_BUFFER_SIZE && flush_lines() != 0)
        return 1;  // standard output is gone: no point reading on
    if (names_mode != NAMES_RAW) {
        list_shown_entry(entry, data_offset);
        return 0;
    }
    unsigned char *line = output_buffer + output_used;
    int pad = GROUP_NAME_SIZE - name_length(entry->name);
    // Copies of a fixed 12 bytes compile to a few moves, where lengths known
    // only here would call the library. The name's bytes that land past the
    // name field are overwritten by the columns that follow.
    memset(line, ' ', GROUP_NAME_SIZE);
    memcpy(line + pad, entry->name, GROUP_NAME_SIZE);
    line[12] = ' ';
    put_hex8(line + 13, data_offset);
    line[21] = ' ';
    put_hex8(line + 22, entry->size);
    line[30] = '\n';
    output_used += ENTRY_LINE_SIZE;
    return 0;
}

// A read failed (not the end of the file): what was listed stays, nothing more.
int read_failed(FILE *group)
{
    fclose(group);
    puts("can't read input file");
    return STATUS_READ_ERROR;
}

int list_group(const char *path)
{
    FILE *group = open_input_file(path);
    if (group == NULL) {
        puts("can't open input file");
        return STATUS_NO_INPUT;
    }
    setvbuf(group, group_buffer, _IOFBF, sizeof group_buffer);
    GroupHeader header;
    if (read_group_header(group, &header) != GROUP_OK)
        return read_failed(group);
    char signature[GROUP_NAME_SIZE * int{SHOWN_BYTE_MAX}];
    size_t shown = show_name(header.signature, name_length(header.signature), names_mode, signature);
    printf("\nfile signature: %.*s, entry count: %" PRId32 " (%" PRIX32 "h)\n\n",
           static_cast<int>(shown), signature, header.entry_count,
           static_cast<uint32_t>(header.entry_count));
    puts("  entry name   offset     size");
    int walked = walk_directory(group, &header, list_entry, NULL);
    flush_lines();  // every line gathered came from an entry that arrived whole
    if (walked != GROUP_OK)
        return read_failed(group);
    fclose(group);
    return STATUS_OK;
}

const char usage[] = "usage: kvlist Korvane-group-file-name";
const char about[] =
    "Lists a Korvane group archive: its signature, its entry count and every\n"
    "entry with its data offset and size.\n";
const char statuses[] =
    "  0  the listing is complete\n"
    "  1  no file named\n"
    "  2  the file cannot be opened or is a directory\n"
    "  4  standard output could not be written\n"
    "  6  a read of the archive failed\n";
const HelpText help = {usage, about, statuses};

}  // namespace

int kvlist_main(int argc, char **argv)
{
    setvbuf(stdout, stdout_buffer, _IOFBF, sizeof stdout_buffer);
    int status = answer_help_or_version(argc, argv, "kvlist", &help);
    if (status != NOT_HELP_OR_VERSION)
        return status;
    output_used = 0;
    names_mode = output_names();
    puts("Korvane GRP file index lister v0.9 by Perrowin");
    if (argc < 2) {
        puts(usage);
        status = STATUS_USAGE;
    } else {
        status = list_group(argv[1]);
    }
    return finish_output("kvlist", status);
}
