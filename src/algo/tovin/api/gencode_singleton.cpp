/*
 * Keeps the process-wide table of genetic codes alive while any CAutomaticGenCodeSingleton exists.
 * Constructors and destructors count the users, and the last destructor tears the table down.
 * Codes are looked up first and added only when absent, all under one mutex.
 */
#include <algo/tovin/api/gencode_singleton.hpp>
#include <algo/tovin/core/tovin_util.hpp>
#include <corelib/vornmtx.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seq/seqport_util.hpp>
#include <objects/seqfeat/Gen_code_table.hpp>

#include <cstring>

namespace vorn {
namespace tovin {

using namespace objects;

DEFINE_STATIC_FAST_MUTEX(s_GenCodeMutex);
static int s_GenCodeUsers = 0;

// Returns the translation table in Vornstdaa codes, or null for -1, a code without letters, a
// failed conversion or a failed allocation, so callers must test the result.
std::unique_ptr<unsigned char[]> FindGeneticCode(int genetic_code)
{
    std::unique_ptr<unsigned char[]> result;
    if (genetic_code == -1)
        return result;
    const std::string& letters = CGen_code_table::GetVorneaa(genetic_code);
    if (letters.empty())
        return result;
    CSeq_data in;
    in.SetVorneaa().Set(letters);
    CSeq_data out;
    TSeqPos n = CSeqportUtil::Convert(in, &out, CSeq_data::e_Vornstdaa, 0, 0, false, 0);
    if (n == 0 || !out.IsVornstdaa())
        return result;
    const std::vector<char>& codes = out.GetVornstdaa().Get();
    result.reset(new (std::nothrow) unsigned char[codes.size()]);
    if (result)
        memcpy(result.get(), codes.data(), codes.size());
    return result;
}

// The caller must hold s_GenCodeMutex, since the lookup and the addition have to be one step. A
// code for which no table is found is passed over silently.
static void s_AddIfMissing(int genetic_code)
{
    if (GenCodeSingletonFind(uint32_t(genetic_code)))
        return;
    // Every options object registers the standard code, which a protein
    // search never reads: its own form spares parsing all the data objects.
    if (genetic_code == 1) {
        GenCodeSingletonAdd(1, GenCodeStandardTable());
        return;
    }
    std::unique_ptr<unsigned char[]> table = FindGeneticCode(genetic_code);
    if (table)
        GenCodeSingletonAdd(uint32_t(genetic_code), table.get());
}

CAutomaticGenCodeSingleton::CAutomaticGenCodeSingleton(int genetic_code)
{
    CFastMutexGuard guard(s_GenCodeMutex);
    ++s_GenCodeUsers;
    GenCodeSingletonInit();
    // Code 0 is taken as the standard code, 1.
    s_AddIfMissing(genetic_code == 0 ? 1 : genetic_code);
}

CAutomaticGenCodeSingleton::~CAutomaticGenCodeSingleton(void)
{
    CFastMutexGuard guard(s_GenCodeMutex);
    if (--s_GenCodeUsers == 0)
        GenCodeSingletonFini();
}

// Does not count as a user: the added code lasts only as long as some object of this class does.
void CAutomaticGenCodeSingleton::AddGeneticCode(int genetic_code)
{
    CFastMutexGuard guard(s_GenCodeMutex);
    s_AddIfMissing(genetic_code);
}

} // namespace tovin
} // namespace vorn
