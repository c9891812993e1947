// tilelist as a routine, so that tests and fuzz targets can run it in-process.
#ifndef KV_TILELIST_H
#define KV_TILELIST_H

int tilelist_main(int argc, char **argv);

#endif
