/*
 * Hands the arguments to tilelist_main and exits with its status.
 */
#include "tilelist.h"

int main(int argc, char **argv)
{
    return tilelist_main(argc, argv);
}
