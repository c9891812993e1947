/*
 * Prints the answer to --help or --version and returns finish_output's status, so a caller goes on
 * with its real work only on NOT_HELP_OR_VERSION.
 */
#include "help.h"

#include <cstdio>
#include <cstring>

#include "host.h"

#ifndef KV_VERSION
#error "KV_VERSION is set by the build, from the project's version"
#endif

int answer_help_or_version(int argc, char **argv, const char *program, const HelpText *help)
{
    // Without an argument argv[1] is a null pointer, which strcmp must not be given.
    if (argc < 2)
        return NOT_HELP_OR_VERSION;
    if (strcmp(argv[1], "--version") == 0) {
        printf("%s (Korvane tools) %s\n", program, KV_VERSION);
    } else if (strcmp(argv[1], "--help") == 0) {
        // puts adds the newline here; fputs adds none, so about and statuses bring their own.
        puts(help->usage);
        fputs(help->about, stdout);
        fputs("\n"
              "As the first argument only:\n"
              "  --help     show this help and exit\n"
              "  --version  show the version and exit\n"
              "\n"
              "Exit status:\n",
              stdout);
        fputs(help->statuses, stdout);
        fputs("\nManual page: ", stdout);
        printf(manual_page_format, program);
        putchar('\n');
    } else {
        return NOT_HELP_OR_VERSION;
    }
    return finish_output(program, STATUS_OK);
}
