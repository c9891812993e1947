// The exit statuses of every program of the suite, in one table: each
// number has one meaning wherever it is used, so scripts can rely on it.
#ifndef KV_STATUS_H
#define KV_STATUS_H

enum ExitStatus {
    STATUS_OK = 0,            // done; kvshow: also after Esc
    STATUS_USAGE = 1,         // too few arguments; kvpull, kvexport: an output file
                              // cannot be opened ("can't open output file") or is the
                              // archive; kvexport: "can't open output directory"
    STATUS_NO_INPUT = 2,      // "can't open input file"
    STATUS_NO_PALETTE = 3,    // kvshow, kvexport: "can't find palette"
    STATUS_OUTPUT_ERROR = 4,  // standard output could not be written
    STATUS_NO_SCREEN = 5,     // kvshow: "can't open screen"
    STATUS_READ_ERROR = 6,    // "can't read input file": a read of the input failed
    STATUS_NOT_FOUND = 10,    // kvpull: "can't find data"
    STATUS_BAD_SIZE = 11,     // kvpull: "bad data size"
    STATUS_SHORT_DATA = 12,   // kvpull: "can't read data"
    STATUS_WRITE_ERROR = 13,  // kvpull, kvexport: "can't write output file"
    STATUS_SIGNAL_BASE = 128, // + the number of the signal that ended the run (130: Ctrl-C)
};

#endif
