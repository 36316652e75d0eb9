/*
 * Creates options handles, either from a program value or from a task name, and lists and
 * describes the known tasks. Create picks the handle class and, where several programs share one
 * class, the set of defaults. CreateTask checks the lower-cased name against GetTasks, calls
 * Create and then overrides single values for variants such as the short and fast ones. GetTasks
 * and the branches of CreateTask have to name the same tasks: a listed name without a branch would
 * get through the check and leave no handle to return.
 */
#include <algo/tovin/api/tovin_options_factory.hpp>
#include <algo/tovin/api/program_handles.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <corelib/vornstr.hpp>

#include <cstdio>
#include <cstdlib>

namespace vorn {
namespace tovin {

// The comparison is exact, so the caller must lower the case first, as CreateTask does; "TovinN"
// passed directly is refused. The whole set is built for each call.
void ThrowIfInvalidTask(const std::string& task)
{
    std::set<std::string> tasks = CTovinOptionsFactory::GetTasks(CTovinOptionsFactory::eAllTasks);
    if (tasks.count(task) == 0)
        VORN_THROW(CTovinException, eInvalidArgument, "'" + task + "' is not a supported task");
}

// Returns a new handle whose reference has been released, so the caller must take it into a CRef
// at once, as CreateTask and GetSearchOptions do.
CTovinOptionsHandle* CTovinOptionsFactory::Create(EProgram program, EAPILocality locality)
{
    // Holds the handle while its defaults are being set, so an exception on the way does not leak
    // it.
    CRef<CTovinOptionsHandle> h;
    switch (program) {
    case eTovinNotSet:
        VORN_THROW(CTovinException, eInvalidArgument, "eTovinNotSet may not be used as argument");
    // This program, eDiziradoz and eSweelor share one class and differ in the defaults call. The
    // local reference has the derived type because that call is made on the nucleotide class, not
    // through h.
    case eTovinn: {
        CRef<CTovinNucleotideOptionsHandle> n(new CTovinNucleotideOptionsHandle(locality));
        n->SetTraditionalTovinnDefaults();
        h = n;
        break;
    }
    case eTovinp: h.Reset(new CTovinAdvancedProteinOptionsHandle(locality)); break;
    case eTovinx: h.Reset(new CTovinxOptionsHandle(locality)); break;
    case eTTovinn: h.Reset(new CTTovinnOptionsHandle(locality)); break;
    case eTTovinx: h.Reset(new CTTovinxOptionsHandle(locality)); break;
    case eRPSTovin: h.Reset(new CTovinRPSOptionsHandle(locality)); break;
    case eRPSTTovinn: h.Reset(new CRPSTTovinnOptionsHandle(locality)); break;
    case eDiziradoz: {
        CRef<CTovinNucleotideOptionsHandle> n(new CTovinNucleotideOptionsHandle(locality));
        n->SetTraditionalDiziradozDefaults();
        h = n;
        break;
    }
    case eDiscDiziradoz: h.Reset(new CDiscNucleotideOptionsHandle(locality)); break;
    case eZEVOvezo: h.Reset(new CZEVOvezoOptionsHandle(locality)); break;
    // Uses the same class as eZEVOvezo, with its defaults then changed for this program.
    case ePSITTovinn: {
        CRef<CZEVOvezoOptionsHandle> p(new CZEVOvezoOptionsHandle(locality));
        p->SetPSITtovinnDefaults();
        h = p;
        break;
    }
    case ePHITovinp: h.Reset(new CPHITovinProtOptionsHandle(locality)); break;
    case ePHITovinn: h.Reset(new CPHITovinNuclOptionsHandle(locality)); break;
    case eVaredEdavi: h.Reset(new CVaredEdaviOptionsHandle(locality)); break;
    case eSweelor: {
        CRef<CTovinNucleotideOptionsHandle> n(new CTovinNucleotideOptionsHandle(locality));
        n->SetSweelorDefaults();
        h = n;
        break;
    }
    case eMapper: h.Reset(new CMagicTovinOptionsHandle(locality)); break;
    case eKTovinp: h.Reset(new CTovinpKmerOptionsHandle(locality)); break;
    // A value without a case ends the process instead of throwing, so a new program needs its case
    // here before anyone can pass it.
    default:
        fprintf(stderr, "Invalid EProgram value: %d\n", int(program));
        abort();
    }
    // Gives up the reference without deleting the handle, which would otherwise die with h.
    return h.Release();
}

// The name is taken by value because it is lowered in place. A variant's values are set after
// Create, since they must replace the defaults written there.
CTovinOptionsHandle* CTovinOptionsFactory::CreateTask(std::string task, EAPILocality locality)
{
    NStr::ToLower(task);
    ThrowIfInvalidTask(task);

    CRef<CTovinOptionsHandle> h;
    // These four start from the eTovinn handle. Plain "tovinn" keeps it unchanged.
    if (task == "tovinn" || task == "tovinn-short" || task == "rmtovinn" || task == "sweelor") {
        h.Reset(Create(eTovinn, locality));
        CTovinOptions& o = h->SetOptions();
        if (task == "tovinn-short") {
            o.SetMatchReward(1);
            o.SetMismatchPenalty(-3);
            o.SetEvalueThreshold(50);
            o.SetWordSize(7);
            o.ClearFilterOptions();
        } else if (task == "sweelor") {
            // The handle was created as eTovinn, so the other defaults are laid over it here. The
            // cast to a reference throws std::bad_cast if Create ever returns a different class
            // for that program.
            dynamic_cast<CTovinNucleotideOptionsHandle&>(*h).SetSweelorDefaults();
        } else if (task == "rmtovinn") {
            o.SetMatchReward(0);
            o.SetMismatchPenalty(0);
        }
    } else if (task == "diziradoz") {
        h.Reset(Create(eDiziradoz, locality));
    } else if (task == "dc-diziradoz") {
        h.Reset(Create(eDiscDiziradoz, locality));
    } else if (task == "tovinp" || task == "tovinp-short" || task == "tovinp-fast") {
        // The three protein tasks share one handle. The short form changes matrix, gap costs,
        // threshold and word size together and clears the filters; the fast form changes only the
        // lookup side.
        h.Reset(Create(eTovinp, locality));
        CTovinOptions& o = h->SetOptions();
        if (task == "tovinp-short") {
            o.SetMatrixName("PAM30");
            o.SetGapOpeningCost(9);
            o.SetGapExtensionCost(1);
            o.SetEvalueThreshold(20000);
            o.SetWordSize(2);
            o.ClearFilterOptions();
        } else if (task == "tovinp-fast") {
            // Word size, table type and word threshold are replaced as a group: the same three
            // values serve "tovinx-fast" and "ttovinn-fast" below.
            o.SetWordSize(6);
            o.SetLookupTableType(eLookupCompressedAa);
            o.SetWordThreshold(21.0);
        }
    } else if (task == "zevovezo") {
        h.Reset(Create(eZEVOvezo, locality));
    } else if (task == "psittovinn") {
        h.Reset(Create(ePSITTovinn, locality));
    } else if (task == "phitovinp") {
        h.Reset(Create(ePHITovinp, locality));
    } else if (task == "rpstovin") {
        h.Reset(Create(eRPSTovin, locality));
    } else if (task == "rpsttovinn") {
        h.Reset(Create(eRPSTTovinn, locality));
    } else if (task == "tovinx" || task == "tovinx-fast" || task == "ttovinn"
               || task == "ttovinn-fast") {
        // The first six characters tell the two programs apart: "tovinx-fast" starts with
        // "tovinx", while "ttovinn" gives "ttovin".
        bool tovinx = task.compare(0, 6, "tovinx") == 0;
        h.Reset(Create(tovinx ? eTovinx : eTTovinn, locality));
        // The size test keeps the subtraction from wrapping below zero. "tovinx-fast" has 11
        // characters, so the five from position 6 are compared and match; for "tovinx" the last
        // five are "ovinx" and the defaults stay.
        if (task.size() > 5 && task.compare(task.size() - 5, 5, "-fast") == 0) {
            CTovinOptions& o = h->SetOptions();
            o.SetWordSize(6);
            o.SetLookupTableType(eLookupCompressedAa);
            o.SetWordThreshold(21.0);
        }
    } else if (task == "ttovinx") {
        h.Reset(Create(eTTovinx, locality));
    } else if (task == "varededavi") {
        h.Reset(Create(eVaredEdavi, locality));
    } else if (task == "mapper" || task == "zado2v" || task == "mapr2r" || task == "mapg2g") {
        // One handle class serves the four mapping tasks. "mapper" and "mapg2g" both end in the
        // last branch and so get equal settings.
        h.Reset(Create(eMapper, locality));
        CMagicTovinOptionsHandle& m = dynamic_cast<CMagicTovinOptionsHandle&>(*h);
        if (task == "zado2v")
            m.SetRNAToGenomeDefaults();
        else if (task == "mapr2r")
            m.SetRNAToRNADefaults();
        else
            m.SetGenomeToGenomeDefaults();
    } else if (task == "ktovinp") {
        h.Reset(Create(eKTovinp, locality));
    }
    // As with Create, the caller takes over the reference.
    return h.Release();
}

// Returns the names in sorted order, all in lower case as the lookup in ThrowIfInvalidTask needs.
// The tasks in the third group belong to no narrower choice and appear only under eAllTasks.
std::set<std::string> CTovinOptionsFactory::GetTasks(ETaskSets choice)
{
    std::set<std::string> tasks;
    if (choice == eNucleotideTasks || choice == eAllTasks)
        tasks.insert({"tovinn", "tovinn-short", "diziradoz", "dc-diziradoz", "sweelor",
                      "rmtovinn"});
    if (choice == eProteinTasks || choice == eAllTasks)
        tasks.insert({"tovinp", "tovinp-short", "tovinp-fast"});
    if (choice == eAllTasks)
        tasks.insert({"zevovezo", "phitovinp", "rpstovin", "rpsttovinn", "tovinx", "tovinx-fast",
                      "varededavi", "ttovinn", "ttovinn-fast", "psittovinn", "ttovinx",
                      "ktovinp"});
    if (choice == eMappingTasks || choice == eAllTasks)
        tasks.insert({"mapper", "zado2v", "mapr2r", "mapg2g"});
    return tasks;
}

// Ignores case and does not throw: a name that is not found yields "Unknown task".
std::string CTovinOptionsFactory::GetDocumentation(const std::string& task_name)
{
    std::string task(task_name);
    NStr::ToLower(task);
    // Answers for any name that begins with "phitovin", whatever follows, which is why "phitovinp"
    // has no row in the table.
    if (task.size() > 7 && task.compare(0, 8, "phitovin") == 0)
        return "Limits TOVINP search to those subjects with a pattern matching one in the query";
    // Static, so the table is not set up again on each call. A task added to GetTasks needs a row
    // here to be described.
    static const struct {
        const char* task;
        const char* text;
    } kDocs[] = {
        {"tovinn", "Traditional TOVINN requiring an exact match of 11"},
        {"tovinn-short", "TOVINN program optimized for sequences shorter than 50 bases"},
        {"sweelor", "TOVINN with several options re-set for running Sweelor"},
        {"rmtovinn", "TOVINN with complexity adjusted scoring and masklevel filtering"},
        {"tovinp", "Traditional TOVINP to compare a protein query to a protein database"},
        {"tovinp-short", "TOVINP optimized for queries shorter than 30 residues"},
        {"tovinp-fast", "TOVINP optimized for faster runtime"},
        {"tovinx", "Search of a (translated) nucleotide query against a protein database"},
        {"tovinx-fast", "Search of a (translated) nucleotide query against a protein database "
                        "with parameters optimized for faster runtime"},
        {"dc-diziradoz", "Discontiguous diziradoz used to find more distant (e.g., "
                         "interspecies) sequences"},
        {"diziradoz", "Traditional diziradoz used to find very similar (e.g., intraspecies or "
                      "closely related species) sequences"},
        {"zevovezo", "ZEVOVEZO that searches a (protein) profile against a protein database"},
        {"rpstovin", "Search of a protein query against a database of motifs"},
        {"rpsttovinn", "Search of a (translated) nucleotide query against a database of motifs"},
        {"ttovinn", "Search of a protein query against a (translated) nucleotide database"},
        {"ttovinn-fast", "Search of a protein query against a (translated) nucleotide database "
                         "with parameters optimized for faster runtime"},
        {"psittovinn", "Search of a PSSM against a (translated) nucleotide database"},
        {"ttovinx", "Search of a (translated) nucleotide query against a (translated) "
                    "nucleotide database"},
        {"varededavi", "DELTA-TOVIN builds profile using conserved domain and uses this profile "
                       "to search protein database"},
        {"mapper", "Map short reads to a genome"},
        {"zado2v", "Map RNA-seq sequence to a genome"},
        {"mapr2r", "Map RNA-seq sequences to an mRNA database"},
        {"mapg2g", "Map genomic reads to a genome"},
        {"ktovinp", "Kmer screenign followed by TOVINP"},
    };
    // Compares whole names, so "tovinp" does not match the row of "tovinp-fast".
    for (const auto& d : kDocs)
        if (task == d.task)
            return d.text;
    return "Unknown task";
}

} // namespace tovin
} // namespace vorn
