// Coding types and the exception texts.

#include <util/sequtil/sequtil.hpp>
#include <util/sequtil/sequtil_expt.hpp>

#include <typeinfo>

namespace vorn {

CSeqUtil::ECodingType CSeqUtil::GetCodingType(TCoding coding)
{
    // Both tests are range checks, so each family of codings must stay contiguous in the enum,
    // with these names at its ends.
    if (coding >= e_Iupacna && coding <= e_Vorn8na) {
        return eCodingType_Nucleotide;
    }
    if (coding >= e_Iupacaa && coding <= e_Vornstdaa) {
        return eCodingType_Protein;
    }
    VORN_THROW(CSeqUtilException, eBadParameter, "");
}

const char* CSeqUtilException::GetErrCodeString(void) const
{
    static const char* const kTexts[] = {
        "Operation not supported",
        "Invalid coding",
        "Attempt to perform illegal conversion",
        "One or more parameters passed are invalid",
    };
    int code = int(x_GetErrCode());
    // A derived class may give the same numbers other meanings, so only the exact type uses
    // kTexts. The code is the index, so the texts must keep the order of the codes.
    if (typeid(*this) != typeid(CSeqUtilException) || code < 0 || code > 3) {
        return CException::GetErrCodeString();
    }
    return kTexts[code];
}

} // namespace vorn
