#include "help.h"

#include <cstdio>
#include <cstring>

#include "host.h"

#ifndef KV_VERSION
#error "KV_VERSION is set by the build, from the project's version"
#endif

int answer_help_or_version(int argc, char **argv, const char *program, const char *usage,
                           const char *help)
{
    if (argc < 2)
        return NOT_HELP_OR_VERSION;
    if (strcmp(argv[1], "--version") == 0) {
        printf("%s (Korvane tools) %s\n", program, KV_VERSION);
    } else if (strcmp(argv[1], "--help") == 0) {
        puts(usage);
        fputs(help, stdout);
        printf("\nManual page: man %s\n", program);
    } else {
        return NOT_HELP_OR_VERSION;
    }
    return finish_output(program, STATUS_OK);
}
