// kvexport: every tile of a group file as a PNG image, with an index and,
// on request, a contact sheet per tile file.
#ifndef KV_KVEXPORT_H
#define KV_KVEXPORT_H

#include <cstddef>

int kvexport_main(int argc, char **argv);

// Tiles of more pixels than this are read and written in bands of rows
// (16 MiB unless a test sets a smaller budget to reach that path cheaply).
void kvexport_set_budget(size_t pixels);

#endif
