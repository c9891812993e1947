// kvpull: copies one named data item out of a group file into a file named
// exactly as the item was typed.
#include <cinttypes>
#include <cstdio>

#include "group.h"
#include "help.h"
#include "host.h"
#include "kvpull.h"
#include "shown_name.h"

namespace {

// Items are copied in pieces of this size, each one read of the group file
// and one write of the output file, straight from and to the copy buffer:
// both streams are unbuffered (but a pipe, below), so stdio adds no copy and
// no call of its own.
enum { PIECE_SIZE = 1 << 20 };

// The one copy buffer: every piece of every item passes through it. Static:
// no allocation, and fixed memory.
unsigned char copy_buffer[PIECE_SIZE];

// A pipe cannot seek back, so the search reads it one entry at a time:
// through a buffer, or each entry would be a system call.
char pipe_buffer[1 << 16];

int report(const char *message, int status)
{
    puts(message);
    return status;
}

// Closes the output file and reports how the copy ended. A close that fails
// (the bytes did not reach the file) is the one message, whatever else
// happened: an item cut short that could not be written either is a write
// failure, however much of it was buffered.
int close_output(FILE *output, int status)
{
    if (fclose(output) != 0)
        return report("can't write output file", STATUS_WRITE_ERROR);
    if (status == STATUS_SHORT_DATA)
        return report("can't read data", STATUS_SHORT_DATA);
    return status;
}

// Brings the group stream to the item's first byte: by a seek where it can
// seek (none when it stands there already), else by reading on from where
// the search left it, `stands_at`. 0 when it stands there. A negative offset
// lies outside the file, and a pipe cannot go back to bytes already passed.
int reach_item(FILE *group, int64_t stands_at, int32_t data_offset)
{
    if (data_offset < 0)
        return 1;
    long at = ftell(group);
    if (at >= 0)
        return at == data_offset ? 0 : fseek(group, data_offset, SEEK_SET) != 0;
    if (data_offset < stands_at)
        return 1;
    for (int64_t left = data_offset - stands_at; left > 0;) {
        size_t piece = static_cast<size_t>(left < PIECE_SIZE ? left : int64_t{PIECE_SIZE});
        if (fread(copy_buffer, 1, piece, group) != piece)
            return 1;  // the end of the file or a failed read: nothing of the item
        left -= static_cast<int64_t>(piece);
    }
    return 0;
}

// Copies `size` bytes from `data_offset` in pieces of at most PIECE_SIZE
// bytes, one read then one write. Only bytes the group file delivers are
// written: an item cut short by the end of the file is reported, never padded.
int copy_data_item(const char *output_name, FILE *group, int64_t stands_at, int32_t data_offset,
                   int32_t size)
{
    FILE *output = fopen(output_name, "wb");
    if (output == NULL)
        return report("can't open output file", STATUS_USAGE);
    setvbuf(output, NULL, _IONBF, 0);
    if (size == 0)
        return close_output(output, STATUS_OK);
    // A failed seek must not leave the copy reading from wherever the stream stood.
    if (reach_item(group, stands_at, data_offset) != 0)
        return close_output(output, STATUS_SHORT_DATA);
    int32_t left = size;
    while (left > 0) {
        size_t piece = static_cast<size_t>(left >= PIECE_SIZE ? int32_t{PIECE_SIZE} : left);
        size_t got = fread(copy_buffer, 1, piece, group);
        if (got > 0 && fwrite(copy_buffer, 1, got, output) != got) {
            fclose(output);
            return report("can't write output file", STATUS_WRITE_ERROR);
        }
        if (got < piece)
            return close_output(output, STATUS_SHORT_DATA);
        left -= static_cast<int32_t>(piece);
    }
    return close_output(output, STATUS_OK);
}

int pull_item(const char *group_name, const char *item_name)
{
    FILE *group = open_input_file(group_name);
    if (group == NULL)
        return report("can't open input file", STATUS_NO_INPUT);
    if (can_seek(group))
        setvbuf(group, NULL, _IONBF, 0);  // the group module reads in blocks of its own
    else
        setvbuf(group, pipe_buffer, _IOFBF, sizeof pipe_buffer);
    GroupHeader header;
    if (read_group_header(group, &header) != GROUP_OK) {
        fclose(group);
        return report("can't read input file", STATUS_READ_ERROR);
    }
    char signature[GROUP_NAME_SIZE * int{SHOWN_BYTE_MAX}];  // as a terminal is to show it
    size_t shown =
        show_name(header.signature, name_length(header.signature), output_names(), signature);
    printf("\nsignature: %.*s, entry count: %" PRId32 " (%" PRIX32 "h)\n",
           static_cast<int>(shown), signature, header.entry_count,
           static_cast<uint32_t>(header.entry_count));
    int32_t size;
    GroupSearch search;
    int32_t data_offset = find_data_item(group, &header, item_name, &size, &search);
    int status;
    if (search.result != GROUP_OK)  // the item may well be there
        status = report("can't read input file", STATUS_READ_ERROR);
    else if (data_offset == 0)
        status = report("can't find data", STATUS_NOT_FOUND);
    else if (size < 0)
        status = report("bad data size", STATUS_BAD_SIZE);
    else if (is_same_file(group, item_name))  // "wb" would empty the archive
        status = report("output file is the group file", STATUS_USAGE);
    else
        status = copy_data_item(item_name, group, search.stream_position, data_offset, size);
    fclose(group);
    return status;
}

const char usage[] = "usage: kvpull Korvane-group-file-name data-item";
const char about[] =
    "Copies the item named data-item out of a Korvane group archive into a file\n"
    "of that name in the current directory.\n";
const char statuses[] =
    "  0   the item was copied\n"
    "  1   too few arguments, no output file, or data-item is the archive itself\n"
    "  2   the archive cannot be opened or is a directory\n"
    "  4   standard output could not be written\n"
    "  6   a read of the archive's head or directory failed\n"
    "  10  no entry matches data-item; no file is created\n"
    "  11  the entry's size is negative; no file is created\n"
    "  12  the item is cut short, lies outside the archive, or failed to read\n"
    "  13  writing or closing the output file failed\n";
const HelpText help = {usage, about, statuses};

}  // namespace

int kvpull_main(int argc, char **argv)
{
    int status = answer_help_or_version(argc, argv, "kvpull", &help);
    if (status != NOT_HELP_OR_VERSION)
        return status;
    puts("\nKorvane GRP data extractor v0.0 by Perrowin");
    if (argc < 3)
        status = report(usage, STATUS_USAGE);
    else
        status = pull_item(argv[1], argv[2]);
    return finish_output("kvpull", status);
}
