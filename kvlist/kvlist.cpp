// kvlist: prints the signature, the entry count and the directory of a group
// file, one line per entry with its name, data offset and size.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "group.h"
#include "host.h"
#include "kvlist.h"

namespace {

enum { STATUS_OK = 0, STATUS_USAGE = 1, STATUS_NO_INPUT = 2 };
enum { ENTRY_LINE_SIZE = 31, OUTPUT_BUFFER_SIZE = 16384 };

// Entry lines are gathered here and written in large blocks: one printf per
// line would cost more than the two directory reads it goes with.
unsigned char output_buffer[OUTPUT_BUFFER_SIZE];
size_t output_used;

int flush_lines()
{
    size_t n = output_used;
    output_used = 0;
    return fwrite(output_buffer, 1, n, stdout) == n ? 0 : 1;
}

// Upper-case hex of the 32-bit pattern, right-aligned in 8 columns ("%8lX").
void put_hex8(unsigned char *field, int32_t value)
{
    static const char digits[] = "0123456789ABCDEF";
    uint32_t v = static_cast<uint32_t>(value);
    int i = 7;
    do {
        field[i--] = static_cast<unsigned char>(digits[v & 15u]);
        v >>= 4;
    } while (v != 0);
    while (i >= 0)
        field[i--] = ' ';
}

// "%12.12s %8lX %8lX\n": the name's bytes as they are, right-aligned.
int list_entry(void *, const GroupEntry *entry, int32_t data_offset)
{
    if (output_used + ENTRY_LINE_SIZE > OUTPUT_BUFFER_SIZE && flush_lines() != 0)
        return 1;  // standard output is gone: no point reading on
    unsigned char *line = output_buffer + output_used;
    int length = name_length(entry->name);
    memset(line, ' ', GROUP_NAME_SIZE - length);
    memcpy(line + GROUP_NAME_SIZE - length, entry->name, length);
    line[12] = ' ';
    put_hex8(line + 13, data_offset);
    line[21] = ' ';
    put_hex8(line + 22, entry->size);
    line[30] = '\n';
    output_used += ENTRY_LINE_SIZE;
    return 0;
}

int list_group(const char *path)
{
    FILE *group = open_input_file(path);
    if (group == NULL) {
        puts("can't open input file");
        return STATUS_NO_INPUT;
    }
    GroupHeader header;
    read_group_header(group, &header);
    printf("\nfile signature: %.*s, entry count: %" PRId32 " (%" PRIX32 "h)\n\n",
           name_length(header.signature), reinterpret_cast<const char *>(header.signature),
           header.entry_count, static_cast<uint32_t>(header.entry_count));
    puts("  entry name   offset     size");
    walk_directory(group, &header, list_entry, NULL);
    flush_lines();
    fclose(group);
    return STATUS_OK;
}

}  // namespace

int kvlist_main(int argc, char **argv)
{
    int status;
    output_used = 0;
    puts("Korvane GRP file index lister v0.9 by Perrowin");
    if (argc < 2) {
        puts("usage: kvlist Korvane-group-file-name");
        status = STATUS_USAGE;
    } else {
        status = list_group(argv[1]);
    }
    return finish_output("kvlist", status);
}
