// Interval tree of HSPs.  Nodes live in one array addressed by number, so
// growing it keeps every link valid; all code below holds node numbers,
// never node pointers, across an allocation.
#include <algo/tovin/core/tovin_itree.hpp>
#include <algo/tovin/core/tovin_hits.hpp>
#include <algo/tovin/core/tovin_message.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace vorn {

// Keeps scored HSPs in a binary tree over query coordinates and tells whether a new one
// duplicates, lies inside or is masked by stored ones. An HSP descends by comparing its range with
// node midpoints until it touches one or finds a free slot; where it touches, it joins a list or,
// in a subject-indexed tree, a nested tree split by subject position. Queries repeat that descent,
// so they look at few nodes. Set the ranges up first, then add HSPs one at a time. Leaves borrow
// their HSPs, which must outlive the leaves.
enum { kTreeInitialNodes = 100 };

// A split gives the halves begin to mid and mid + 1 to end. For 0 to 100 the midpoint is 50 and
// the halves are 0 to 50 and 51 to 100.
static int32_t s_Midpoint(const IntervalNode& node)
{
    return (node.range_begin + node.range_end) / 2;
}

// Reduces a frame to its strand: 3 gives 1, -2 gives -1, and 0 stays 0.
static int s_Sign(int32_t v) { return (v > 0) - (v < 0); }

// First context of the run of same-signed frames the context belongs to.
static int32_t s_StrandOffset(const TovinQueryInfo* info, int32_t context)
{
    const TovinContextInfo* ctx = info->context_array;
    const int sign = s_Sign(ctx[context].reading_frame);
    // Without this exit the walk below would take neighbouring contexts of frame 0 for one run and
    // give them a shared offset.
    if (sign == 0)
        return ctx[context].query_offset;
    int32_t c = context;
    // With frames 1, 2, 3, -1, -2, -3 in contexts 0 to 5, context 4 walks back to context 3. The
    // frames of one strand thus share an origin, and their leaves compare as equal in strand.
    while (c > 0 && s_Sign(ctx[c - 1].reading_frame) == sign)
        --c;
    return ctx[c].query_offset;
}

namespace {

/// An HSP's query range in tree coordinates and the strand offset its leaf
/// keeps.
struct SQueryPlace {
    // The strand offset is already worked in, so these compare with node ranges, not with
    // hsp->query.
    int32_t begin;
    int32_t end;
    int32_t strand;
};

}  // namespace

// Insertion and lookup must agree on strand_blind where frame -1 occurs, because the strand
// returned here is what a leaf is later matched on.
static SQueryPlace s_Place(const TovinHSP* hsp, const TovinQueryInfo* info, bool strand_blind)
{
    const int32_t strand = s_StrandOffset(info, hsp->context);
    const TovinContextInfo& ctx = info->context_array[hsp->context];
    // Mirrors a minus range to the plus side. With a plus context at 0 of length 100 and its minus
    // context at 101, the range 10 to 30 becomes 71 to 91, and the strand becomes 101 - 100 - 1 =
    // 0, the value plus-strand leaves carry.
    if (strand_blind && ctx.reading_frame == -1)
        return {strand - hsp->query.end, strand - hsp->query.offset,
                strand - ctx.context_length - 1};
    return {strand + hsp->query.offset, strand + hsp->query.end, strand};
}

// Node 0 is the root from the start and new nodes count from 1, so a link of 0 can mean "no node".
// The subject range is kept aside for the roots of subject subtrees. Returns null if either
// allocation fails.
TovinIntervalTree* Tovin_IntervalTreeInit(int32_t q_start, int32_t q_end, int32_t s_start,
                                          int32_t s_end)
{
    TovinIntervalTree* tree =
        static_cast<TovinIntervalTree*>(calloc(1, sizeof(TovinIntervalTree)));
    if (!tree)
        return nullptr;
    tree->nodes = static_cast<IntervalNode*>(calloc(kTreeInitialNodes, sizeof(IntervalNode)));
    if (!tree->nodes) {
        free(tree);
        return nullptr;
    }
    tree->node_capacity = kTreeInitialNodes;
    tree->node_count = 1;
    tree->nodes[0].range_begin = q_start;
    tree->nodes[0].range_end = q_end;
    tree->s_min = s_start;
    tree->s_max = s_end;
    return tree;
}

// Empties the tree by cutting the root's links and rewinding the count. The array and both ranges
// stay, so it can be refilled at once; old nodes keep stale data until s_NewNode zeroes them.
void Tovin_IntervalTreeReset(TovinIntervalTree* tree)
{
    if (!tree)
        return;
    IntervalNode& root = tree->nodes[0];
    root.left = root.right = root.mid = 0;
    root.hsp = nullptr;
    tree->node_count = 1;
}

// Unlike a reset this also replaces both ranges, and a null tree gets a fresh one, so a caller
// needs no first-time case. That fresh tree may be null for lack of memory.
TovinIntervalTree* Tovin_IntervalTreeRestart(TovinIntervalTree* tree, int32_t q_start,
                                             int32_t q_end, int32_t s_start, int32_t s_end)
{
    if (!tree)
        return Tovin_IntervalTreeInit(q_start, q_end, s_start, s_end);
    // Nodes past the root are zeroed as they are taken.
    memset(&tree->nodes[0], 0, sizeof(IntervalNode));
    tree->nodes[0].range_begin = q_start;
    tree->nodes[0].range_end = q_end;
    tree->node_count = 1;
    tree->s_min = s_start;
    tree->s_max = s_end;
    return tree;
}

// Releases the node array but not the HSPs its leaves point to. The null result lets the caller
// clear its pointer in the same statement.
TovinIntervalTree* Tovin_IntervalTreeFree(TovinIntervalTree* tree)
{
    if (tree) {
        free(tree->nodes);
        free(tree);
    }
    return nullptr;
}

// A zeroed node; -1 when the array cannot grow.
static int32_t s_NewNode(TovinIntervalTree* tree)
{
    // The array doubles when full, from 100 nodes to 200 and then 400. Growing may move it, so a
    // reference into nodes taken before this call must not be used after it.
    if (tree->node_count == tree->node_capacity) {
        // Keeps the doubled count within int32_t, the type of node numbers.
        if (tree->node_capacity > INT32_MAX / 2)
            return -1;
        int32_t capacity = 2 * tree->node_capacity;
        IntervalNode* grown = static_cast<IntervalNode*>(
            realloc(tree->nodes, capacity * sizeof(IntervalNode)));
        if (!grown)
            return -1;
        // Stored after the check, so a failed realloc leaves the old array in place.
        tree->nodes = grown;
        tree->node_capacity = capacity;
    }
    int32_t n = tree->node_count++;
    // The slot may hold data from before a reset. Zero links mean no children, and the null hsp
    // makes it an internal node until a caller sets one.
    memset(&tree->nodes[n], 0, sizeof(IntervalNode));
    return n;
}

static int32_t s_NewInternal(TovinIntervalTree* tree, int32_t begin, int32_t end)
{
    int32_t n = s_NewNode(tree);
    if (n >= 0) {
        tree->nodes[n].range_begin = begin;
        tree->nodes[n].range_end = end;
    }
    return n;
}

// The answer decides how a node's fields are read. In an internal node left and right are children
// and mid heads a list or a subject subtree; in a leaf left is the strand offset and mid the next
// leaf of its list.
static bool s_IsLeaf(const TovinIntervalTree* tree, int32_t n)
{
    return tree->nodes[n].hsp != nullptr;
}

// ---- insertion -------------------------------------------------------

static bool s_SameSubjectStrand(const TovinHSP* a, const TovinHSP* b)
{
    return s_Sign(a->subject.frame) == s_Sign(b->subject.frame);
}

// Whether `a` beats `b` at a shared end point: higher score, then shorter on
// the query, then shorter on the subject; on a tie `b` stays.
static bool s_Beats(const TovinHSP* a, const TovinHSP* b)
{
    // With equal scores, query lengths of 40 and 45 let the 40 win.
    if (a->score != b->score)
        return a->score > b->score;
    int32_t qa = a->query.end - a->query.offset, qb = b->query.end - b->query.offset;
    if (qa != qb)
        return qa < qb;
    int32_t sa = a->subject.end - a->subject.offset, sb = b->subject.end - b->subject.offset;
    return sa < sb;
}

namespace {

/// State of the search for a tree HSP sharing an end point with a new one.
struct SEndPointSearch {
    TovinIntervalTree* tree;
    const TovinHSP*    hsp;
    int32_t            strand;
    bool               at_end;   // the end pair, else the start pair
    // Set when a stored HSP that is at least as good shares the point; the caller must then not
    // insert the new one.
    bool               redundant = false;

    // Positions are compared within their contexts, so the strand offsets must agree first. Both
    // the query and the subject coordinate of the pair have to match.
    bool Shares(int32_t leaf) const
    {
        const IntervalNode& node = tree->nodes[leaf];
        const TovinHSP* t = node.hsp;
        if (node.left != strand || !s_SameSubjectStrand(hsp, t))
            return false;
        return at_end ? t->query.end == hsp->query.end && t->subject.end == hsp->subject.end
                      : t->query.offset == hsp->query.offset
                            && t->subject.offset == hsp->subject.offset;
    }

    // Checks a leaf hanging at *link; unlinks it when the new HSP is better.
    // Returns false once the new HSP is found redundant.
    bool Visit(int32_t* link)
    {
        const int32_t leaf = *link;
        if (!Shares(leaf))
            return true;
        // A tie goes against the new HSP, so offering the same HSP twice leaves a single leaf.
        if (!s_Beats(hsp, tree->nodes[leaf].hsp)) {
            redundant = true;
            return false;
        }
        *link = tree->nodes[leaf].mid;
        // The link already names the successor. The slot is not reused until the tree is reset or
        // restarted.
        tree->nodes[leaf].mid = 0;
        return true;
    }

    // Walks by the address of the link, so removal works the same at the head and further down.
    // The addresses hold because the search allocates no nodes.
    bool VisitList(int32_t node)
    {
        int32_t* link = &tree->nodes[node].mid;
        while (*link) {
            const int32_t before = *link;
            if (!Visit(link))
                return false;
            // After a removal the link already names the next leaf, and stepping on would skip it.
            if (*link == before)
                link = &tree->nodes[before].mid;
        }
        return true;
    }

    // Follows the point down from `node`; lists are checked when `lists`,
    // subject subtrees are walked along `s_point` otherwise.
    bool Walk(int32_t node, int32_t point, bool lists, int32_t s_point)
    {
        // One path is enough: an HSP that starts or ends at the point either touches a midpoint on
        // the way down or hangs where the path ends.
        for (;;) {
            if (lists) {
                if (!VisitList(node))
                    return false;
            } else if (tree->nodes[node].mid && !s_IsLeaf(tree, tree->nodes[node].mid)
                       && !Walk(tree->nodes[node].mid, s_point, true, 0)) {
                return false;
            }
            const int32_t c = s_Midpoint(tree->nodes[node]);
            // An HSP with an end on the midpoint touches it, so it was kept at this node and
            // cannot be further down.
            if (point == c)
                return true;
            int32_t* link = point < c ? &tree->nodes[node].left : &tree->nodes[node].right;
            if (*link == 0)
                return true;
            if (s_IsLeaf(tree, *link))
                return Visit(link);
            node = *link;
        }
    }
};

}  // namespace

// Returns 0 both for an inserted HSP and for one dropped as redundant. Use the same index_method
// and query_info throughout a tree, since a split works out the place of an old leaf again with
// the current ones.
int32_t TovinIntervalTreeAddHSP(const TovinHSP* hsp, TovinIntervalTree* tree,
                                const TovinQueryInfo* query_info, ETreeIndexMode index_method)
{
    const bool blind = index_method == eTreeQueryStrandBlind;
    const bool by_subject = index_method == eTreeQueryAndSubject;
    const SQueryPlace place = s_Place(hsp, query_info, blind);

    if (by_subject) {
        // Start points go first, then end points. Along the way, leaves that the new HSP beats are
        // unlinked.
        for (bool at_end : {false, true}) {
            SEndPointSearch search{tree, hsp, place.strand, at_end};
            const int32_t q_point =
                place.strand + (at_end ? hsp->query.end : hsp->query.offset);
            search.Walk(0, q_point, false, at_end ? hsp->subject.end : hsp->subject.offset);
            if (search.redundant)
                return 0;
        }
    }

    const int32_t leaf = s_NewNode(tree);
    if (leaf < 0)
        return kTovinStatusOutOfMemory;
    tree->nodes[leaf].hsp = hsp;
    tree->nodes[leaf].left = place.strand;

    bool subject_level = false;
    int32_t b = place.begin, e = place.end;
    int32_t idx = 0;
    for (;;) {
        const int32_t c = s_Midpoint(tree->nodes[idx]);
        const bool single = tree->nodes[idx].range_begin >= tree->nodes[idx].range_end;
        // A range that cannot be split any further keeps whatever reaches it,
        // also HSPs lying outside the tree's range.
        if ((b <= c && e >= c) || single) {
            if (!by_subject || subject_level) {
                tree->nodes[leaf].mid = tree->nodes[idx].mid;
                tree->nodes[idx].mid = leaf;
                return 0;
            }
            // At the query level of a subject-indexed tree mid is the root of a subtree over s_min
            // to s_max, made when the first HSP straddles here.
            if (tree->nodes[idx].mid == 0) {
                const int32_t root = s_NewInternal(tree, tree->s_min, tree->s_max);
                if (root < 0)
                    return kTovinStatusOutOfMemory;
                tree->nodes[idx].mid = root;
            }
            // The same loop now splits by subject: b and e change axis and the midpoint tests
            // apply unchanged.
            idx = tree->nodes[idx].mid;
            subject_level = true;
            b = hsp->subject.offset;
            e = hsp->subject.end;
            continue;
        }
        const bool go_left = e < c;
        const int32_t child = go_left ? tree->nodes[idx].left : tree->nodes[idx].right;
        if (child == 0) {
            (go_left ? tree->nodes[idx].left : tree->nodes[idx].right) = leaf;
            return 0;
        }
        if (!s_IsLeaf(tree, child)) {
            idx = child;
            continue;
        }
        // Split the half holding the old leaf and hang the leaf below.
        const int32_t half_begin = go_left ? tree->nodes[idx].range_begin : c + 1;
        const int32_t half_end = go_left ? c : tree->nodes[idx].range_end;
        // In a 0 to 100 tree with 10 to 20 hanging on the left, adding 30 to 40 makes a node for 0
        // to 50. Its midpoint is 25, so the old leaf goes left and the new one right.
        const int32_t split = s_NewInternal(tree, half_begin, half_end);
        if (split < 0)
            return kTovinStatusOutOfMemory;
        (go_left ? tree->nodes[idx].left : tree->nodes[idx].right) = split;
        const TovinHSP* old = tree->nodes[child].hsp;
        int32_t ob, oe;
        // The old leaf must be placed on the axis this level is split by. Its query range is
        // derived again because the leaf keeps just the strand offset.
        if (subject_level) {
            ob = old->subject.offset;
            oe = old->subject.end;
        } else {
            const SQueryPlace op = s_Place(old, query_info, blind);
            ob = op.begin;
            oe = op.end;
        }
        int32_t parent = split;
        // Runs at most twice: on the split node and, if the old leaf straddles it at the query
        // level, on the new subject root, where depth 1 sends a further straddle into the list.
        for (int depth = 0;; ++depth) {
            const int32_t sc = s_Midpoint(tree->nodes[parent]);
            const bool one_point =
                tree->nodes[parent].range_begin >= tree->nodes[parent].range_end;
            if (oe < sc && !one_point) {
                tree->nodes[parent].left = child;
            } else if (ob > sc && !one_point) {
                tree->nodes[parent].right = child;
            } else if (!by_subject || subject_level || depth > 0) {
                tree->nodes[child].mid = tree->nodes[parent].mid;
                tree->nodes[parent].mid = child;
            } else {
                // Straddling at the query level of a subject-indexed tree: the
                // old leaf moves into a new subject subtree of the split node.
                const int32_t root = s_NewInternal(tree, tree->s_min, tree->s_max);
                if (root < 0)
                    return kTovinStatusOutOfMemory;
                tree->nodes[parent].mid = root;
                parent = root;
                ob = old->subject.offset;
                oe = old->subject.end;
                continue;
            }
            break;
        }
        // The new leaf is still unplaced. Both leaves may fall into the same half again, which
        // leads to another split.
        idx = split;
    }
}

// ---- queries -----------------------------------------------------------

// The child a range [b, e] descends into: 0 when missing, -1 when the range
// straddles the node's midpoint.
static int32_t s_Descend(const IntervalNode& node, int32_t b, int32_t e)
{
    // Touching the midpoint counts as straddling, as it does on insertion; otherwise a query would
    // walk past the node that keeps such an HSP.
    const int32_t c = s_Midpoint(node);
    if (e < c)
        return node.left;
    if (b > c)
        return node.right;
    return -1;
}

// Borders may coincide and scores may be equal. The query strand is not looked at here, so callers
// compare it first.
static bool s_Contains(const TovinHSP* t, const TovinHSP* p, int32_t min_diag_separation)
{
    if (t->score < p->score || !s_SameSubjectStrand(t, p))
        return false;
    if (p->query.offset < t->query.offset || p->query.offset > t->query.end
        || p->query.end < t->query.offset || p->query.end > t->query.end)
        return false;
    if (p->subject.offset < t->subject.offset || p->subject.offset > t->subject.end
        || p->subject.end < t->subject.offset || p->subject.end > t->subject.end)
        return false;
    // Zero turns the diagonal test off. Otherwise one near end is enough: with a separation of 6,
    // starts 10 apart and ends 3 apart still count as contained, while 10 and 8 do not.
    if (min_diag_separation != 0) {
        const int32_t start_p = p->subject.offset - p->query.offset;
        const int32_t start_t = t->subject.offset - t->query.offset;
        const int32_t end_p = p->subject.end - p->query.end;
        const int32_t end_t = t->subject.end - t->query.end;
        if (std::abs(start_p - start_t) >= min_diag_separation
            && std::abs(end_p - end_t) >= min_diag_separation)
            return false;
    }
    return true;
}

static bool s_LeafContains(const TovinIntervalTree* tree, int32_t leaf, const TovinHSP* p,
                           int32_t strand, int32_t separation)
{
    const IntervalNode& node = tree->nodes[leaf];
    return node.left == strand && s_Contains(node.hsp, p, separation);
}

// Whether a leaf of the list hanging at `node` contains the probe.
static bool s_ListContains(const TovinIntervalTree* tree, int32_t node, const TovinHSP* p,
                           int32_t strand, int32_t separation)
{
    for (int32_t l = tree->nodes[node].mid; l; l = tree->nodes[l].mid)
        if (s_LeafContains(tree, l, p, strand, separation))
            return true;
    return false;
}

// Follows just the probe's own path. A container covers the probe, so it takes the same turns or
// stays behind at a midpoint it straddles, and where the probe straddles, the container does too.
Boolean TovinIntervalTreeContainsHSP(const TovinIntervalTree* tree, const TovinHSP* hsp,
                                     const TovinQueryInfo* query_info,
                                     int32_t min_diag_separation)
{
    const SQueryPlace place = s_Place(hsp, query_info, false);
    int32_t idx = 0;
    for (;;) {
        const IntervalNode& node = tree->nodes[idx];
        // An internal node here is a subject subtree, which is searched along the probe's subject
        // range by the same rule. A leaf or 0 means a plain list.
        if (node.mid && !s_IsLeaf(tree, node.mid)) {
            int32_t sub = node.mid;
            for (;;) {
                if (s_ListContains(tree, sub, hsp, place.strand, min_diag_separation))
                    return true;
                const int32_t sc = s_Midpoint(tree->nodes[sub]);
                int32_t next;
                if (hsp->subject.end < sc)
                    next = tree->nodes[sub].left;
                else if (hsp->subject.offset > sc)
                    next = tree->nodes[sub].right;
                else
                    break;
                if (next == 0)
                    break;
                if (s_IsLeaf(tree, next)) {
                    if (s_LeafContains(tree, next, hsp, place.strand, min_diag_separation))
                        return true;
                    break;
                }
                sub = next;
            }
        } else if (s_ListContains(tree, idx, hsp, place.strand, min_diag_separation)) {
            return true;
        }
        const int32_t next = s_Descend(node, place.begin, place.end);
        if (next <= 0)
            return false;
        if (s_IsLeaf(tree, next))
            return s_LeafContains(tree, next, hsp, place.strand, min_diag_separation);
        idx = next;
    }
}

namespace {

struct SMaskTest {
    const TovinIntervalTree* tree;
    const TovinQueryInfo*    info;
    const TovinHSP*          hsp;
    SQueryPlace              place;
    // Percentage of the probe's query range that a single stored HSP has to cover.
    int32_t                  masklevel;

    bool Masks(int32_t leaf) const
    {
        const IntervalNode& node = tree->nodes[leaf];
        if (node.left != place.strand || node.hsp->score < hsp->score)
            return false;
        const SQueryPlace t = s_Place(node.hsp, info, true);
        const int64_t covered =
            int64_t(std::min(place.end, t.end)) - std::max(place.begin, t.begin);
        const int64_t length = int64_t(place.end) - place.begin;
        // An empty probe range is covered wholly or not at all.
        if (length <= 0)
            return covered >= 0 && 100 >= masklevel;
        // The division rounds down: 799 of 1000 positions give 79 and fail a level of 80. The
        // 64-bit product cannot overflow for int32_t ranges.
        return covered * 100 / length >= masklevel;
    }

    // Partial overlap can come from both sides, so a probe touching the midpoint has both children
    // searched. Subject subtrees are passed over.
    bool From(int32_t idx) const
    {
        const IntervalNode& node = tree->nodes[idx];
        if (node.hsp)
            return Masks(idx);
        if (!node.mid || s_IsLeaf(tree, node.mid))
            for (int32_t l = node.mid; l; l = tree->nodes[l].mid)
                if (Masks(l))
                    return true;
        const int32_t c = s_Midpoint(node);
        if (place.end < c)
            return node.left && From(node.left);
        if (place.begin > c)
            return node.right && From(node.right);
        return (node.left && From(node.left)) || (node.right && From(node.right));
    }
};

}  // namespace

// The search starts at node_index, 0 for the whole tree. The probe is placed strand-blind, so HSPs
// of frame -1 are found if they were added with eTreeQueryStrandBlind.
Boolean TovinIntervalTreeMasksHSP(const TovinIntervalTree* tree, const TovinHSP* hsp,
                                  const TovinQueryInfo* query_info, int32_t node_index,
                                  int32_t masklevel)
{
    SMaskTest test{tree, query_info, hsp, s_Place(hsp, query_info, true), masklevel};
    return test.From(node_index);
}

// Counts stored HSPs that enclose the probe on the query, whatever their subject position. One
// path is enough, for the same reason as in the containment query; subject subtrees are not
// counted.
int32_t TovinIntervalTreeNumRedundant(const TovinIntervalTree* tree, const TovinHSP* hsp,
                                      const TovinQueryInfo* query_info)
{
    const SQueryPlace place = s_Place(hsp, query_info, false);
    auto redundant_to = [&](int32_t leaf) {
        const IntervalNode& node = tree->nodes[leaf];
        const TovinHSP* t = node.hsp;
        // The score must be strictly higher, unlike in s_Contains, so HSPs with equal score and
        // range do not count against each other.
        return node.left == place.strand && t->score > hsp->score
               && t->query.offset <= hsp->query.offset && t->query.end >= hsp->query.end;
    };
    int32_t count = 0;
    int32_t idx = 0;
    for (;;) {
        const IntervalNode& node = tree->nodes[idx];
        if (!node.mid || s_IsLeaf(tree, node.mid))
            for (int32_t l = node.mid; l; l = tree->nodes[l].mid)
                count += redundant_to(l);
        const int32_t next = s_Descend(node, place.begin, place.end);
        if (next <= 0)
            return count;
        if (s_IsLeaf(tree, next))
            return count + redundant_to(next);
        idx = next;
    }
}

}  // namespace vorn
