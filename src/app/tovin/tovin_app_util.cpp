#include <app/tovin/tovin_app_util.hpp>

#include <algo/tovin/api/tovin_exception.hpp>
#include <corelib/vornargs.hpp>
#include <corelib/vornenv.hpp>
#include <objects/scoremat/PssmFinalData.hpp>
#include <objects/scoremat/PssmWithParameters.hpp>
#include <objects/scoremat/Pssm.hpp>

#include <climits>

namespace vorn {
namespace tovin {

using namespace objects;

bool IsIStreamEmpty(std::istream& in)
{
    const std::streampos position = in.tellg();
    if (position < 0)
        return false;
    const std::ios_base::fmtflags flags = in.flags();
    const std::ios_base::iostate state = in.rdstate();
    char c = '\0';
    in >> std::skipws >> c;
    if (in.fail() || in.bad())
        return true;
    in.seekg(position);
    in.flags(flags);
    in.clear();
    in.setstate(state);
    return false;
}

std::string GetCmdlineArgs(const CVornArguments& arguments)
{
    std::string text;
    for (size_t i = 0; i < arguments.Size(); ++i) {
        text += arguments[i];
        text += ' ';
    }
    return text;
}

bool UseXInclude(const CFormattingArgs& formatting, const std::string& output_name)
{
    const CFormattingArgs::EOutputFormat format = formatting.GetFormattedOutputChoice();
    if (format != CFormattingArgs::eOutfmt_JsonFiles && format != CFormattingArgs::eOutfmt_Xml2Files)
        return false;
    if (output_name == "-") {
        VORN_THROW(CInputException, eEmptyUserInput,
                   "Please provide a file name for outfmt " + std::to_string(int(format)) + ".");
    }
    return true;
}

std::string GetSubjectFile(const CArgs& args)
{
    if (args.Exist("subject") && args["subject"].HasValue())
        return args["subject"].AsString();
    return std::string();
}

CRef<CTovinAncillaryData> ExtractPssmAncillaryData(const CPssmWithParameters& pssm)
{
    const CPssmFinalData& data = pssm.GetPssm().GetFinalData();
    return CRef<CTovinAncillaryData>(new CTovinAncillaryData(
        std::make_pair(data.GetLambdaUngapped(), data.GetLambda()),
        std::make_pair(data.GetKappaUngapped(), data.GetKappa()),
        std::make_pair(data.GetHUngapped(), data.GetH()), 0, true));
}

CRef<CRemoteTovin> InitializeRemoteTovin(CRef<IQueryFactory> queries,
                                         CRef<CTovinDatabaseArgs> db_args,
                                         CRef<CTovinOptionsHandle> opts_hndl, bool verbose,
                                         const std::string& client_id,
                                         CRef<CPssmWithParameters> pssm)
{
    CRef<CSearchDatabase> search_db = db_args->GetSearchDatabase();
    CRef<CRemoteTovin> remote;
    if (search_db.NotEmpty()) {
        if (pssm.NotEmpty())
            remote.Reset(new CRemoteTovin(pssm, opts_hndl, *search_db));
        else
            remote.Reset(new CRemoteTovin(queries, opts_hndl, *search_db));
    } else {
        if (pssm.NotEmpty())
            throw CInputException(DIAG_COMPILE_INFO, 0, CInputException::eInvalidInput,
                                  "Remote PSI-TV2SEQ is not supported");
        remote.Reset(new CRemoteTovin(queries, opts_hndl, db_args->GetSubjects()));
    }
    if (verbose)
        remote->SetVerbose(CRemoteTovin::eDebug);
    if (!client_id.empty())
        remote->SetClientId(client_id);
    return remote;
}

int CBatchSizeMixer::GetBatchSize(int hits)
{
    if (hits >= 0) {
        double ratio = (hits + 1.0) / m_BatchSize;
        if (m_CurrentRatio >= 0)
            ratio = ratio * m_MixInWeight + (1.0 - m_MixInWeight) * m_CurrentRatio;
        m_CurrentRatio = ratio;
        // A tiny ratio gives a size beyond int: converting it would be undefined.
        const double next = m_TargetHits / ratio;
        m_BatchSize = next >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(next);
    }
    if (m_BatchSize > m_MaxBatchSize) {
        m_BatchSize = m_MaxBatchSize;
        m_CurrentRatio = -1.0;
    } else if (m_BatchSize < m_MinBatchSize) {
        m_BatchSize = m_MinBatchSize;
        m_CurrentRatio = -1.0;
    }
    return m_BatchSize;
}

}  // namespace tovin
}  // namespace vorn
