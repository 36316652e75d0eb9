// The process-wide Seq-id mapper: one index tree per variant.

#include <objects/seq/seq_id_mapper.hpp>
#include <objects/seq/seq_id_tree.hpp>

namespace vorn {
namespace objects {

const char* CSeq_id_MapperException::GetErrCodeString(void) const
{
    // The code names hold for this exact class. A derived exception may give the same numbers
    // other meanings, so it goes to the base version.
    if (typeid(*this) == typeid(CSeq_id_MapperException)) {
        switch (GetErrCode()) {
        case eTypeError:   return "eTypeError";
        case eSymbolError: return "eSymbolError";
        case eEmptyError:  return "eEmptyError";
        case eOtherError:  return "eOtherError";
        default:           break;
        }
    }
    return CException::GetErrCodeString();
}

namespace {

DEFINE_STATIC_FAST_MUTEX(s_InstanceMutex);
// A plain pointer that holds no reference, so the mapper can die once its last user lets go. It is
// read and written under s_InstanceMutex.
CSeq_id_Mapper* s_Instance = nullptr;

} // namespace

// Returns the live mapper or builds a new one. Callers share it through the returned reference,
// which keeps it alive while they use it.
CRef<CSeq_id_Mapper> CSeq_id_Mapper::GetInstance(void)
{
    CFastMutexGuard guard(s_InstanceMutex);
    CRef<CSeq_id_Mapper> ref;
    if (s_Instance) {
        ref.Reset(s_Instance);
        // The single reference is the one added just above, so the count had already dropped to
        // zero. The object can still be touched, because its destructor needs this mutex before it
        // can finish.
        if (ref->ReferencedOnlyOnce()) {
            // being destroyed by another thread right now
            ref.Release();
        }
    }
    if (!ref) {
        ref.Reset(new CSeq_id_Mapper);
        // This overwrites the pointer to a dying mapper, whose destructor then sees a different
        // instance and leaves it alone.
        s_Instance = ref.GetPointer();
    }
    return ref;
}

CSeq_id_Mapper::CSeq_id_Mapper(void)
{
    CSeq_id_Which_Tree::Initialize(this, m_Trees);
}

CSeq_id_Mapper::~CSeq_id_Mapper(void)
{
    {
        // The inner block frees the mutex before the trees are torn down, so GetInstance does not
        // wait for that work.
        CFastMutexGuard guard(s_InstanceMutex);
        // While this destructor waited for the mutex, GetInstance may have registered a successor,
        // which must not be cleared.
        if (s_Instance == this) {
            s_Instance = nullptr;
        }
    }
    m_Trees.clear();
}

CSeq_id_Which_Tree& CSeq_id_Mapper::x_GetTree(CSeq_id::E_Choice type) const
{
    // A type beyond the table falls back to slot 0 instead of failing.
    size_t i = size_t(type);
    return *m_Trees.at(i < m_Trees.size() ? i : 0);
}

CSeq_id_Which_Tree& CSeq_id_Mapper::x_GetTree(const CSeq_id_Handle& h) const
{
    // The null test comes first because the last line goes through the handle's record.
    if (!h) {
        return *m_Trees[0];
    }
    if (h.IsGi()) {
        return *m_Trees[CSeq_id::e_Gi];
    }
    return h.x_GetInfo()->GetTree();
}

CSeq_id_Handle CSeq_id_Mapper::GetGiHandle(TGi gi)
{
    return m_Trees[CSeq_id::e_Gi]->GetGiHandle(gi);
}

// With do_not_create set, an id that is not indexed gives a null handle and the index stays as it
// was.
CSeq_id_Handle CSeq_id_Mapper::GetHandle(const CSeq_id& id, bool do_not_create)
{
    CSeq_id_Which_Tree& tree = x_GetTree(id.Which());
    return do_not_create ? tree.FindInfo(id) : tree.FindOrCreate(id);
}

bool CSeq_id_Mapper::HaveMatchingHandles(const CSeq_id_Handle& h)
{
    return x_GetTree(h).HaveMatch(h);
}

void CSeq_id_Mapper::GetMatchingHandles(const CSeq_id_Handle& h, TSeq_id_HandleSet& matches)
{
    x_GetTree(h).FindMatch(h, matches);
}

bool CSeq_id_Mapper::HaveReverseMatch(const CSeq_id_Handle& h)
{
    return x_GetTree(h).HaveReverseMatch(h);
}

void CSeq_id_Mapper::GetReverseMatchingHandles(const CSeq_id_Handle& h,
                                               TSeq_id_HandleSet& matches)
{
    x_GetTree(h).FindReverseMatch(h, matches);
}

namespace {

bool s_IsTextTree(const CSeq_id_Which_Tree* tree)
{
    return dynamic_cast<const CSeq_id_Textseq_Tree*>(tree) != nullptr;
}

} // namespace

// Asks the handle's own tree first. If weak matching is allowed and that tree holds text ids, the
// other text trees are asked too, so an accession can match under a different id type.
bool CSeq_id_Mapper::HaveMatchingHandles(const CSeq_id_Handle& h,
                                         CSeq_id_Handle::EAllowWeakMatch weak)
{
    if (HaveMatchingHandles(h)) {
        return true;
    }
    const CSeq_id_Which_Tree* own = &x_GetTree(h);
    if (weak == CSeq_id_Handle::eNoWeakMatch || !s_IsTextTree(own)) {
        return false;
    }
    for (const CRef<CSeq_id_Which_Tree>& tree : m_Trees) {
        // Comparing tree pointers, not types, skips each slot of a shared tree: Velbrin, Embl and
        // Ddbj have one tree between them.
        if (tree.GetPointer() != own && s_IsTextTree(tree.GetPointer()) && tree->HaveMatch(h)) {
            return true;
        }
    }
    return false;
}

bool CSeq_id_Mapper::HaveReverseMatch(const CSeq_id_Handle& h,
                                      CSeq_id_Handle::EAllowWeakMatch weak)
{
    if (HaveReverseMatch(h)) {
        return true;
    }
    const CSeq_id_Which_Tree* own = &x_GetTree(h);
    if (weak == CSeq_id_Handle::eNoWeakMatch || !s_IsTextTree(own)) {
        return false;
    }
    for (const CRef<CSeq_id_Which_Tree>& tree : m_Trees) {
        if (tree.GetPointer() != own && s_IsTextTree(tree.GetPointer()) &&
            tree->HaveReverseMatch(h)) {
            return true;
        }
    }
    return false;
}

void CSeq_id_Mapper::GetMatchingHandles(const CSeq_id_Handle& h, TSeq_id_HandleSet& matches,
                                        CSeq_id_Handle::EAllowWeakMatch weak)
{
    // Matches from the own tree are kept whether or not the weak search follows.
    GetMatchingHandles(h, matches);
    const CSeq_id_Which_Tree* own = &x_GetTree(h);
    if (weak == CSeq_id_Handle::eNoWeakMatch || !s_IsTextTree(own)) {
        return;
    }
    for (const CRef<CSeq_id_Which_Tree>& tree : m_Trees) {
        if (tree.GetPointer() != own && s_IsTextTree(tree.GetPointer())) {
            // The tree shared by three slots is searched three times when it is not the own tree;
            // the set absorbs the repeats.
            tree->FindMatch(h, matches);
        }
    }
}

void CSeq_id_Mapper::GetReverseMatchingHandles(const CSeq_id_Handle& h,
                                               TSeq_id_HandleSet& matches,
                                               CSeq_id_Handle::EAllowWeakMatch weak)
{
    GetReverseMatchingHandles(h, matches);
    const CSeq_id_Which_Tree* own = &x_GetTree(h);
    if (weak == CSeq_id_Handle::eNoWeakMatch || !s_IsTextTree(own)) {
        return;
    }
    for (const CRef<CSeq_id_Which_Tree>& tree : m_Trees) {
        if (tree.GetPointer() != own && s_IsTextTree(tree.GetPointer())) {
            tree->FindReverseMatch(h, matches);
        }
    }
}

void CSeq_id_Mapper::GetMatchingHandlesStr(std::string sid, TSeq_id_HandleSet& matches)
{
    // The text is matched without a type prefix: "5" is accepted, "gi|5" throws before anything is
    // added to the matches.
    if (sid.find('|') != std::string::npos) {
        throw CSeq_id_MapperException(DIAG_COMPILE_INFO, 0,
                                      CSeq_id_MapperException::eSymbolError,
                                      "Symbol '|' is not supported here");
    }
    for (const CRef<CSeq_id_Which_Tree>& tree : m_Trees) {
        // The type is unknown, so each tree reads the string in its own way. For example, "5" can
        // yield a gi and a local id together.
        tree->FindMatchStr(sid, matches);
    }
}

bool CSeq_id_Mapper::x_Match(const CSeq_id_Handle& h1, const CSeq_id_Handle& h2)
{
    CSeq_id_Which_Tree& tree = x_GetTree(h1);
    // Handles from different trees never match here. Embl and Ddbj handles can, because their
    // types share a tree.
    return &tree == &x_GetTree(h2) && tree.Match(h1, h2);
}

bool CSeq_id_Mapper::x_IsBetter(const CSeq_id_Handle& h1, const CSeq_id_Handle& h2)
{
    CSeq_id_Which_Tree& tree = x_GetTree(h1);
    return &tree == &x_GetTree(h2) && tree.IsBetterVersion(h1, h2);
}

size_t CSeq_id_Mapper::Dump(std::ostream& out, EDumpDetails details) const
{
    size_t total = 0;
    for (size_t i = 0; i < m_Trees.size(); ++i) {
        // The total is summed and returned at any detail level; the level controls what is
        // printed.
        total += m_Trees[i]->Dump(out, CSeq_id::E_Choice(i), details);
    }
    if (details > 0) {
        out << "Total CSeq_id_Mapper bytes: " << total << std::endl;
    }
    return total;
}

} // namespace objects
} // namespace vorn
