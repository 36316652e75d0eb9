/*
 * Rejects a descriptor list with no entries after reading and before writing, unless a parameter
 * permits it. InstallReadHooks attaches both checks to the type information, and both end in the
 * same test.
 */
#include <objects/seq/Seq_descr.hpp>
#include <objects/seq/Seqdesc.hpp>
#include <serial/exception.hpp>
#include <serial/serialimpl.hpp>
#include <serial/impl/classinfo.hpp>

namespace vorn {
namespace objects {

VORN_PARAM_DEF_EX(bool, OBJECTS, SEQ_DESCR_ALLOW_EMPTY, false, fParam_NoThread,
                  OBJECTS_SEQ_DESCR_ALLOW_EMPTY);

namespace {

void s_CheckNotEmpty(const CSeq_descr& descr)
{
    static CParam<SVornParamDesc_OBJECTS_SEQ_DESCR_ALLOW_EMPTY> s_AllowEmpty(eParamCache_Lazy);
    // Emptiness is tested first, so the parameter is consulted only for empty lists.
    if (descr.Get().empty()  &&  !s_AllowEmpty.Get()) {
        VORN_THROW(CSerialException, eInvalidData, "empty Seq-descr is not allowed");
    }
}

} // namespace

void CSeq_descr::PostRead(void) const
{
    s_CheckNotEmpty(*this);
}

void CSeq_descr::PreWrite(void) const
{
    s_CheckNotEmpty(*this);
}

void CSeq_descr::InstallReadHooks(TTypeInfo type)
{
    // The casts are unchecked, so type must be the class information of CSeq_descr; the hooks also
    // cast their untyped object pointer to that class.
    CClassTypeInfo* info = const_cast<CClassTypeInfo*>(static_cast<const CClassTypeInfo*>(type));
    SetPostRead(info, [](TTypeInfo, TObjectPtr object) {
        static_cast<const CSeq_descr*>(object)->PostRead();
    });
    SetPreWrite(info, [](TTypeInfo, TConstObjectPtr object) {
        static_cast<const CSeq_descr*>(object)->PreWrite();
    });
}

} // namespace objects
} // namespace vorn
