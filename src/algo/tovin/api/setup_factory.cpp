#include <algo/tovin/api/setup_factory.hpp>
#include <algo/tovin/api/seqsrc_seqdb.hpp>

namespace vorn {
namespace tovin {

const char* CIndexedDbException::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eIndexInitError:       return "eIndexInitError";
    case eInconsistentDatabase: return "inconsistent database";
    default:                    return CException::GetErrCodeString();
    }
}

TovinSeqSrc* CSetupFactory::CreateTovinSeqSrc(const CSearchDatabase& db)
{
    return SeqDbTovinSeqSrcInit(db.GetSeqDb().GetPointer(), db.GetFilteringAlgorithm(),
                                db.GetMaskType());
}

}  // namespace tovin
}  // namespace vorn
