/*
 * Owns the index trees that intern Seq-ids and passes work to them: x_GetTree picks a tree by
 * variant or by handle, and the tree finds, creates or matches records. Records hold a counted
 * reference to their mapper, so a handle in use keeps the mapper and its trees alive.
 */
#ifndef OBJECTS_SEQ___SEQ_ID_MAPPER__HPP
#define OBJECTS_SEQ___SEQ_ID_MAPPER__HPP

/// @file seq_id_mapper.hpp
/// The process-wide interning table of Seq-ids.

#include <objects/seq/seq_id_handle.hpp>
#include <corelib/vornexpt.hpp>

#include <ostream>
#include <vector>

namespace vorn {
namespace objects {

class CSeq_id_MapperException : public CException
{
public:
    enum EErrCode : int {
        eTypeError   = 0,
        eSymbolError = 1,
        eEmptyError  = 2,
        eOtherError  = 3
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CSeq_id_MapperException, CException);
};

class CSeq_id_Mapper : public CObject
{
public:
    /// 0 only computes, 1 adds the total, 2 the per-tree lines, 3 every id.
    typedef int EDumpDetails;

    static CRef<CSeq_id_Mapper> GetInstance(void);

    // Public, so mappers other than the shared instance can exist. Their records differ, so
    // handles of one id taken from two mappers compare unequal.
    CSeq_id_Mapper(void);
    virtual ~CSeq_id_Mapper(void);

    CSeq_id_Handle GetGiHandle(TGi gi);
    // With do_not_create the result may be an empty handle, so test it before calling Which().
    CSeq_id_Handle GetHandle(const CSeq_id& id, bool do_not_create = false);

    bool HaveMatchingHandles(const CSeq_id_Handle& h);
    void GetMatchingHandles(const CSeq_id_Handle& h, TSeq_id_HandleSet& matches);
    bool HaveReverseMatch(const CSeq_id_Handle& h);
    void GetReverseMatchingHandles(const CSeq_id_Handle& h, TSeq_id_HandleSet& matches);
    bool HaveMatchingHandles(const CSeq_id_Handle& h, CSeq_id_Handle::EAllowWeakMatch weak);
    void GetMatchingHandles(const CSeq_id_Handle& h, TSeq_id_HandleSet& matches,
                            CSeq_id_Handle::EAllowWeakMatch weak);
    bool HaveReverseMatch(const CSeq_id_Handle& h, CSeq_id_Handle::EAllowWeakMatch weak);
    void GetReverseMatchingHandles(const CSeq_id_Handle& h, TSeq_id_HandleSet& matches,
                                   CSeq_id_Handle::EAllowWeakMatch weak);
    /// Every handle, in every tree, of a bare text; no '|' allowed.
    void GetMatchingHandlesStr(std::string sid, TSeq_id_HandleSet& matches);

    bool x_Match(const CSeq_id_Handle& h1, const CSeq_id_Handle& h2);
    bool x_IsBetter(const CSeq_id_Handle& h1, const CSeq_id_Handle& h2);

    size_t Dump(std::ostream& out, EDumpDetails details = 0) const;

    CSeq_id_Which_Tree& x_GetTree(CSeq_id::E_Choice type) const;
    CSeq_id_Which_Tree& x_GetTree(const CSeq_id_Handle& h) const;

private:
    // Not copyable, because trees and records point back to the mapper they were made for.
    CSeq_id_Mapper(const CSeq_id_Mapper&) = delete;
    CSeq_id_Mapper& operator=(const CSeq_id_Mapper&) = delete;

    // Counted references let several variants share one tree, as Velbrin, Embl and Ddbj do in
    // CSeq_id_VB_Tree.
    std::vector<CRef<CSeq_id_Which_Tree>> m_Trees;
};

} // namespace objects
} // namespace vorn

#endif
