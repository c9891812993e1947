// tilelist: prints the header words and the X, Y, U and V tables of a tile
// file that is a file of its own. It reads the first 2064 bytes and no more.
#include <cstdio>

#include "help.h"
#include "host.h"
#include "tiles.h"
#include "tilelist.h"

namespace {

// Zero at start and read once: bytes a short file does not supply list as 0.
TileFileHeader header;
TileTables tables;

int list_tile_file(const char *path)
{
    FILE *stream = open_input_file(path);
    if (stream == NULL) {
        puts("can't open input file");
        return STATUS_NO_INPUT;
    }
    // A read that fails is no short file: the listing would show zeros that
    // are not in the file, so there is none.
    int failed = read_tile_header(stream, &header) != TILE_OK ||
                 read_tile_tables(stream, &tables) != TILE_OK;
    fclose(stream);
    if (failed) {
        puts("can't read input file");
        return STATUS_READ_ERROR;
    }
    const int16_t *w = header.words;
    printf("%d %d %d %d, %d %d %d %d\n", w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
    for (int i = 0; i < TILE_SLOTS; i++)
        printf("%03d: %6d=X %6d=Y %6d=U %6d=V\n", i, tables.x[i], tables.y[i], tables.u[i],
               tables.v[i]);
    return STATUS_OK;
}

const char usage[] = "usage: tilelist ART-file";
const char about[] =
    "Lists the eight header words of a tile file and its X, Y, U and V tables,\n"
    "one line per slot.\n";
const char statuses[] =
    "  0  the header line and the 256 slot lines were printed\n"
    "  1  no file named\n"
    "  2  the file cannot be opened or is a directory\n"
    "  4  standard output could not be written\n"
    "  6  a read of the file failed\n";
const HelpText help = {usage, about, statuses};

}  // namespace

int tilelist_main(int argc, char **argv)
{
    int status = answer_help_or_version(argc, argv, "tilelist", &help);
    if (status != NOT_HELP_OR_VERSION)
        return status;
    header = TileFileHeader{};  // zero, as at program start
    tables = TileTables{};
    if (argc < 2) {
        puts(usage);
        status = STATUS_USAGE;
    } else {
        status = list_tile_file(argv[1]);
    }
    return finish_output("tilelist", status);
}
