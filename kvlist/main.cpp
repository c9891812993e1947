/*
 * Passes the arguments to kvlist_main, whose result becomes the exit status.
 */
#include "kvlist.h"

int main(int argc, char **argv)
{
    return kvlist_main(argc, argv);
}
