// --help and --version, answered the same way by every program of the suite:
// only as the first argument and only so spelled, so that every other
// argument keeps its meaning (a file named --help is still ./--help).
#ifndef KV_HELP_H
#define KV_HELP_H

enum { NOT_HELP_OR_VERSION = -1 };

// What --help says of one program.
struct HelpText {
    const char *usage;     // the line the program prints when it has too few arguments
    const char *about;     // what it does, and its switches, if any
    const char *statuses;  // its exit statuses, one per line
};

// argv[1] "--help": prints the usage line, what the program does, the two
// options, its exit statuses and where its manual page is. argv[1]
// "--version": prints "PROGRAM (Korvane tools) VERSION". Either goes to
// standard output, without the banner, and gives the exit status: 0, or 4
// when standard output could not be written. Anything else: prints nothing
// and gives NOT_HELP_OR_VERSION.
int answer_help_or_version(int argc, char **argv, const char *program, const HelpText *help);

#endif
