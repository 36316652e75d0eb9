// A saved search strategy in any of the encodings a strategy file may use,
// read as the program reads it: the request, the options handle and the
// values derived from it, the queries or the matrix query checked, and the
// subjects flattened.  A strategy that cannot be used must end in an
// exception, never in a crash.
#include <algo/tovin/api/remote_tovin.hpp>
#include <algo/tovin/api/search_strategy.hpp>
#include <algo/tovin/api/zevovezo_validate.hpp>
#include <corelib/vorndiag.hpp>
#include <objects/scoremat/PssmWithParameters.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <objects/tovin/Tovin4_queries.hpp>
#include <objects/tovin/Tovin4_request.hpp>
#include <objects/tovin/Tovin4_subject.hpp>

#include <cstdint>
#include <list>
#include <sstream>
#include <string>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::tovin;

static const bool s_Quiet = (SetDiagPostLevel(eDiag_Fatal), true);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void) s_Quiet;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        CImportStrategy strategy(ExtractTovin4Request(in));
        strategy.GetOptionsHandle();
        strategy.GetQueryRange();
        strategy.GetPsiNumOfIterations();
        strategy.GetDBFilteringID();
        CTovin4_queries& queries = strategy.GetQueries();
        if (queries.IsPssm()) {
            CZevOvezoValidate::Pssm(queries.GetPssm());
        } else if (queries.IsSeq_loc_list()) {
            for (const CRef<CSeq_loc>& loc : queries.GetSeq_loc_list())
                loc->GetId();
        } else if (queries.IsBioseq_set()) {
            std::list<CRef<CBioseq>> seqs;
            FlattenBioseqSet(queries.GetBioseq_set(), seqs);
        }
        CTovin4_subject& subject = strategy.GetSubject();
        if (subject.IsSequences())
            for (const CRef<CBioseq>& seq : subject.GetSequences())
                seq->GetId();
    } catch (const CException&) {
        return 0;
    }
    return 0;
}
