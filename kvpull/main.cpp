/*
 * Runs kvpull_main on the unchanged arguments and exits with the status it returns.
 */
#include "kvpull.h"

int main(int argc, char **argv)
{
    return kvpull_main(argc, argv);
}
