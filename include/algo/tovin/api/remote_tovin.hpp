#ifndef ALGO_TOVIN_API___REMOTE_TOVIN__HPP
#define ALGO_TOVIN_API___REMOTE_TOVIN__HPP

/// @file remote_tovin.hpp
/// What saved strategies share with the remote search client: reading a
/// request from a stream, the program type of a remote program name, query
/// masks in their remote form and flattened subject sets.

#include <algo/tovin/core/tovin_def.hpp>
#include <corelib/vornobj.hpp>
#include <corelib/vornstre.hpp>
#include <objects/seq/seq_loc_info.hpp>
#include <objects/tovin/Tovin4_frame_type_.hpp>
#include <objects/tovin/Tovin4_mask.hpp>

#include <list>
#include <string>
#include <vector>

namespace vorn {
namespace objects {
class CBioseq;
class CBioseq_set;
class CTovin4_mask;
class CTovin4_request;
}
namespace tovin {

// Seam: the remote search client itself (submission, polling, results)
// comes with the network services; until then the class holds only the
// mask conversion that saved strategies need.
class CRemoteTovin : public CObject
{
public:
    typedef std::list<CRef<objects::CTovin4_mask>> TTovin4Masks;

    /// Query by query; a query without regions contributes nothing, and a
    /// translated query starts a new mask at each change of frame.
    static TTovin4Masks ConvertToRemoteMasks(const objects::TSeqLocInfoVector& masks,
                                             ETovinProgramType program,
                                             std::vector<std::string>* warnings = nullptr);
};

/// A request as a get-search-strategy reply or as a plain request, in XML,
/// ASN.1 text or ASN.1 binary.  Throws CSerialException for any other
/// input.
CRef<objects::CTovin4_request> ExtractTovin4Request(CVornIstream& in);

/// Every Bioseq of the set, depth first, in order.
void FlattenBioseqSet(const objects::CBioseq_set& bss,
                      std::list<CRef<objects::CBioseq>>& out);

ETovinProgramType NetworkProgram2TovinProgramType(const std::string& program,
                                                  const std::string& service);

objects::ETovin4_frame_type FrameNumber2NetworkFrame(int frame, ETovinProgramType program);
int NetworkFrame2FrameNumber(objects::ETovin4_frame_type frame, ETovinProgramType program);

} // namespace tovin
} // namespace vorn

#endif
