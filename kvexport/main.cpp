/*
 * Hands the command line to kvexport_main, whose return value becomes the exit status.
 */
#include "kvexport.h"

int main(int argc, char **argv)
{
    return kvexport_main(argc, argv);
}
