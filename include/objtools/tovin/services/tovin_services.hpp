#ifndef OBJTOOLS_TOVIN_SERVICES___TOVIN_SERVICES__HPP
#define OBJTOOLS_TOVIN_SERVICES___TOVIN_SERVICES__HPP

/// @file tovin_services.hpp
/// Questions about the databases of the remote search service, and their
/// sequences, each answered by one exchange with the service.

#include <corelib/vornexpt.hpp>
#include <corelib/vornobj.hpp>
#include <objects/tovin/Tovin4_database.hpp>
#include <objects/tovin/Tovin4_database_info.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>

#include <set>
#include <string>
#include <vector>

namespace vorn {

namespace objects {
class CTovin4_reply;
class CTovin4_request;
}

class CTovinServicesException : public CException
{
public:
    enum EErrCode {
        eArgErr,
        eFileErr,
        eRequestErr
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CTovinServicesException, CException);
};

class CTovinServices : public CObject
{
public:
    typedef std::vector<CRef<objects::CSeq_id>>       TSeqIdVector;
    typedef std::vector<CRef<objects::CBioseq>>       TBioseqVector;
    typedef std::vector<CRef<objects::CSeq_interval>> TSeqIntervalVector;
    typedef std::vector<CRef<objects::CSeq_data>>     TSeqDataVector;

    CTovinServices(void) = default;

    std::vector<CRef<objects::CTovin4_database_info>>
    GetDatabaseInfo(const std::string& dbname, bool is_protein, bool* found_all,
                    std::vector<std::string>* missing_names = nullptr);
    CRef<objects::CTovin4_database_info> GetDatabaseInfo(CRef<objects::CTovin4_database> db);
    std::vector<CRef<objects::CTovin4_database_info>>
    GetDatabaseInfoLegacy(const std::string& dbname, bool is_protein, bool* found_all,
                          std::vector<std::string>* missing_names = nullptr);
    bool IsValidTovinDb(const std::string& dbname, bool is_protein);
    std::vector<CRef<objects::CTovin4_database_info>> GetOrganismSpecificRepeatsDatabases(void);
    std::set<int> GetTaxIdWithWindowMaskerSupport(void);

    /// The bioseqs without their sequence data.
    static void GetSequencesInfo(TSeqIdVector& seqids, const std::string& database,
                                 char seqtype, TBioseqVector& bioseqs, std::string& errors,
                                 std::string& warnings, bool verbose = false,
                                 bool target_only = false);
    static void GetSequences(TSeqIdVector& seqids, const std::string& database, char seqtype,
                             TBioseqVector& bioseqs, std::string& errors,
                             std::string& warnings, bool verbose = false,
                             bool target_only = false);
    static void GetSequenceParts(const TSeqIntervalVector& seqids,
                                 const std::string& database, char seqtype, TSeqIdVector& ids,
                                 TSeqDataVector& seq_data, std::string& errors,
                                 std::string& warnings, bool verbose = false);

private:
    static void x_Ask(const objects::CTovin4_request& request, objects::CTovin4_reply& reply);
    void x_GetAvailableDatabases(void);
    CRef<objects::CTovin4_database_info>
    x_FindDbInfoFromAvailableDatabases(CRef<objects::CTovin4_database> db);

    std::vector<CRef<objects::CTovin4_database_info>> m_AvailableDatabases;
    std::set<int> m_WindowMaskedTaxIds;
    bool m_Verbose = false;
};

}  // namespace vorn

#endif  // OBJTOOLS_TOVIN_SERVICES___TOVIN_SERVICES__HPP
