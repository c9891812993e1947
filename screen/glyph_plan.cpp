// The glyph of each half-block cell, chosen with the cells after it.
//
// A cell can be written in one or two ways: one colour as a space in the
// background or a full block in the foreground, two colours as an upper or
// a lower half block, a character as it is. What a way costs depends on
// the colours in force, and it leaves colours in force for the cells after
// it: black cells cost a byte each as spaces once black is behind, three as
// full blocks in front, and which colour of a two-colour cell goes in front
// decides what the next cells find. So the ways are chosen together: a
// dynamic program over the cells in order, from the colours in force,
// keeping after each step the cheapest few colour pairs in force and how
// each was reached. A run of cells that look the same is one step, written
// one way throughout, or for one colour as a full block and then spaces
// (no other mix is cheaper). A step is written as the cheapest plan has it
// once DECIDED_AHEAD steps after it are planned; from then on only the
// plans that agree with what was written go on.
#include "glyph_plan.h"

namespace {

enum {
    LOOK_AHEAD = 128,    // steps planned and not yet written, at most
    DECIDED_AHEAD = 32,  // steps planned after a step before it is written, at least
    PLAN_PAIRS = 8,      // colour pairs kept per step
};

const uint32_t EITHER = COLOUR_UNKNOWN;  // a colour a way does not show

// A way to write a cell: the colours it needs in force, its glyph, and its
// bytes: the glyph's, each colour's code, and the 3 of the intensity reset
// a normal foreground needs after a bright one (16 colours).
struct Way {
    uint32_t fg, bg;
    unsigned char glyph;
    unsigned char glyph_bytes, fg_bytes, bg_bytes, after_bright;
};

PictureMode mode;
int catch_up;  // see catch_up_bytes

bool can_be_background(uint32_t code)
{
    return mode != PICTURE_16 || code < 8;
}

int digits(uint32_t n)
{
    return n >= 100 ? 3 : n >= 10 ? 2 : 1;
}

// One colour's code within a colour sequence: "38;2;R;G;B", "38;5;N", "3N".
unsigned char code_bytes(uint32_t code)
{
    switch (mode) {
    case PICTURE_256: return static_cast<unsigned char>(5 + digits(code));
    case PICTURE_16: return 2;
    default:
        return static_cast<unsigned char>(5 + digits(code >> 16) + 1 + digits((code >> 8) & 255) + 1 +
                                          digits(code & 255));
    }
}

Way make_way(uint32_t front, uint32_t back, CellGlyph glyph)
{
    Way w = {front, back, glyph, 1, 0, 0, 0};
    if (glyph == CELL_UPPER || glyph == CELL_LOWER || glyph == CELL_FULL)
        w.glyph_bytes = 3;
    if (front != EITHER)
        w.fg_bytes = code_bytes(front);
    if (back != EITHER)
        w.bg_bytes = code_bytes(back);
    if (mode == PICTURE_16 && front < 8)
        w.after_bright = 3;
    return w;
}

// A space before a full block, an upper half block before a lower one.
int ways_of(const CellLook &look, Way ways[2])
{
    if (look.glyph != 0) {
        ways[0] = make_way(look.top, look.bottom, CELL_TEXT);
        return 1;
    }
    int n = 0;
    if (look.top == look.bottom) {
        if (can_be_background(look.top))
            ways[n++] = make_way(EITHER, look.top, CELL_SPACE);
        ways[n++] = make_way(look.top, EITHER, CELL_FULL);
        return n;
    }
    if (can_be_background(look.bottom))
        ways[n++] = make_way(look.top, look.bottom, CELL_UPPER);
    if (can_be_background(look.top) || n == 0)
        ways[n++] = make_way(look.bottom, look.top, CELL_LOWER);
    return n;
}

// The bytes of a way after the colours *fg, *bg, which it sets as it would.
int way_bytes(const Way &way, uint32_t *fg, uint32_t *bg)
{
    bool send_fg = way.fg != EITHER && way.fg != *fg;
    bool send_bg = way.bg != EITHER && way.bg != *bg;
    if (!send_fg && !send_bg)
        return way.glyph_bytes;
    int n = way.glyph_bytes + 3;  // "ESC[" and "m"
    if (send_fg) {
        n += way.fg_bytes + (*fg != COLOUR_UNKNOWN && *fg >= 8 ? way.after_bright : 0);
        *fg = way.fg;
    }
    if (send_bg) {
        n += way.bg_bytes + send_fg;  // and the ';' between the two
        *bg = way.bg;
    }
    return n;
}

uint64_t pair_key(uint32_t fg, uint32_t bg)
{
    return static_cast<uint64_t>(fg) << 32 | bg;
}

// A step: a run of cells that look the same, and the colour pairs the plans
// reach after it, each with its fewest bytes so far, the pair before it and
// how the run is written (the way of its first cell, and of the others
// times 2).
struct Step {
    int first, count;
    uint64_t key[PLAN_PAIRS];
    int cost[PLAN_PAIRS];
    unsigned char from[PLAN_PAIRS], pattern[PLAN_PAIRS];
    int size;
    int cheapest, dearest;  // the lowest cost among them; no less than the highest
};

Step steps[LOOK_AHEAD + 1];  // steps[0]: the pair in force before the planned ones
int planned;                 // steps planned and not yet written
int next_cell;               // the first cell not yet planned
const CellLook *looks;
int look_count;
unsigned char *glyphs_out;

// How much more than the cheapest pair another may cost and still come out
// cheaper in the end: from the cheapest, the ways of any later plan cost at
// most a change of both colours more (the longest codes, each in a
// sequence of its own).
int catch_up_bytes()
{
    switch (mode) {
    case PICTURE_256: return 8 + 8 + 6;
    case PICTURE_16: return 5 + 2 + 6;
    default: return 16 + 16 + 6;
    }
}

// Keeps a pair among the step's: the cheaper of two with the same colours,
// and no more than PLAN_PAIRS, the dearest giving way.
void keep_pair(Step *c, uint64_t key, int cost, int from, int pattern)
{
    if (c->size > 0 && cost > c->cheapest + catch_up)
        return;
    if (c->size == PLAN_PAIRS && cost >= c->dearest)
        return;  // not cheaper than the pair it would replace, nor than one of its colours
    int at = -1;
    for (int k = 0; k < c->size; k++)
        if (c->key[k] == key)
            at = k;
    if (at >= 0 && cost >= c->cost[at])
        return;
    bool replace_dearest = at < 0 && c->size == PLAN_PAIRS;
    if (replace_dearest) {
        at = 0;
        for (int k = 1; k < c->size; k++)
            if (c->cost[k] > c->cost[at])
                at = k;
    } else if (at < 0) {
        at = c->size++;
    }
    c->key[at] = key;
    c->cost[at] = cost;
    c->from[at] = static_cast<unsigned char>(from);
    c->pattern[at] = static_cast<unsigned char>(pattern);
    if (c->size == 1 || cost < c->cheapest)
        c->cheapest = cost;
    if (c->size == 1 || cost > c->dearest)
        c->dearest = cost;
    if (replace_dearest) {
        c->dearest = c->cost[0];
        for (int k = 1; k < c->size; k++)
            if (c->cost[k] > c->dearest)
                c->dearest = c->cost[k];
    }
}

// Plans the next run of cells that look the same.
void plan_step()
{
    const Step &from = steps[planned];
    Step *to = &steps[planned + 1];
    to->first = next_cell;
    to->count = 1;
    while (to->first + to->count < look_count && looks[to->first + to->count] == looks[to->first])
        to->count++;
    next_cell += to->count;
    to->size = 0;
    Way w[2];
    int n = ways_of(looks[to->first], w);
    // each way throughout; for one colour also a full block, then spaces
    int patterns[3], count = 0;
    for (int k = 0; k < n; k++)
        patterns[count++] = k | k << 1;
    if (n == 2 && w[0].glyph == CELL_SPACE && to->count > 1)
        patterns[count++] = 1;
    for (int p = 0; p < count; p++) {
        const Way &head = w[patterns[p] & 1], &rest = w[patterns[p] >> 1];
        // where the run sets both colours every pair ends in the same one:
        // only the cheapest way there counts
        bool sets_fg = head.fg != EITHER || (to->count > 1 && rest.fg != EITHER);
        bool sets_bg = head.bg != EITHER || (to->count > 1 && rest.bg != EITHER);
        int cheapest = -1, cheapest_from = 0;
        uint64_t cheapest_key = 0;
        for (int s = 0; s < from.size; s++) {
            uint32_t fg = static_cast<uint32_t>(from.key[s] >> 32), bg = static_cast<uint32_t>(from.key[s]);
            int cost = from.cost[s] + way_bytes(head, &fg, &bg);
            if (to->count > 1)
                cost += way_bytes(rest, &fg, &bg) + (to->count - 2) * rest.glyph_bytes;
            if (!(sets_fg && sets_bg)) {
                keep_pair(to, pair_key(fg, bg), cost, s, patterns[p]);
            } else if (cheapest < 0 || cost < cheapest) {
                cheapest = cost;
                cheapest_from = s;
                cheapest_key = pair_key(fg, bg);
            }
        }
        if (sets_fg && sets_bg)
            keep_pair(to, cheapest_key, cheapest, cheapest_from, patterns[p]);
    }
    planned++;
}

// Writes down the glyphs of the first `count` planned steps as the cheapest
// plan has them, and keeps of the plans after them only those that agree.
void decide(int count)
{
    unsigned char path[LOOK_AHEAD + 1];  // the cheapest plan's pair after each step
    const Step &end = steps[planned];
    path[planned] = 0;
    for (int s = 1; s < end.size; s++)
        if (end.cost[s] < end.cost[path[planned]])
            path[planned] = static_cast<unsigned char>(s);
    for (int j = planned; j > 0; j--)
        path[j - 1] = steps[j].from[path[j]];
    for (int j = 1; j <= count; j++) {
        const Step &st = steps[j];
        Way w[2];
        ways_of(looks[st.first], w);
        int pattern = st.pattern[path[j]];
        glyphs_out[st.first] = w[pattern & 1].glyph;
        for (int i = 1; i < st.count; i++)
            glyphs_out[st.first + i] = w[pattern >> 1].glyph;
    }
    Step *last = &steps[planned];
    int kept = 0;
    for (int s = 0; s < last->size; s++) {
        int at = s;
        for (int j = planned; j > count; j--)
            at = steps[j].from[at];
        if (at != path[count])
            continue;
        last->key[kept] = last->key[s];
        last->cost[kept] = last->cost[s];
        last->from[kept] = last->from[s];
        last->pattern[kept] = last->pattern[s];
        if (kept == 0 || last->cost[s] < last->cheapest)
            last->cheapest = last->cost[s];
        if (kept == 0 || last->cost[s] > last->dearest)
            last->dearest = last->cost[s];
        kept++;
    }
    last->size = kept;
    // the pair the written steps leave is where the rest begin
    uint64_t key = steps[count].key[path[count]];
    int cost = steps[count].cost[path[count]];
    planned -= count;
    for (int j = 1; j <= planned; j++)
        steps[j] = steps[j + count];
    steps[0].key[0] = key;
    steps[0].cost[0] = cost;
    steps[0].size = 1;
    for (int s = 0; planned > 0 && s < steps[1].size; s++)
        steps[1].from[s] = 0;
}

}  // namespace

void plan_glyphs(PictureMode picture_mode, const CellLook *cell_looks, int count, uint32_t fg, uint32_t bg,
                 unsigned char *glyphs)
{
    mode = picture_mode;
    catch_up = catch_up_bytes();
    looks = cell_looks;
    look_count = count;
    glyphs_out = glyphs;
    steps[0].key[0] = pair_key(fg, bg);
    steps[0].cost[0] = 0;
    steps[0].size = 1;
    planned = 0;
    next_cell = 0;
    while (next_cell < look_count) {
        plan_step();
        if (planned == LOOK_AHEAD)
            decide(LOOK_AHEAD - DECIDED_AHEAD);
    }
    decide(planned);
}
