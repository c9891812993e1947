// kvlist as a routine, so that tests and fuzz targets can run it in-process.
#ifndef KV_KVLIST_H
#define KV_KVLIST_H

int kvlist_main(int argc, char **argv);

#endif
