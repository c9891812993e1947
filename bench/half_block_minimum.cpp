// The half-block vocabulary's fewest bytes: reading a frame back, the
// dynamic program over its cells, and the frame rewritten its way.
#include "half_block_minimum.h"

#include <cstdio>
#include <cstring>

namespace {

// Real colours are palette numbers or at most FFFFFFh, so this value cannot be mistaken for one.
const uint32_t ANY = 0xFFFFFFFEu;  // a colour the glyph does not show

// The first four values index GLYPH_BYTES, and read_glyph loops from UPPER to FULL, so the order
// must match that table. TEXT has no entry there; its byte comes from the cell.
enum Glyph { SPACE, UPPER, LOWER, FULL, TEXT };

const char *const GLYPH_BYTES[] = {" ", "\xe2\x96\x80", "\xe2\x96\x84", "\xe2\x96\x88"};

// One way to write a cell: the colours it needs in force, and its glyph.
struct Way {
    uint32_t fg, bg;
    Glyph glyph;
};

// In 16 colours a background is one of the codes 40 to 47, so the bright colours 8 to 15 can only
// be foregrounds.
bool can_be_background(PictureMode mode, uint32_t c)
{
    return mode != PICTURE_16 || c < 8;
}

// Fills ways and returns how many there are. A way is known elsewhere by its position in this list
// (TracedCell's way, the ways vectors), so the order must be the same for the same cell and mode
// on every call.
int way_list(PictureMode mode, const TracedCell &cell, Way ways[2])
{
    if (cell.text != 0) {
        ways[0] = Way{cell.top, cell.bottom, TEXT};
        return 1;
    }
    int n = 0;
    // A cell of one colour needs only one of the two colours in force: a space shows the
    // background alone, a full block the foreground alone. The other stays ANY and costs nothing.
    if (cell.top == cell.bottom) {
        if (can_be_background(mode, cell.top))
            ways[n++] = Way{ANY, cell.top, SPACE};
        ways[n++] = Way{cell.top, ANY, FULL};
        return n;
    }
    // Two colours can be written either way up, as an upper half or as a lower half with the
    // colours swapped. In 16 colours, top 12 over bottom 1 leaves only the upper half, as 12
    // cannot be a background.
    if (can_be_background(mode, cell.bottom))
        ways[n++] = Way{cell.top, cell.bottom, UPPER};
    if (can_be_background(mode, cell.top))
        ways[n++] = Way{cell.bottom, cell.top, LOWER};
    return n;
}

int digits(uint32_t n)
{
    return n >= 100 ? 3 : n >= 10 ? 2 : 1;
}

// The unknown colour is excluded first, as it is no palette number and must not pass for a bright
// one.
bool bright_in_force(uint32_t fg)
{
    return fg != COLOUR_NOT_KNOWN && fg >= 8;
}

// The bytes of one colour's code within a colour sequence.
int code_bytes(PictureMode mode, bool front, uint32_t c, uint32_t fg_before)
{
    // "38;5;" or "48;5;" is 5 bytes, then the number: colour 196 takes 8.
    switch (mode) {
    case PICTURE_256: return 5 + digits(c);
    case PICTURE_16:
        if (!front || c >= 8)
            return 2;
        // Going from a bright to a normal foreground needs "22;" before the two digits, 3 bytes
        // more.
        return bright_in_force(fg_before) ? 5 : 2;  // "22;" first
    // "38;2;" and three numbers with two semicolons between them: 255, 128, 0 takes 5 + 3 + 1 + 3
    // + 1 + 1 = 14 bytes.
    default: return 5 + digits(c >> 16) + 1 + digits((c >> 8) & 255) + 1 + digits(c & 255);
    }
}

// The colour sequence a way needs after `in`, in bytes; the colours after it in *in.
int sequence_bytes(PictureMode mode, ColoursInForce *in, const Way &way)
{
    bool send_fg = way.fg != ANY && way.fg != in->fg;
    bool send_bg = way.bg != ANY && way.bg != in->bg;
    if (!send_fg && !send_bg)
        return 0;
    // Escape, "[" and "m" make 3 bytes, and a semicolon joins the codes when both are sent. In 256
    // colours, foreground 196 and background 16 take 4 + 8 + 7 = 19.
    int n = 3 + (send_fg && send_bg);
    if (send_fg)
        n += code_bytes(mode, true, way.fg, in->fg);
    if (send_bg)
        n += code_bytes(mode, false, way.bg, in->fg);
    // Updated only after the codes are counted, since the foreground's cost depends on the one
    // before it. An ANY colour leaves the one in force as it was, for later cells to use.
    if (send_fg)
        in->fg = way.fg;
    if (send_bg)
        in->bg = way.bg;
    return n;
}

int glyph_bytes(Glyph g)
{
    return g == SPACE || g == TEXT ? 1 : 3;
}

// Must write exactly as many bytes as code_bytes counts for the same arguments; a change to one
// needs the same change in the other.
void put_code(PictureMode mode, std::string *out, bool front, uint32_t c, uint32_t fg_before)
{
    char s[32];
    switch (mode) {
    case PICTURE_256: snprintf(s, sizeof s, "%s;5;%u", front ? "38" : "48", c); break;
    case PICTURE_16:
        if (!front)
            snprintf(s, sizeof s, "%u", 40 + c);
        else if (c >= 8)
            snprintf(s, sizeof s, "%u", 90 + c - 8);
        else
            snprintf(s, sizeof s, "%s%u", bright_in_force(fg_before) ? "22;" : "", 30 + c);
        break;
    default:
        snprintf(s, sizeof s, "%s;2;%u;%u;%u", front ? "38" : "48", c >> 16, (c >> 8) & 255, c & 255);
        break;
    }
    *out += s;
}

// The writing twin of sequence_bytes plus glyph_bytes: the same tests decide what is sent, and *in
// ends up the same, so the rewritten frame has the length the program computed.
void put_way(PictureMode mode, std::string *out, ColoursInForce *in, const Way &way, char text)
{
    bool send_fg = way.fg != ANY && way.fg != in->fg;
    bool send_bg = way.bg != ANY && way.bg != in->bg;
    if (send_fg || send_bg) {
        *out += "\x1b[";
        if (send_fg)
            put_code(mode, out, true, way.fg, in->fg);
        if (send_fg && send_bg)
            *out += ";";
        if (send_bg)
            put_code(mode, out, false, way.bg, in->fg);
        *out += "m";
    }
    if (send_fg)
        in->fg = way.fg;
    if (send_bg)
        in->bg = way.bg;
    if (way.glyph == TEXT)
        *out += text;
    else
        *out += GLYPH_BYTES[way.glyph];
}

// ---- reading a frame back ----

struct Reader {
    PictureMode mode;
    ColoursInForce in;
    int bold;  // 16 colours: the console's bright foreground
    TracedFrame *frame;
};

// Keeps the first error only. A non-empty error also ends trace_frame's loop, so the message names
// the place where reading stopped making sense.
void fail(Reader *r, const std::string &what)
{
    if (r->frame->error.empty())
        r->frame->error = what;
}

// The comparison has to come before the store, or every colour would look redundant.
void set_colour(Reader *r, uint32_t *slot, uint32_t c)
{
    r->frame->redundant += *slot == c;
    *slot = c;
}

// 1 when the parameters hold a reset.
int apply_sgr(Reader *r, const std::vector<long> &p)
{
    int reset = 0;
    for (size_t k = 0; k < p.size(); k++) {
        long n = p[k];
        bool colour = n == 38 || n == 48;
        uint32_t *slot = n == 38 ? &r->in.fg : &r->in.bg;
        if (n == 0) {
            // After a reset neither colour is known, so the next code for either one is not
            // counted as redundant.
            r->in.fg = r->in.bg = COLOUR_NOT_KNOWN;
            r->bold = 0;
            reset = 1;
        } else if (r->mode == PICTURE_24BIT && colour && k + 4 < p.size() && p[k + 1] == 2) {
            // 38;2;255;128;0 gives FF8000h. Skipping 4 here and 1 in the loop passes over all five
            // parameters, so the components are not read as codes of their own.
            set_colour(r, slot, static_cast<uint32_t>(p[k + 2] << 16 | p[k + 3] << 8 | p[k + 4]));
            k += 4;
        } else if (r->mode == PICTURE_256 && colour && k + 2 < p.size() && p[k + 1] == 5) {
            set_colour(r, slot, static_cast<uint32_t>(p[k + 2]));
            k += 2;
        } else if (r->mode == PICTURE_16 && n == 22) {
            r->bold = 0;
        } else if (r->mode == PICTURE_16 && n >= 30 && n <= 37) {
            // Bright stays on until 22 or a reset: after "91", "22;31" is accepted while "31"
            // alone is an error.
            if (r->bold)
                fail(r, "a normal foreground while a bright one is in force");
            set_colour(r, &r->in.fg, static_cast<uint32_t>(n - 30));
        } else if (r->mode == PICTURE_16 && n >= 90 && n <= 97) {
            r->bold = 1;
            // Codes 90 to 97 become colours 8 to 15, so 94 is stored as 12, the numbering put_code
            // turns back into 94.
            set_colour(r, &r->in.fg, static_cast<uint32_t>(n - 90 + 8));
        } else if (r->mode == PICTURE_16 && n >= 40 && n <= 47) {
            set_colour(r, &r->in.bg, static_cast<uint32_t>(n - 40));
        } else {
            fail(r, "colour parameter " + std::to_string(n));
            return reset;
        }
    }
    return reset;
}

// The glyph at bytes[i] and its length, or 0.
int read_glyph(const char *bytes, int i, int length, Glyph *g)
{
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == ' ') {
        *g = SPACE;
        return 1;
    }
    if (c > ' ' && c < 0x7F) {
        *g = TEXT;
        return 1;
    }
    // The length is checked before the comparison, so a glyph cut off at the end of the frame is
    // not read past it.
    for (int k = UPPER; k <= FULL; k++)
        if (i + 3 <= length && memcmp(bytes + i, GLYPH_BYTES[k], 3) == 0) {
            *g = static_cast<Glyph>(k);
            return 3;
        }
    return 0;
}

void add_cell(Reader *r, Glyph g, char c, int from, int to)
{
    TracedCell cell = {};
    uint32_t fg = r->in.fg, bg = r->in.bg;
    // A space shows the background in both halves, a full block the foreground in both. Text has
    // no halves, so top holds its foreground and bottom its background, as way_list expects.
    cell.top = g == SPACE || g == LOWER ? bg : fg;
    cell.bottom = g == SPACE || g == UPPER || g == TEXT ? bg : fg;
    cell.text = g == TEXT ? c : 0;
    cell.from = from;
    cell.to = to;
    Way ways[2];
    int n = way_list(r->mode, cell, ways);
    cell.way = 0;
    for (int k = 0; k < n; k++)
        if (ways[k].glyph == g)
            cell.way = static_cast<unsigned char>(k);
    if (ways[cell.way].glyph != g)
        fail(r, "a glyph in a colour it cannot have");
    r->frame->cells.push_back(cell);
    // The span from..to includes the colour sequences before the glyph, so the sum is comparable
    // with what cell_bytes computes.
    r->frame->cell_bytes += to - from;
}

}  // namespace

// colours comes in as the state the previous frame left and goes out as the state after this one,
// even when an error stops the reading, so frames must be traced in the order they were sent.
void trace_frame(PictureMode mode, const char *bytes, int length, ColoursInForce *colours,
                 TracedFrame *frame)
{
    *frame = TracedFrame{};
    // ColoursInForce does not record bold, so it is derived from the foreground left in force.
    Reader r = {mode, *colours, mode == PICTURE_16 && bright_in_force(colours->fg), frame};
    int pending = -1;  // where the colour sequences before the next glyph begin
    ColoursInForce before = r.in;
    int pending_reset = 0;
    for (int i = 0; i < length && frame->error.empty();) {
        if (bytes[i] == 0x1B && i + 1 < length && bytes[i + 1] == '[') {
            int j = i + 2;
            bool private_mode = j < length && bytes[j] == '?';
            j += private_mode;
            // Starting with a single 0 makes a sequence without parameters read as a reset. Each
            // semicolon opens another number: "38;5;9" becomes 38, 5, 9.
            std::vector<long> p(1, 0);
            for (; j < length && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';'); j++) {
                if (bytes[j] == ';')
                    p.push_back(0);
                else
                    p.back() = p.back() * 10 + (bytes[j] - '0');
            }
            if (j == length) {
                fail(&r, "a sequence cut off");
                break;
            }
            char final = bytes[j];
            if (final == 'm' && !private_mode) {
                // Several colour sequences in a row count as one group: the first sets where the
                // next cell's span begins and which colours held before it.
                if (pending < 0) {
                    pending = i;
                    before = r.in;
                    pending_reset = 0;
                }
                pending_reset |= apply_sgr(&r, p);
            } else {
                // Such a sequence would lie in no cell's span and its bytes would go uncounted.
                // Before the first cell it is allowed, as part of the frame's opening.
                if (pending >= 0 && !frame->cells.empty())
                    fail(&r, "a colour sequence between cells that no cell follows");
                pending = -1;
                // Besides colours, only cursor positioning, erasing, and switching private modes
                // on or off belong to the vocabulary.
                if (!(final == 'H' || final == 'J' || (private_mode && (final == 'h' || final == 'l'))))
                    fail(&r, std::string("a sequence ending in ") + final);
            }
            i = j + 1;
            continue;
        }
        Glyph g = SPACE;
        int n = read_glyph(bytes, i, length, &g);
        if (n == 0) {
            fail(&r, "byte " + std::to_string(static_cast<unsigned char>(bytes[i])));
            break;
        }
        // sequence_bytes has no notion of a reset, so a cell that carries one could not be costed
        // or rewritten faithfully.
        if (pending >= 0 && pending_reset)
            fail(&r, "a reset before a cell");
        // The first cell's own sequences are inside its span, so the start is the state before
        // them; otherwise their cost would be missed when the cells are counted again.
        if (frame->cells.empty())
            frame->start = pending >= 0 ? before : r.in;
        add_cell(&r, g, bytes[i], pending >= 0 ? pending : i, i + n);
        pending = -1;
        i += n;
    }
    if (pending >= 0 && !frame->cells.empty())
        fail(&r, "a colour sequence at the end");
    if (frame->cells.empty())
        frame->start = r.in;
    *colours = r.in;
}

int cell_ways(PictureMode mode, const TracedCell &cell)
{
    Way ways[2];
    return way_list(mode, cell, ways);
}

// ways needs one entry per cell, each a valid position in that cell's way_list. The colours run on
// from cell to cell, so a choice also changes what later cells cost.
long cell_bytes(PictureMode mode, const TracedFrame &frame, const std::vector<unsigned char> &ways)
{
    ColoursInForce in = frame.start;
    long total = 0;
    for (size_t i = 0; i < frame.cells.size(); i++) {
        Way w[2];
        way_list(mode, frame.cells[i], w);
        total += sequence_bytes(mode, &in, w[ways[i]]) + glyph_bytes(w[ways[i]].glyph);
    }
    return total;
}

// The program: after each cell, the colour pairs in force that some choice
// of ways reaches, each with its fewest bytes so far and the state and way
// it came from. A pair costing more than the cheapest by more than one
// full change of both colours can never catch up (from the cheapest, the
// same ways later cost at most that much more), so it is dropped.
namespace {

struct State {
    ColoursInForce in;
    long cost;
    int from;  // index into the states of the cell before
    unsigned char way;
};

long catch_up_bytes(PictureMode mode)
{
    // both colours' longest codes, "22;" included, each in a sequence of its own
    switch (mode) {
    // Two codes of up to 8 bytes, such as 38;5;255, and 3 bytes around each: 22.
    case PICTURE_256: return 8 + 8 + 6;
    case PICTURE_16: return 5 + 2 + 6;
    // The longest code, 38;2;255;255;255, is 16 bytes; two of them with 3 bytes around each make
    // 38.
    default: return 16 + 16 + 6;
    }
}

// A small hash of colour pairs to state indexes, emptied per cell by a stamp.
struct PairIndex {
    std::vector<int> slot, stamp;
    int now = 0;
    void reset(size_t states)
    {
        size_t want = 16;
        // The size stays a power of two for find's mask, with at least four slots per expected
        // state, so a probe reaches a free slot. For 10 states, 40 slots are wanted and 64 made.
        while (want < 4 * states)
            want *= 2;
        if (slot.size() < want) {
            slot.assign(want, 0);
            stamp.assign(want, 0);
        }
        // Stamps from earlier cells no longer equal now, which empties the table without clearing
        // it. now is at least 1 here, so fresh zero stamps count as free.
        now++;
    }
    // The state of the pair, or -1 with `*at` its free slot.
    int find(const ColoursInForce &in, const std::vector<State> &states, size_t *at) const
    {
        size_t mask = slot.size() - 1;
        size_t h = (in.fg * 0x9E3779B1u ^ in.bg * 0x85EBCA77u) & mask;
        for (;; h = (h + 1) & mask) {
            if (stamp[h] != now) {
                *at = h;
                return -1;
            }
            const State &s = states[static_cast<size_t>(slot[h])];
            if (s.in.fg == in.fg && s.in.bg == in.bg)
                return slot[h];
        }
    }
};

}  // namespace

long fewest_cell_bytes(PictureMode mode, const TracedFrame &frame, std::vector<unsigned char> *ways)
{
    size_t n = frame.cells.size();
    ways->assign(n, 0);
    if (n == 0)
        return 0;
    // kept from call to call, so that a frame after frame reuses their memory
    static std::vector<State> states;  // every cell's states, one after the other
    // The states before cell i start at first[i]; those after the last cell start at first[n].
    static std::vector<size_t> first;
    static PairIndex index;
    static std::vector<State> next;
    states.clear();
    first.assign(n + 1, 0);
    states.push_back(State{frame.start, 0, -1, 0});
    long limit = catch_up_bytes(mode);
    for (size_t i = 0; i < n; i++) {
        Way w[2];
        int count = way_list(mode, frame.cells[i], w);
        size_t begin = first[i];
        size_t end = states.size();
        next.clear();
        // Each state has at most two ways on, so twice the present number bounds the new states.
        index.reset(2 * (end - begin));
        long best = -1;
        for (size_t s = begin; s < end; s++)
            for (int k = 0; k < count; k++) {
                // A fresh copy for every way, since sequence_bytes changes the colours it is
                // given.
                State t = {states[s].in, states[s].cost, static_cast<int>(s - begin), static_cast<unsigned char>(k)};
                t.cost += sequence_bytes(mode, &t.in, w[k]) + glyph_bytes(w[k].glyph);
                size_t at = 0;
                int found = index.find(t.in, next, &at);
                if (found < 0) {
                    index.slot[at] = static_cast<int>(next.size());
                    index.stamp[at] = index.now;
                    next.push_back(t);
                } else if (t.cost < next[static_cast<size_t>(found)].cost) {
                    // Equal pairs cost the same from here on, so the cheaper one replaces the
                    // other in place and its slot stays valid. On a tie the first found stays.
                    next[static_cast<size_t>(found)] = t;
                }
                if (best < 0 || t.cost < best)
                    best = t.cost;
            }
        first[i + 1] = states.size();
        // Dropping waits until best is final for this cell. The indexes in from point into the
        // previous cell's states, already thinned, so they stay right.
        for (const State &t : next)
            if (t.cost <= best + limit)
                states.push_back(t);
    }
    // the cheapest at the end, then back along where each came from
    size_t at = first[n];
    for (size_t s = first[n]; s < states.size(); s++)
        if (states[s].cost < states[at].cost)
            at = s;
    long fewest = states[at].cost;
    for (size_t i = n; i-- > 0;) {
        (*ways)[i] = states[at].way;
        // from counts from the start of its own cell's states, so first[i] turns it into an index
        // into the whole vector.
        at = first[i] + static_cast<size_t>(states[at].from);
    }
    return fewest;
}

// Replaces each cell's span with its chosen way and copies the bytes between spans, such as cursor
// moves, unchanged.
std::string rewrite_frame(PictureMode mode, const char *bytes, int length, const TracedFrame &frame,
                          const std::vector<unsigned char> &ways)
{
    std::string out;
    ColoursInForce in = frame.start;
    int done = 0;
    for (size_t i = 0; i < frame.cells.size(); i++) {
        const TracedCell &cell = frame.cells[i];
        out.append(bytes + done, static_cast<size_t>(cell.from - done));
        Way w[2];
        way_list(mode, cell, w);
        put_way(mode, &out, &in, w[ways[i]], cell.text);
        done = cell.to;
    }
    // What follows the last cell; for a frame without cells, the whole frame.
    out.append(bytes + done, static_cast<size_t>(length - done));
    return out;
}
