// Terminal replies: CSI ? ... c (DA1), CSI ? ... $ y (DECRQM), CSI ? ... S
// (XTSMGRAPHICS), CSI 4/6 ; h ; w t (sizes in pixels) and APC G ... ST
// (kitty graphics). No key sends any of these.
#include "terminal_replies.h"

#include <cstring>

namespace {

enum {
    NUMBERS_MAX = 16,
    NUMBER_LIMIT = 99999,  // no answer is larger; a hostile one must not overflow
};

char query[256];

void append(int *length, const char *text)
{
    int n = static_cast<int>(strlen(text));
    if (*length + n <= static_cast<int>(sizeof query)) {
        memcpy(query + *length, text, static_cast<size_t>(n));
        *length += n;
    }
}

struct Csi {
    unsigned char marker;        // '?', '>' ... or 0
    unsigned char intermediate;  // '$' ... or 0
    unsigned char final;
    int numbers[NUMBERS_MAX];
    int count;  // numbers given
};

// ESC [ marker? parameters intermediates? final: > 0 its length, 0 not
// whole yet, -1 not a control sequence of that form.
int scan_csi(const unsigned char *bytes, int count, int final, Csi *csi)
{
    memset(csi, 0, sizeof *csi);
    int i = 2;
    if (i < count && bytes[i] >= 0x3C && bytes[i] <= 0x3F)
        csi->marker = bytes[i++];
    int have_digits = 0;
    while (i < count && i < REPLY_MAX) {
        unsigned char c = bytes[i];
        if (c >= '0' && c <= '9') {
            if (csi->count < NUMBERS_MAX) {
                int &n = csi->numbers[csi->count];
                n = n * 10 + (c - '0');
                if (n > NUMBER_LIMIT)
                    n = NUMBER_LIMIT;
            }
            have_digits = 1;
        } else if (c == ';' || c == ':') {
            csi->count++;
            have_digits = 0;
        } else if (c >= 0x20 && c <= 0x2F) {
            csi->intermediate = c;
        } else if (c >= 0x40 && c <= 0x7E) {
            if (have_digits || csi->count > 0)
                csi->count++;
            if (csi->count > NUMBERS_MAX)
                csi->count = NUMBERS_MAX;
            csi->final = c;
            return i + 1;
        } else {
            return -1;
        }
        i++;
    }
    return i >= REPLY_MAX || final ? -1 : 0;
}

// Folds a whole CSI sequence into *r: 1 when it is a reply.
int fold_csi(const Csi &c, TerminalReplies *r)
{
    if ((c.marker == '?' || c.marker == '>') && c.final == 'c' && c.intermediate == 0) {
        if (c.marker == '?') {
            // attributes, each a number of its own: 64 is not 4
            for (int k = 1; k < c.count; k++)
                if (c.numbers[k] == 4)
                    r->sixel = 1;
            r->answered = 1;
        }
        return 1;
    }
    if (c.marker == '?' && c.final == 'y' && c.intermediate == '$') {
        if (c.count >= 2 && c.numbers[0] == 1007 && c.numbers[1] <= 4)
            r->alternate_scroll = c.numbers[1];
        return 1;
    }
    if (c.marker == '?' && c.final == 'S' && c.intermediate == 0) {
        // item ; status (0: success) ; values
        if (c.count >= 3 && c.numbers[0] == 1 && c.numbers[1] == 0)
            r->colour_registers = c.numbers[2];
        if (c.count >= 4 && c.numbers[0] == 2 && c.numbers[1] == 0) {
            r->graphics_width = c.numbers[2];
            r->graphics_height = c.numbers[3];
        }
        return 1;
    }
    if (c.marker == 0 && c.final == 't' && c.intermediate == 0 && c.count == 3 &&
        (c.numbers[0] == 4 || c.numbers[0] == 6)) {
        if (c.numbers[0] == 6) {
            r->cell_height = c.numbers[1];
            r->cell_width = c.numbers[2];
        } else {
            r->window_height = c.numbers[1];
            r->window_width = c.numbers[2];
        }
        return 1;
    }
    return 0;
}

// ESC _ ... ST (or BEL). Only the kitty reply to our query means anything.
int take_apc(const unsigned char *bytes, int count, int final, TerminalReplies *r)
{
    int end = -1, length = 0;
    for (int i = 2; i < count && i < REPLY_MAX; i++) {
        if (bytes[i] == 0x07) {
            end = i;
            length = i + 1;
            break;
        }
        if (bytes[i] == 0x1B && i + 1 < count && bytes[i + 1] == '\\') {
            end = i;
            length = i + 2;
            break;
        }
    }
    if (end < 0) {
        if (count >= REPLY_MAX)
            return REPLY_MAX;  // no end in sight: dropped, never typed into the viewer
        return final ? -1 : 0;
    }
    // "Gi=31;OK", keys in any order before the ';'
    const char *text = reinterpret_cast<const char *>(bytes + 2);
    int n = end - 2;
    const char *semicolon = static_cast<const char *>(memchr(text, ';', static_cast<size_t>(n)));
    if (n > 0 && text[0] == 'G' && semicolon != nullptr) {
        int keys = static_cast<int>(semicolon - text);
        int ours = 0;
        for (int k = 1; k + 4 <= keys; k++)
            if ((k == 1 || text[k - 1] == ',') && memcmp(text + k, "i=31", 4) == 0 &&
                (k + 4 == keys || text[k + 4] == ','))
                ours = 1;
        int rest = n - keys - 1;
        if (ours && rest >= 2 && memcmp(semicolon + 1, "OK", 2) == 0)
            r->kitty = 1;
    }
    return length;
}

}  // namespace

int terminal_query(int kitty, int pixels, const char **bytes)
{
    int length = 0;
    append(&length, "\x1b[?1007$p");  // alternate scroll, to be put back as it was
    if (kitty)  // a 1 x 1 image of direct data, only asked about
        append(&length, "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\");
    append(&length, "\x1b[?1;1;0S\x1b[?2;4;0S");  // sixel registers, largest sixel image
    if (pixels)
        append(&length, "\x1b[16t\x1b[14t");  // cell size, text area size
    append(&length, "\x1b[c");
    *bytes = query;
    return length;
}

int take_reply(const unsigned char *bytes, int count, int final, TerminalReplies *replies)
{
    if (count <= 0 || bytes[0] != 0x1B)
        return -1;
    if (count == 1)
        return final ? -1 : 0;
    if (bytes[1] == '_')
        return take_apc(bytes, count, final, replies);
    if (bytes[1] != '[')
        return -1;
    Csi csi;
    int length = scan_csi(bytes, count, final, &csi);
    if (length <= 0)
        return length;
    return fold_csi(csi, replies) ? length : -1;
}
