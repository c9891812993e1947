// kvmake: writes the project's own data files (demo archive, test inputs).
#include <cstdio>
#include <cstring>

#include "fixture.h"

int main(int argc, char **argv)
{
    if (argc == 3 && strcmp(argv[1], "demo") == 0) {
        if (!fixture::write_file(argv[2], fixture::demo_group())) {
            fprintf(stderr, "kvmake: can't write %s\n", argv[2]);
            return 2;
        }
        return 0;
    }
    fprintf(stderr, "usage: kvmake demo OUTPUT.grp\n");
    return 1;
}
