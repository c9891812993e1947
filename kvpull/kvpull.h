// kvpull as a routine, so that tests and fuzz targets can run it in-process.
#ifndef KV_KVPULL_H
#define KV_KVPULL_H

int kvpull_main(int argc, char **argv);

#endif
