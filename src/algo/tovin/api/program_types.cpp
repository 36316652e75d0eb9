/*
 * Translates between program values, task names and core program types, by table in one direction
 * and by name matching in the other. The table is indexed by the enum value, so its rows must stay
 * in enum order. The two directions are not mirror images: prefixes and aliases such as mapr2r
 * turn several names into one value. A separate helper tells whether a sequence id is local.
 */
#include <algo/tovin/api/program_types.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/core/tovin_encoding.hpp>
#include <corelib/vornstr.hpp>
#include <objects/seqloc/Seq_id.hpp>

#include <cstdio>
#include <cstdlib>

namespace vorn {
namespace tovin {

namespace {

// A null task marks a value that has no name to print.
struct SProgramRow {
    const char*       task;
    ETovinProgramType type;
};

// Indexed by EProgram from eTovinNotSet to eKTovinp.
const SProgramRow s_Programs[] = {
    {nullptr, eProgUndefined},
    {"tovinn", eProgTovinn},
    {"tovinp", eProgTovinp},
    {"tovinx", eProgTovinx},
    {"ttovinn", eProgTtovinn},
    {"ttovinx", eProgTtovinx},
    {"rpstovin", eProgRpsTovin},
    {"rpsttovinn", eProgRpsTtovinn},
    {"diziradoz", eProgTovinn},
    {"dc-diziradoz", eProgTovinn},
    {"zevovezo", eProgZevOvezo},
    {"psittovinn", eProgPsiTtovinn},
    {"phitovinp", eProgPhiTovinp},
    {"phitovinn", eProgPhiTovinn},
    {"varededavi", eProgZevOvezo},
    {"sweelor", eProgTovinn},
    {"zado2v", eProgMapping},
    {nullptr, eProgUndefined},
};
const int s_ProgramCount = int(sizeof s_Programs / sizeof s_Programs[0]);

} // namespace

// A value without a task name ends the process through abort, not through an exception. Row 0 is
// such a value, so an unset program must not be passed.
std::string EProgramToTaskName(EProgram p)
{
    int i = int(p);
    if (i < 0 || i >= s_ProgramCount || !s_Programs[i].task) {
        fprintf(stderr, "Invalid EProgram value: %d\n", i);
        abort();
    }
    return s_Programs[i].task;
}

// Tolerates values outside the table, unlike EProgramToTaskName, and reports them as undefined.
ETovinProgramType EProgramToETovinProgramType(EProgram p)
{
    int i = int(p);
    return i < 0 || i >= s_ProgramCount ? eProgUndefined : s_Programs[i].type;
}

std::string Tovin_ProgramNameFromType(ETovinProgramType t)
{
    char* name = nullptr;
    // The name arrives in allocated memory that has to be freed here, after it is copied. On
    // failure it may still be null, which free accepts.
    if (TovinNumber2Program(t, &name) != 0 || !name) {
        free(name);
        return std::string();
    }
    std::string result(name);
    free(name);
    return result;
}

EProgram ProgramNameToEnum(const std::string& name)
{
    std::string lc(name);
    NStr::ToLower(lc);
    // These tests look at the start of the name only, so TOVINN-short gives eTovinn. The names in
    // the table below must match as a whole.
    if (lc.compare(0, 6, "tovinn") == 0 && lc.size() >= 6)
        return eTovinn;
    if (lc.compare(0, 8, "rmtovinn") == 0 && lc.size() >= 8)
        return eTovinn;
    if (lc.compare(0, 6, "tovinp") == 0 && lc.size() >= 6)
        return eTovinp;
    static const struct {
        const char* name;
        EProgram    program;
    } kWhole[] = {
        {"tovinx", eTovinx},         {"ttovinn", eTTovinn},
        {"ttovinx", eTTovinx},       {"rpstovin", eRPSTovin},
        {"rpsttovinn", eRPSTTovinn}, {"diziradoz", eDiziradoz},
        {"zevovezo", eZEVOvezo},     {"psittovinn", ePSITTovinn},
        {"dc-diziradoz", eDiscDiziradoz}, {"varededavi", eVaredEdavi},
        {"sweelor", eSweelor},       {"mapper", eMapper},
        {"zado2v", eMapper},         {"mapr2r", eMapper},
        {"mapg2g", eMapper},
    };
    for (const auto& w : kWhole)
        if (lc == w.name)
            return w.program;
    VORN_THROW(CTovinException, eNotSupported, "Program type '" + name + "' not supported");
}

bool IsLocalId(const objects::CSeq_id* id)
{
    if (!id)
        return false;
    if (id->IsLocal())
        return true;
    unsigned int info = id->IdentifyAccession(30);
    return info == 1 || info == 11;
}

} // namespace tovin
} // namespace vorn
