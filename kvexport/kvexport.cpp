// kvexport: every non-empty tile of every tile file of a group file as a PNG
// image DIR/tileNNNNN.png, one line each in DIR/index.csv and, with
// --sheet, a contact sheet per tile file. It scans the archive as kvshow
// does (the same tile files, slots, reads and numbers) and takes the same
// palette and translation table, so every image shows what kvshow shows.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "adapter.h"
#include "exporter.h"
#include "group_stream.h"
#include "help.h"
#include "host.h"
#include "kvexport.h"
#include "scan.h"
#include "shown_name.h"

namespace {

const char banner[] = "Korvane tile exporter v1.0";
const char usage[] = "usage: kvexport [-p<n>] [--sheet] GROUP-FILE [DIR]";
const char index_heading[] = "tile,tile_file,slot,width,height,u,v,pixel_position,png\n";

// What a run comes to, each with its one message and status.
enum Outcome {
    DONE,
    NO_FILE_NAMED,
    NO_OUTPUT_DIRECTORY,
    CANT_OPEN_OUTPUT,
    OUTPUT_IS_ARCHIVE,
    NO_INPUT,
    NO_PALETTE,
    CANT_READ,
    CANT_WRITE,
};

const struct {
    const char *message;  // none: nothing to say, or said already
    int status;
} outcomes[] = {
    {nullptr, STATUS_OK},
    {usage, STATUS_USAGE},
    {"can't open output directory", STATUS_USAGE},
    {"can't open output file", STATUS_USAGE},
    {"output file is the group file", STATUS_USAGE},
    {"can't open input file", STATUS_NO_INPUT},
    {nullptr, STATUS_NO_PALETTE},  // load_palette has said "can't find palette"
    {"can't read input file", STATUS_READ_ERROR},
    {"can't write output file", STATUS_WRITE_ERROR},
};

Outcome outcome_of(Cause cause)
{
    switch (cause) {
    case CAUSE_NONE: return DONE;
    case CAUSE_CANT_OPEN: return CANT_OPEN_OUTPUT;
    case CAUSE_IS_ARCHIVE: return OUTPUT_IS_ARCHIVE;
    case CAUSE_CANT_WRITE: return CANT_WRITE;
    case CAUSE_CANT_READ: return CANT_READ;
    }
    return CANT_WRITE;
}

struct Options {
    int16_t table_number;  // -p<n>; negative: none
    int sheet;             // --sheet
    const char *archive;
    const char *dir;
};

// One tile file being exported.
struct TileFile {
    char name[GROUP_NAME_SIZE + 1];  // as stored
    int64_t entry_index;
    int tiles;                       // non-empty slots
    int done;
};

struct Run {
    FILE *group;
    GroupHeader header;
    TileTables tables;
    unsigned char rgb[768];  // the palette as kvshow's screen shows it
    uint16_t darkest, brightest;
    OutputFile index, tile, sheet;
    int64_t entry_index;     // of the entry the walk is at
    int64_t tile_base;       // tile number of the next tile file's slot 0
    int64_t tiles, tile_files, sheets;
    Outcome outcome;
    int progress;            // standard error is a terminal: how it shows names
    int progress_width;      // characters of the last progress line
};

Options options;
Run run;
TileFile current;

// ---- the command line ----

int parse_arguments(int argc, char **argv)
{
    options = {-1, 0, nullptr, "."};
    const char *names[2] = {};
    int count = 0, options_end = 0;
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        if (!options_end && a[0] == '-' && a[1] != 0) {
            if (strcmp(a, "--") == 0)
                options_end = 1;
            else if (a[1] == 'p')
                options.table_number = parse_number(a + 2);  // kvshow's number rule
            else if (strcmp(a, "--sheet") == 0)
                options.sheet = 1;
            else
                return 1;
        } else if (count < 2) {
            names[count++] = a;
        } else {
            return 1;
        }
    }
    if (count == 0)
        return 1;
    options.archive = names[0];
    if (count == 2)
        options.dir = names[1];
    return 0;
}

// ---- progress, on a terminal only ----

// The name as the terminal is to show it: a hostile name must not drive it.
void show_progress()
{
    if (run.progress == NAMES_RAW)
        return;
    const unsigned char *name = reinterpret_cast<const unsigned char *>(current.name);
    int length = static_cast<int>(strlen(current.name));
    char shown[int{SHOWN_BYTE_MAX} * int{GROUP_NAME_SIZE} + 1];
    shown[show_name(name, length, run.progress, shown)] = 0;
    char counts[32];
    int n = length + snprintf(counts, sizeof counts, " %d/%d", current.done, current.tiles);
    int pad = run.progress_width > n ? run.progress_width - n : 0;  // each name byte is one character
    fprintf(stderr, "\r%s%s%*s", shown, counts, pad, "");
    run.progress_width = n;
}

void clear_progress()
{
    if (run.progress != NAMES_RAW && run.progress_width > 0)
        fprintf(stderr, "\r%*s\r", run.progress_width, "");
}

// ---- the index ----

// A stored name as an RFC 4180 field: quoted, with its quotes doubled,
// when it holds a comma, a quote or a line break; otherwise as it is.
void put_csv_name(FILE *out, const char *name)
{
    if (strpbrk(name, ",\"\r\n") == nullptr) {
        fputs(name, out);
        return;
    }
    fputc('"', out);
    for (const char *p = name; *p; p++) {
        if (*p == '"')
            fputc('"', out);
        fputc(*p, out);
    }
    fputc('"', out);
}

void put_index_line(int64_t number, int slot, int64_t pixel_position, const char *png_name)
{
    FILE *out = run.index.file;
    fprintf(out, "%" PRId64 ",", number);
    put_csv_name(out, current.name);
    fprintf(out, ",%d,%d,%d,%X,%X,%" PRId64 ",%s\n", slot, run.tables.x[slot],
            run.tables.y[slot], static_cast<unsigned>(static_cast<uint16_t>(run.tables.u[slot])),
            static_cast<unsigned>(static_cast<uint16_t>(run.tables.v[slot])), pixel_position,
            png_name);
}

// ---- the images ----

Outcome export_tile(int slot, int64_t pixel_position)
{
    int x = run.tables.x[slot], y = run.tables.y[slot];
    int64_t number = run.tile_base + slot;  // counted on, never wrapped
    char name[32];
    snprintf(name, sizeof name, "tile%05" PRId64 ".png", number);
    Cause cause = output_open(&run.tile, name, run.group);
    if (cause != CAUSE_NONE)
        return outcome_of(cause);
    SheetCell cell = sheet_cell(slot, x, y);
    Cause rows = png_begin(PNG_TILE, run.tile.file, static_cast<uint32_t>(x),
                           static_cast<uint32_t>(y), run.rgb) != 0
                     ? CAUSE_CANT_WRITE
                     : tile_rows(PNG_TILE, pixel_position, x, y, options.sheet ? &cell : nullptr);
    int failed = png_end(PNG_TILE) || rows != CAUSE_NONE;
    cause = output_commit(&run.tile, failed);  // gone again when anything failed
    if (rows != CAUSE_NONE)
        return outcome_of(rows);
    if (cause != CAUSE_NONE)
        return outcome_of(cause);
    put_index_line(number, slot, pixel_position, name);
    run.tiles++;
    return DONE;
}

// DIR/sheet-KKKKKK-NAME.png: the entry's index and its name in lower case,
// every byte but a letter, a digit, '-' and '_' as '_', so that no name
// can reach outside DIR or collide with another.
void sheet_name(char *out, size_t size)
{
    char safe[GROUP_NAME_SIZE + 1];
    size_t n = 0;
    for (const char *p = current.name; *p; p++) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char>(c + 0x20);
        int keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        safe[n++] = keep ? static_cast<char>(c) : '_';
    }
    safe[n] = 0;
    snprintf(out, size, "sheet-%06" PRId64 "-%s.png", current.entry_index, safe);
}

Outcome begin_sheet()
{
    char name[48];
    sheet_name(name, sizeof name);
    Cause cause = output_open(&run.sheet, name, run.group);
    if (cause != CAUSE_NONE)
        return outcome_of(cause);
    sheet_start(static_cast<unsigned char>(run.darkest), static_cast<unsigned char>(run.brightest));
    png_begin(PNG_SHEET, run.sheet.file, SHEET_WIDTH, SHEET_HEIGHT, run.rgb);
    return DONE;
}

Outcome end_sheet(int failed)
{
    failed = png_end(PNG_SHEET) || failed;
    Outcome outcome = outcome_of(output_commit(&run.sheet, failed));
    if (outcome == DONE)
        run.sheets++;
    return outcome;
}

// The 256 slots in order, as the viewer's browser meets them.
Outcome export_slots()
{
    int64_t pixel_position = stream_tell();  // slot 0's first pixel byte
    for (int slot = 0; slot < TILE_SLOTS; slot++) {
        int64_t bytes = tile_slot_bytes(&run.tables, slot);
        if (bytes > 0) {
            Outcome outcome = export_tile(slot, pixel_position);
            if (outcome != DONE)
                return outcome;
            pixel_position += bytes;
            current.done++;
            show_progress();
        }
        if (options.sheet && slot % SHEET_COLUMNS == SHEET_COLUMNS - 1 &&
            sheet_write_row(slot / SHEET_COLUMNS) != 0)
            return CANT_WRITE;
    }
    return DONE;
}

Outcome export_tile_file(const GroupEntry *entry, int32_t data_offset)
{
    memcpy(current.name, entry->name, GROUP_NAME_SIZE);
    current.name[name_length(entry->name)] = 0;
    long walk_position = begin_tile_file(run.group, data_offset, &run.tables);
    if (stream_failed())
        return CANT_READ;  // the walk stops here: no need to put its stream back
    current.tiles = current.done = 0;
    for (int slot = 0; slot < TILE_SLOTS; slot++)
        current.tiles += tile_slot_bytes(&run.tables, slot) > 0;
    show_progress();
    Outcome outcome = options.sheet ? begin_sheet() : DONE;
    if (outcome == DONE) {
        outcome = export_slots();
        if (options.sheet) {
            Outcome sheet = end_sheet(outcome != DONE);
            outcome = outcome == DONE ? sheet : outcome;
        }
    }
    end_tile_file(run.group, walk_position);
    run.tile_base += TILE_SLOTS;  // a tile file always counts as 256 slots
    run.tile_files++;
    return outcome;
}

// Visitor of the walk: every tile file in directory order; stops at the
// first failure.
int visit_entry(void *, const GroupEntry *entry, int32_t data_offset)
{
    current.entry_index = run.entry_index++;
    if (!is_tile_file(entry))
        return 0;
    run.outcome = export_tile_file(entry, data_offset);
    return run.outcome != DONE;
}

// ---- the run ----

Outcome export_archive(FILE *group)
{
    run.group = group;
    if (!is_directory(options.dir) || output_directory(options.dir) != 0)
        return NO_OUTPUT_DIRECTORY;
    if (read_group_header(group, &run.header) != GROUP_OK)
        return CANT_READ;
    int loaded = load_palette(group, &run.header, options.table_number);
    if (loaded != PALETTE_LOADED)
        return loaded == PALETTE_READ_ERROR ? CANT_READ : NO_PALETTE;
    for (int i = 0; i < 768; i++)
        run.rgb[i] = shown_level(dac_level(palette[i]));
    choose_colours(palette, &run.darkest, &run.brightest);
    Outcome outcome = outcome_of(output_open(&run.index, "index.csv", group));
    if (outcome != DONE)
        return outcome;
    fputs(index_heading, run.index.file);
    run.progress = names_on(stderr);
    run.outcome = DONE;
    int walked = walk_directory(group, &run.header, visit_entry, nullptr);
    clear_progress();
    outcome = run.outcome;
    if (outcome == DONE && walked != GROUP_OK)
        outcome = CANT_READ;
    if (outcome != DONE) {
        output_abandon(&run.index);
        return outcome;
    }
    return outcome_of(output_commit(&run.index, ferror(run.index.file)));
}

Outcome run_export()
{
    FILE *group = open_input_file(options.archive);
    if (group == NULL)
        return NO_INPUT;
    if (!can_seek(group)) {
        // tiles are read where the tables put them, the directory walked between
        fclose(group);
        fprintf(stderr, "kvexport: %s: cannot seek in a pipe\n", options.archive);
        return NO_INPUT;
    }
    Outcome outcome = export_archive(group);
    fclose(group);
    png_release();
    stream_attach(NULL);
    return outcome;
}

}  // namespace

void kvexport_set_budget(size_t pixels)
{
    set_band_budget(pixels);
}

int kvexport_main(int argc, char **argv)
{
    static const char about[] =
        "Writes every tile of a Korvane group archive as a PNG image,\n"
        "DIR/tileNNNNN.png, in kvshow's colours, with DIR/index.csv listing them.\n"
        "DIR is the current directory when not given; it must exist.\n"
        "\n"
        "Options, before or after the names (after --, every word is a name):\n"
        "  -p<n>      draw through translation table n of palette.dat\n"
        "  --sheet    also a contact sheet of each tile file, DIR/sheet-KKKKKK-NAME.png\n";
    static const char statuses[] =
        "  0    every image, the index and the sheets were written\n"
        "  1    too few arguments, a bad option, no DIR, or a file in DIR unusable\n"
        "  2    the file cannot be opened, is a directory or is a pipe\n"
        "  3    the archive holds no palette.dat\n"
        "  4    standard output could not be written\n"
        "  6    a read of the archive failed\n"
        "  13   a write to DIR failed\n";
    static const HelpText help = {usage, about, statuses};
    int answered = answer_help_or_version(argc, argv, "kvexport", &help);
    if (answered != NOT_HELP_OR_VERSION)
        return answered;
    memset(&run, 0, sizeof run);
    puts(banner);
    Outcome outcome = parse_arguments(argc, argv) != 0 ? NO_FILE_NAMED : run_export();
    if (outcomes[outcome].message != nullptr)
        puts(outcomes[outcome].message);
    else if (outcome == DONE)
        printf("%" PRId64 " tiles, %" PRId64 " tile files, %" PRId64 " sheets\n", run.tiles,
               run.tile_files, run.sheets);
    return finish_output("kvexport", outcomes[outcome].status);
}
