// A matrix object in ASN.1 text, as a saved strategy or a remote reply
// carries it, checked, unpacked and loaded into a score block, and its
// scores recomputed from its ratios.  Sizes that do not match the lists
// must end in an exception, never in a read outside them.
#include <algo/tovin/api/program_handles.hpp>
#include <algo/tovin/api/pssm_score_setup.hpp>
#include <algo/tovin/api/zevovezo_validate.hpp>
#include <corelib/vorndiag.hpp>
#include <objects/scoremat/Pssm.hpp>
#include <objects/scoremat/PssmWithParameters.hpp>
#include <serial/objistr.hpp>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::tovin;

static const bool s_Quiet = (SetDiagPostLevel(eDiag_Fatal), true);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void) s_Quiet;
    CRef<CPssmWithParameters> pssm(new CPssmWithParameters);
    try {
        std::unique_ptr<CObjectIStream> in(CObjectIStream::CreateFromBuffer(
            eSerial_AsnText, reinterpret_cast<const char*>(data), size));
        in->Read(pssm.GetPointer(), pssm->GetThisTypeInfo());
        CZevOvezoValidate::Pssm(*pssm);
    } catch (const CException&) {
        return 0;
    }
    // Keeps the engine's work small: the checks are what is under test.
    if (pssm->GetPssm().GetNumColumns() > 64)
        return 0;

    try {
        std::unique_ptr<CVornMatrix<int>> freqs(
            CScorematPssmConverter::GetResidueFrequencies(*pssm));
        std::unique_ptr<CVornMatrix<double>> weighted(
            CScorematPssmConverter::GetWeightedResidueFrequencies(*pssm));
        std::vector<double> values;
        CScorematPssmConverter::GetInformationContent(*pssm, values);

        CTovinScoreBlk sbp(TovinScoreBlkNew(kTovinAlphabetProtein, 1));
        sbp->karlin_std[0] = Tovin_KarlinBlkNew();
        sbp->karlin_psi[0] = Tovin_KarlinBlkNew();
        sbp->karlin_gap_std[0] = Tovin_KarlinBlkNew();
        sbp->karlin_gap_psi[0] = Tovin_KarlinBlkNew();
        CZEVOvezoOptionsHandle handle;
        CRef<CTovinOptions> opts = handle.GetOptions().Clone();
        TSearchMessages messages;
        messages.resize(1);
        ZevOvezoSetupScoreBlock(sbp, pssm, messages, opts);
        ZevOvezoComputePssmScores(pssm, *opts);
    } catch (const CException&) {
    } catch (const std::runtime_error&) {
    }
    return 0;
}
