// The filtered views of the client's tree and the level and ancestor
// traversals.  The visible tree is worked out on the fly from the raw
// links; every query puts the cursor back where it stood.

#include "taxon1_tree.hpp"

namespace vorn {
namespace objects {

// Works on a copy of the raw cursor, so testing other nodes does not move the view itself.
CTreeConstIterator CTaxTreeConstIterator::x_Probe(const CTreeContNodeBase* node) const
{
    CTreeConstIterator p(*m_It);
    p.GoNode(node);
    return p;
}

// Finds the first visible node in preorder from the cursor on, the current node included, without
// leaving the subtree of bound. The cursor must stand below bound. On failure it is left at bound
// or the root, so the caller has to put it back.
bool CTaxTreeConstIterator::x_NextVisible(const CTreeContNodeBase* bound) const
{
    for (;;) {
        if (IsVisible(m_It->GetNode()))
            return true;
        if (m_It->GoChild())
            continue;
        while (!m_It->GoSibling()) {
            if (!m_It->GoParent() || m_It->GetNode() == bound)
                return false;
        }
    }
}

bool CTaxTreeConstIterator::GoChild(void)
{
    const CTreeContNodeBase* start = m_It->GetNode();
    if (!start || !m_It->GoChild())
        return false;
    if (x_NextVisible(start))
        return true;
    m_It->GoNode(start);
    return false;
}

bool CTaxTreeConstIterator::GoParent(void)
{
    const CTreeContNodeBase* start = m_It->GetNode();
    while (m_It->GoParent()) {
        if (IsVisible(m_It->GetNode()))
            return true;
    }
    m_It->GoNode(start);
    return false;
}

// Visible siblings share the nearest visible parent but may stand at different raw depths. Take 1
// over 2 and 8, and a chain 2 - 3 - 4 with 2 and 3 hidden: going on from 4 climbs through 3 and 2
// and takes 8.
bool CTaxTreeConstIterator::GoSibling(void)
{
    const CTreeContNodeBase* start = m_It->GetNode();
    if (!GoParent())
        return false;
    const CTreeContNodeBase* parent = m_It->GetNode();
    m_It->GoNode(start);
    for (;;) {
        if (m_It->GoSibling()) {
            if (x_NextVisible(parent))
                return true;
            // x_NextVisible has already searched everything left under parent, so another round
            // could find nothing.
            break;
        }
        if (!m_It->GoParent() || m_It->GetNode() == parent)
            break;
    }
    m_It->GoNode(start);
    return false;
}

bool CTaxTreeConstIterator::IsTerminal(void) const
{
    const CTreeContNodeBase* start = m_It->GetNode();
    if (!start || m_It->IsTerminal())
        return true;
    // GoChild is not const, but the move is undone on the next line, so the caller sees no change.
    bool found = const_cast<CTaxTreeConstIterator*>(this)->GoChild();
    m_It->GoNode(start);
    return !found;
}

bool CTaxTreeConstIterator::IsLastChild(void) const
{
    const CTreeContNodeBase* start = m_It->GetNode();
    auto self = const_cast<CTaxTreeConstIterator*>(this);
    // Having no parent also means having no sibling, so the root counts as last.
    bool last = !self->GoSibling();
    m_It->GoNode(start);
    return last;
}

bool CTaxTreeConstIterator::IsFirstChild(void) const
{
    const CTreeContNodeBase* start = m_It->GetNode();
    if (!const_cast<CTaxTreeConstIterator*>(this)->GoParent())
        return false;
    const CTreeContNodeBase* parent = m_It->GetNode();
    m_It->GoChild();
    // The raw first child may be hidden, so start is compared with the first visible node under
    // its visible parent.
    bool first = x_NextVisible(parent) && m_It->GetNode() == start;
    m_It->GoNode(start);
    return first;
}

bool CTaxTreeConstIterator::GoNode(const ITaxon1Node* node)
{
    const CTreeContNodeBase* b = x_Base(node);
    return IsVisible(b) && m_It->GoNode(b);
}

bool CTaxTreeConstIterator::BelongSubtree(const ITaxon1Node* subtree_root) const
{
    const CTreeContNodeBase* b = x_Base(subtree_root);
    // Hiding nodes does not change who is above whom, so the raw links answer for two visible
    // nodes.
    return IsVisible(b) && m_It->BelongSubtree(b);
}

bool CTaxTreeConstIterator::AboveNode(const ITaxon1Node* node) const
{
    const CTreeContNodeBase* b = x_Base(node);
    return IsVisible(b) && m_It->AboveNode(b);
}

bool CTaxTreeConstIterator::GoAncestor(const ITaxon1Node* node)
{
    const CTreeContNodeBase* b = x_Base(node);
    if (!IsVisible(b))
        return false;
    const CTreeContNodeBase* start = m_It->GetNode();
    m_It->GoNode(b);
    // A visible node above start (or start itself) is one of its list.
    do {
        // Asks whether start lies in the subtree of the candidate. Climbing from node, the first
        // hit is the lowest visible common ancestor.
        if (x_Probe(start).BelongSubtree(m_It->GetNode()))
            return true;
    } while (GoParent());
    m_It->GoNode(start);
    return false;
}

bool CTreeLeavesBranchesIterator::IsVisible(const CTreeContNodeBase* node) const
{
    if (!node)
        return false;
    CTreeConstIterator p = x_Probe(node);
    if (p.IsTerminal() || !p.GoParent())
        return true;
    p.GoNode(node);
    p.GoChild();
    // The probe stands on the first child; if that is not the last one, there are at least two and
    // the node is a branch.
    return !p.IsLastChild();
}

bool CTreeBestIterator::IsVisible(const CTreeContNodeBase* node) const
{
    if (!node)
        return false;
    CTreeConstIterator p = x_Probe(node);
    if (!p.GoParent())
        return true;
    p.GoNode(node);
    // Only the middle of a chain is hidden: an only child that has exactly one child. An only
    // child that is a leaf or has two children stays.
    if (!(p.IsFirstChild() && p.IsLastChild()) || p.IsTerminal())
        return true;
    p.GoChild();
    return !p.IsLastChild();
}

bool CTreeTovinIterator::IsVisible(const CTreeContNodeBase* node) const
{
    if (!node)
        return false;
    if (!x_Probe(node).GoParent())
        return true;
    return !static_cast<const CTaxon1Node*>(node)->GetTovinName().empty();
}

// Reports the start itself, since the recursive part reports only children; levels of 0 and 1
// therefore both give just the start. A skip here ends the walk and is returned, while a skip
// further down only prunes that subtree.
ITreeIterator::EAction ITreeIterator::TraverseLevelByLevel(I4Each& cb, unsigned levels)
{
    switch (cb.Execute(GetNode())) {
    case eAction_Stop:
        return eAction_Stop;
    case eAction_Skip:
        return eAction_Skip;
    default:
        break;
    }
    if (IsTerminal())
        return eAction_Continue;
    std::vector<const ITaxon1Node*> skipped;
    return TraverseLevelByLevelInternal(cb, levels, skipped);
}

// Two passes over the children: the first reports them all, the second descends into those not
// skipped. skipped is one stack for the whole recursion; entries from n on belong to this call,
// which cuts them off again when it continues normally.
ITreeIterator::EAction
ITreeIterator::TraverseLevelByLevelInternal(I4Each& cb, unsigned levels,
                                            std::vector<const ITaxon1Node*>& skipped)
{
    if (levels <= 1)
        return eAction_Continue;
    const size_t n = skipped.size();
    if (!IsTerminal()) {
        EAction begin = cb.LevelBegin(GetNode());
        if (begin == eAction_Stop)
            return eAction_Stop;
        if (begin != eAction_Skip) {
            if (GoChild()) {
                do {
                    EAction a = cb.Execute(GetNode());
                    if (a == eAction_Stop)
                        return eAction_Stop;
                    if (a == eAction_Skip)
                        skipped.push_back(GetNode());
                } while (GoSibling());
                GoParent();
                GoChild();
                size_t next = n;
                do {
                    // Skips were stored in sibling order, so one index is enough. With children 2
                    // and 8 and 2 skipped, next goes from 0 to 1 at 2, and continue moves on
                    // through GoSibling to 8.
                    if (next < skipped.size() && skipped[next] == GetNode()) {
                        ++next;
                        continue;
                    }
                    if (TraverseLevelByLevelInternal(cb, levels - 1, skipped) == eAction_Stop)
                        return eAction_Stop;
                } while (GoSibling());
                GoParent();
            }
            if (cb.LevelEnd(GetNode()) == eAction_Stop)
                return eAction_Stop;
        }
    }
    skipped.resize(n);
    return eAction_Continue;
}

ITreeIterator::EAction ITreeIterator::TraverseAncestors(I4Each& cb)
{
    const ITaxon1Node* start = GetNode();
    while (GoParent()) {
        EAction a = cb.Execute(GetNode());
        if (a == eAction_Stop)
            return eAction_Stop;
        if (a == eAction_Skip) {
            GoNode(start);
            return eAction_Skip;
        }
    }
    GoNode(start);
    return eAction_Continue;
}

}  // namespace objects
}  // namespace vorn
