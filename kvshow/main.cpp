/*
 * Hands the arguments to kvshow_main, whose status becomes the exit code.
 */
#include "viewer.h"

int main(int argc, char **argv)
{
    return kvshow_main(argc, argv);
}
