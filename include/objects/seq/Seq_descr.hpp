#ifndef OBJECTS_SEQ___SEQ_DESCR__HPP
#define OBJECTS_SEQ___SEQ_DESCR__HPP

/// @file Seq_descr.hpp
/// A list of descriptors of a Bioseq or a set.

#include <objects/seq/Seq_descr_.hpp>
#include <corelib/vorn_param.hpp>

namespace vorn {
namespace objects {

/// Whether an empty descriptor list may be read or written; default false.
VORN_PARAM_DECL(bool, OBJECTS, SEQ_DESCR_ALLOW_EMPTY);

class CSeq_descr : public CSeq_descr_Base
{
    typedef CSeq_descr_Base Tparent;
public:
    CSeq_descr(void) {}
    ~CSeq_descr(void) {}

    /// Raise when the list is empty and empty lists are not allowed.
    void PostRead(void) const;
    void PreWrite(void) const;

    /// Installs PostRead and PreWrite on the type description.
    static void InstallReadHooks(TTypeInfo type);

private:
    CSeq_descr(const CSeq_descr&) = delete;
    CSeq_descr& operator=(const CSeq_descr&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
