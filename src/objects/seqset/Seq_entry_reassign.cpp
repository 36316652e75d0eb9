// Unique ids for the bioseqs of one entry tree, and the annotations' ids
// pointed at the bioseq each most likely names.

#include <objects/seqset/Seq_entry.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <objects/seq/seq_id_handle.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <serial/iterator.hpp>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace objects {

namespace {

// With a null bioseq the key stands for the id as a whole; otherwise it stands for that id on that
// bioseq.
typedef std::pair<CSeq_id_Handle, CConstRef<CBioseq>> TIdKey;

// (h, none) sorts before every (h, B)
struct SIdKeyLess
{
    // The order among bioseqs of one id follows their addresses and may differ between runs, so
    // Choose breaks its ties by tree order instead.
    bool operator()(const TIdKey& a, const TIdKey& b) const
    {
        if (a.first != b.first) {
            return a.first < b.first;
        }
        return reinterpret_cast<uintptr_t>(a.second.GetPointerOrNull()) <
               reinterpret_cast<uintptr_t>(b.second.GetPointerOrNull());
    }
};

// The value under (h, none) is empty until h turns up a second time, and from then on a gi handle
// holding the next number to try. Under (h, B) a gi mark means B keeps h, empty means B is due a
// new id, and another handle is the id B was given. Gi handles can serve as marks because
// s_IsEligible rejects gi ids, so they cannot be mistaken for real ids here.
typedef std::map<TIdKey, CSeq_id_Handle, SIdKeyLess> TIdMap;

bool s_IsEligible(const CSeq_id& id)
{
    switch (id.Which()) {
    case CSeq_id::e_Local:
    case CSeq_id::e_Velbrin:
    case CSeq_id::e_Embl:
    case CSeq_id::e_Other:
    case CSeq_id::e_General:
    case CSeq_id::e_Ddbj:
        return true;
    default:
        return false;
    }
}

// the number a counter or keep mark carries; 0 for any other handle
int s_Number(const CSeq_id_Handle& h)
{
    if (!h || h.Which() != CSeq_id::e_Gi) {
        return 0;
    }
    return int(h.GetSeqId()->GetGi());
}

CSeq_id_Handle s_Mark(int number)
{
    return CSeq_id_Handle::GetHandle(TGi(number));
}

// Depth first, in member order. The first bioseq in this order that carries an id is the one that
// keeps it.
void s_CollectBioseqs(CSeq_entry& entry, std::vector<CBioseq*>& seqs)
{
    if (entry.IsSeq()) {
        seqs.push_back(&entry.SetSeq());
    } else if (entry.IsSet()) {
        for (const CRef<CSeq_entry>& member : entry.SetSet().SetSeq_set()) {
            s_CollectBioseqs(*member, seqs);
        }
    }
}

void s_CollectEntries(CSeq_entry& entry, std::vector<CSeq_entry*>& entries)
{
    entries.push_back(&entry);
    if (entry.IsSet()) {
        for (const CRef<CSeq_entry>& member : entry.SetSet().SetSeq_set()) {
            s_CollectEntries(*member, entries);
        }
    }
}

// Counts the entry itself, so a top entry has depth 1. The parent links must be current.
int s_Depth(const CSeq_entry* entry)
{
    int depth = 0;
    for (; entry; entry = entry->GetParentEntry()) {
        ++depth;
    }
    return depth;
}

// The remapping of one annotated entry: the nearest bioseq carrying h.
class CIdChooser
{
public:
    CIdChooser(const TIdMap& ids, const std::map<const CBioseq*, size_t>& order)
        : m_Ids(ids), m_Order(order) {}

    // Ranks the bioseqs carrying h: inside e before outside, then fewer steps, then for outside
    // ones the smaller depth, then tree order. Returns the winner's map value, which is a gi mark
    // if that bioseq kept h.
    CSeq_id_Handle Choose(const CSeq_id_Handle& h, const CSeq_entry& e) const
    {
        // steps from E up to each of its ancestors
        std::map<const CSeq_entry*, int> above;
        int step = 0;
        for (const CSeq_entry* a = &e; a; a = a->GetParentEntry()) {
            above[a] = step++;
        }
        TIdMap::const_iterator best = m_Ids.end();
        bool inside = false;
        int best_a = 0, best_b = 0;
        size_t best_order = 0;
        // h must be in the map: its (h, none) entry is the starting point, and the entries right
        // after it with the same h are its bioseqs.
        TIdMap::const_iterator it = m_Ids.find(TIdKey(h, CConstRef<CBioseq>()));
        for (++it; it != m_Ids.end() && it->first.first == h; ++it) {
            const CBioseq* b = it->first.second.GetPointer();
            const CSeq_entry* be = b->GetParentEntry();
            // pass 1: the fewest steps below E
            int below = 0;
            const CSeq_entry* up = be;
            while (up && up != &e) {
                up = up->GetParentEntry();
                ++below;
            }
            bool in = up == &e;
            // pass 2: the nearest common ancestor, then the shallowest
            int to_common = 0;
            for (up = be; up; up = up->GetParentEntry()) {
                std::map<const CSeq_entry*, int>::const_iterator f = above.find(up);
                if (f != above.end()) {
                    to_common = f->second;
                    break;
                }
            }
            // Example: seen from a set beside a nuc-prot set under one top, the outside candidates
            // all meet it at the top, 1 step up. A bioseq directly under the top has depth 2 and
            // beats one in the nuc-prot set at depth 3.
            int a = in ? below : to_common;
            int bkey = in ? 0 : s_Depth(be);
            size_t order = m_Order.at(b);
            bool better;
            if (best == m_Ids.end()) {
                better = true;
            } else if (in != inside) {
                better = in;
            } else if (a != best_a) {
                better = a < best_a;
            } else if (bkey != best_b) {
                better = bkey < best_b;
            } else {
                better = order < best_order;
            }
            if (better) {
                best = it;
                inside = in;
                best_a = a;
                best_b = bkey;
                best_order = order;
            }
        }
        return best == m_Ids.end() ? CSeq_id_Handle() : best->second;
    }

private:
    const TIdMap& m_Ids;
    const std::map<const CBioseq*, size_t>& m_Order;
};

} // namespace

// Makes an id from the old one's text, an underscore and a number, and records it in ids as taken.
// The map already holds the eligible ids of the whole tree, so the result clashes with none of
// them.
static CSeq_id_Handle sx_MakeUniqueId(const CSeq_id_Handle& id, TIdMap& ids)
{
    CRef<CSeq_id> copy(new CSeq_id);
    copy->Assign(*id.GetSeqId());
    CObject_id* number = 0;
    switch (copy->Which()) {
    case CSeq_id::e_Velbrin:
    case CSeq_id::e_Embl:
    case CSeq_id::e_Other:
    case CSeq_id::e_Ddbj: {
        // The text is read before SetLocal switches the choice. For example, emb|AB000001.1|
        // becomes the local text emb_AB000001.1_, and the finished id ends in __1.
        std::string text = copy->AsFastaString();
        for (char& c : text) {
            if (c == '|') {
                c = '_';
            }
        }
        copy->SetLocal().SetStr(text);
        number = &copy->SetLocal();
        break;
    }
    case CSeq_id::e_General:
        number = &copy->SetGeneral().SetTag();
        break;
    case CSeq_id::e_Local:
        number = &copy->SetLocal();
        break;
    default:
        VORN_THROW(CException, eUnknown,
                   "CSeq_entry::ReassignConflictingIds: bad type of conflicting id: " +
                       copy->AsFastaString());
    }
    std::string base = (number->IsStr() ? number->GetStr() : std::to_string(number->GetId())) + "_";
    CSeq_id_Handle& counter = ids[TIdKey(id, CConstRef<CBioseq>())];
    int n = s_Number(counter);
    CSeq_id_Handle made;
    // The insertion is both the test and the reservation. With abc_2 already in the tree, the
    // second abc gets abc_1 and leaves the counter at 2; the third finds abc_2 taken, gets abc_3
    // and leaves 4.
    for (;; ++n) {
        number->SetStr(base + std::to_string(n));
        made = CSeq_id_Handle::GetHandle(*copy);
        if (ids.insert(TIdMap::value_type(TIdKey(made, CConstRef<CBioseq>()),
                                          CSeq_id_Handle())).second) {
            break;
        }
    }
    // the insertions above leave the counter's node where it was
    counter = s_Mark(n + 1);
    return made;
}

void CSeq_entry::ReassignConflictingIds(void)
{
    TIdMap ids;
    std::vector<CBioseq*> seqs;
    s_CollectBioseqs(*this, seqs);
    bool conflict = false;
    // The whole tree is indexed before a new id is made, so that the numbers also avoid ids that
    // appear only in later bioseqs.
    for (CBioseq* seq : seqs) {
        CConstRef<CBioseq> key(seq);
        for (const CRef<CSeq_id>& id : seq->SetId()) {
            if (!s_IsEligible(*id)) {
                continue;
            }
            CSeq_id_Handle h = CSeq_id_Handle::GetHandle(*id);
            std::pair<TIdMap::iterator, bool> none =
                ids.insert(TIdMap::value_type(TIdKey(h, CConstRef<CBioseq>()), CSeq_id_Handle()));
            if (none.second) {
                ids[TIdKey(h, key)] = s_Mark(1);   // the keeper
            } else {
                if (!none.first->second) {
                    none.first->second = s_Mark(1);   // the counter starts
                }
                // An insert leaves an existing value alone, so a keeper that lists the same id
                // twice does not lose its mark.
                ids.insert(TIdMap::value_type(TIdKey(h, key), CSeq_id_Handle()));
                conflict = true;
            }
        }
    }
    if (!conflict) {
        return;
    }
    // Choose and s_Depth walk the parent links, so these are refreshed first. A tree without a
    // repeated id has returned above with its links untouched.
    Parentize();

    std::map<const CBioseq*, size_t> order;
    for (CBioseq* seq : seqs) {
        order.insert(std::make_pair(seq, order.size()));
        CConstRef<CBioseq> key(seq);
        for (CRef<CSeq_id>& id : seq->SetId()) {
            if (!s_IsEligible(*id)) {
                continue;
            }
            CSeq_id_Handle h = CSeq_id_Handle::GetHandle(*id);
            TIdMap::iterator own = ids.find(TIdKey(h, key));
            if (own != ids.end() && !own->second) {
                CSeq_id_Handle made = sx_MakeUniqueId(h, ids);
                own->second = made;
                // The list gets a new object instead of an edit to the old one, so another holder
                // of the old id object is unaffected.
                CRef<CSeq_id> fresh(new CSeq_id);
                fresh->Assign(*made.GetSeqId());
                id = fresh;
            }
        }
    }

    CIdChooser chooser(ids, order);
    std::vector<CSeq_entry*> entries;
    s_CollectEntries(*this, entries);
    for (CSeq_entry* entry : entries) {
        if (!entry->IsSetAnnot()) {
            continue;
        }
        // Kept per entry, because the nearest bioseq for the same id depends on where the
        // annotation sits.
        std::map<CSeq_id_Handle, CSeq_id_Handle> cache;
        for (const CRef<CSeq_annot>& annot : entry->SetAnnot()) {
            for (CTypeIterator<CSeq_id> it{CBeginInfo(*annot)}; it; ++it) {
                CSeq_id& id = *it;
                if (!s_IsEligible(id)) {
                    continue;
                }
                CSeq_id_Handle h = CSeq_id_Handle::GetHandle(id);
                TIdMap::const_iterator none = ids.find(TIdKey(h, CConstRef<CBioseq>()));
                // An empty value means the id turned up only once or was made above, so it is left
                // as it is.
                if (none == ids.end() || !none->second) {
                    continue;
                }
                std::map<CSeq_id_Handle, CSeq_id_Handle>::iterator c = cache.find(h);
                if (c == cache.end()) {
                    c = cache.insert(std::make_pair(h, chooser.Choose(h, *entry))).first;
                }
                const CSeq_id_Handle& replacement = c->second;
                // A gi handle is the keep mark: the annotation already names the chosen bioseq.
                if (replacement && replacement.Which() != CSeq_id::e_Gi) {
                    // in place, so that every holder of this object sees the new id
                    id.Assign(*replacement.GetSeqId());
                }
            }
        }
    }
}

}  // namespace objects
}  // namespace vorn
