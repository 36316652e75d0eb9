// The options of the immunoglobulin search: germline databases, the
// annotation database and the auxiliary file, found on search directories.

#include <algo/tovin/tovininput/tovin_args.hpp>

#include "tovin_args_util.hpp"

#include <algo/tovin/api/local_db_adapter.hpp>
#include <algo/tovin/api/objmgr_query_data.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/api/tovin_options_factory.hpp>
#include <algo/tovin/core/tovin_def.hpp>
#include <algo/tovin/tovininput/tovin_input_aux.hpp>
#include <corelib/vornapp.hpp>
#include <corelib/vornenv.hpp>
#include <corelib/vornfile.hpp>
#include <corelib/vornstr.hpp>
#include <objmgr/object_manager.hpp>
#include <objmgr/scope.hpp>
#include <objtools/data_loaders/tovindb/tovindb_data_loader.hpp>
#include <objtools/tovin/seqdb_reader/seqdb.hpp>
#include <objtools/tovin/seqdb_reader/seqdbcommon.hpp>

namespace vorn {

using namespace tovin;
using objects::CObjectManager;
using objects::CScope;

namespace {

// Declares the command-line options of an immunoglobulin or T cell receptor search and turns the
// parsed values into a CIgTovinOptions object plus a scope. Extraction first builds a list of
// three search directories, uses it to place the auxiliary file and the internal_data directory,
// opens the annotation database there, and then sets up one germline source per gene. A gene's
// source is either sequences supplied by the user or a database, and both kinds are attached to
// m_Scope so that their sequences can be looked up later. The m_ProteinVariant flag limits both
// declaration and extraction to the V gene.
typedef CArgDescriptions CD;

// Looks at the entry itself without following a link, so a link counts as existing whatever it
// points to. Callers therefore add an IsFile or IsDir test that does follow links.
bool s_Exists(const std::string& path)
{
    return CDirEntry(path).GetType(eLinks_Ignore) != CDirEntry::eEntry_Unknown;
}

// The position of a letter is also the index into m_GermlineDb and m_NumAlignments: V is 0, D is
// 1, J is 2. The letter is the suffix of the option names too, so reordering changes both. V must
// stay first because the protein variant handles index 0 only.
const char kGenes[] = "VDJ";

} // namespace



CIgTovinArgs::~CIgTovinArgs(void)
{
    m_Scope.Reset();
    m_IgOptions.Reset();
}

// Options declared only for the nucleotide variant are read through tovin_args helpers or under
// the same m_ProteinVariant test in ExtractAlgorithmOptions. An option moved between the two sets
// needs its reading code checked as well.
void CIgTovinArgs::SetArgumentDescriptions(CArgDescriptions& arg_desc)
{
    arg_desc.SetCurrentGroup("Ig-TOVIN options");
    const int genes = m_ProteinVariant ? 1 : 3;
    for (int i = 0; i < genes; ++i) {
        const std::string gene(1, kGenes[i]);
        arg_desc.AddOptionalKey(kArgGLDatabase + gene, "germline_database_name",
                                "Germline database name", CD::eString);
        arg_desc.AddDefaultKey(kArgGLNumAlign + gene, "int_value",
                               "Number of Germline sequences to show alignments for",
                               CD::eInteger, "3");
        arg_desc.AddOptionalKey(kArgGLDatabase + gene + "_seqidlist", "filename",
                                "Restrict search of germline database to list of SeqIds's",
                                CD::eString);
    }
    if (!m_ProteinVariant) {
        arg_desc.AddOptionalKey(kArgGLChainType, "filename",
                                "File containing the coding frame start positions for sequences "
                                "in germline J database",
                                CD::eString);
        arg_desc.AddOptionalKey(kArgMinDMatch, "min_D_match",
                                "Required minimal number of D gene matches ", CD::eInteger);
        arg_desc.SetConstraint(kArgMinDMatch, new CArgAllowValuesGreaterThanOrEqual(5));
        arg_desc.AddDefaultKey(kArgDPenalty, "D_penalty",
                               "Penalty for a nucleotide mismatch in D gene", CD::eInteger, "-2");
        arg_desc.SetConstraint(kArgDPenalty, new CArgAllowValuesBetween(-5, 0));
        arg_desc.AddDefaultKey(kArgJPenalty, "J_penalty",
                               "Penalty for a nucleotide mismatch in J gene", CD::eInteger, "-2");
        arg_desc.SetConstraint(kArgJPenalty, new CArgAllowValuesBetween(-4, 0));
        arg_desc.AddDefaultKey(kArgNumClonotype, "num_clonotype",
                               "Number of top clonotypes to show ", CD::eInteger, "100");
        arg_desc.SetConstraint(kArgNumClonotype, new CArgAllowValuesGreaterThanOrEqual(0));
        arg_desc.AddOptionalKey(kArgClonotypeFile, "clonotype_out",
                                "Output file name for clonotype info", CD::eOutputFile);
        arg_desc.AddFlag(kArgDetectOverlap,
                         "Allow V(D)J genes to overlap.  This option is active only when "
                         "D_penalty and J_penalty are set to -4 and -3, respectively");
    }
    arg_desc.AddDefaultKey(kArgGLOrigin, "germline_origin",
                           "The organism for your query sequence (i.e., human, mouse, etc.)",
                           CD::eString, "human");
    // The chosen word is pasted unchanged into file and database names, such as rabbit_gl_V, which
    // is why the match is case-sensitive and why a new organism needs data files named after it.
    arg_desc.SetConstraint(kArgGLOrigin,
                           new CArgAllow_Strings({"human", "mouse", "rat", "rabbit",
                                                  "rhesus_monkey"},
                                                 NStr::eCaseExact));
    arg_desc.AddDefaultKey(kArgGLDomainSystem, "domain_system",
                           "Domain system to be used for segment annotation", CD::eString,
                           "imgt");
    arg_desc.SetConstraint(kArgGLDomainSystem,
                           new CArgAllow_Strings({"imgt", "kabat"}, NStr::eCaseExact));
    arg_desc.AddDefaultKey(kArgIgSeqType, "sequence_type", "Specify Ig or T cell receptor sequence",
                           CD::eString, "Ig");
    arg_desc.SetConstraint(kArgIgSeqType, new CArgAllow_Strings({"Ig", "TCR"}, NStr::eCaseExact));
    arg_desc.AddFlag(kArgGLFocusV,
                     "Should the search only be for V segment (effective only for non-germline "
                     "database search using -db option)?");
    arg_desc.AddFlag(kArgExtendAlign, "Extend V gene alignment at 5' end");
    arg_desc.AddDefaultKey(kArgMinVLength, "Min_V_Length", "Minimal required V gene length",
                           CD::eInteger, "9");
    arg_desc.SetConstraint(kArgMinVLength, new CArgAllowValuesGreaterThanOrEqual(9));
    if (!m_ProteinVariant) {
        arg_desc.AddDefaultKey(kArgMinJLength, "Min_J_Length", "Minimal required J gene length",
                               CD::eInteger, "0");
        arg_desc.SetConstraint(kArgMinJLength, new CArgAllowValuesGreaterThanOrEqual(0));
        arg_desc.AddFlag(kArgTranslate, "Show translated alignments");
    }
    arg_desc.SetCurrentGroup("");
}

// Must run after parsing, with opts already carrying its program type. Order matters inside as
// well: the organism, receptor type and data directory have to be stored before the annotation
// database name can be composed from them.
void CIgTovinArgs::ExtractAlgorithmOptions(const CArgs& args, CTovinOptions& opts)
{
    std::string dirs[3];
    // Directories are tried in this order and the first hit wins: working directory, IGDATA from
    // the environment, IGDATA from the application's configuration. Without an application object
    // the third entry repeats the first, which only costs a second look.
    dirs[0] = CDirEntry::NormalizePath(CDir::GetCwd(), eLinks_Follow);
    dirs[1] = CDirEntry::NormalizePath(CVornEnvironment().Get("IGDATA"), eLinks_Follow);
    const CVornApplication* app = CVornApplication::Instance();
    dirs[2] = app ? CDirEntry::NormalizePath(app->GetConfigEntry("TOVIN", "IGDATA"),
                                             eLinks_Follow)
                  : dirs[0];

    // A new object on each call keeps values of an earlier extraction from leaking into this one.
    m_IgOptions.Reset(new CIgTovinOptions);
    CIgTovinOptions& ig = *m_IgOptions;
    // The molecule type follows the subject of the program, while the set of declared options
    // follows m_ProteinVariant, so both have to describe the same kind of search.
    ig.m_ProteinSearch = !Tovin_SubjectIsNucleotide(opts.GetProgramType());
    ig.m_Organism = args[kArgGLOrigin].AsString();
    ig.m_DomainSystem = args[kArgGLDomainSystem].AsString();
    ig.m_FocusOnV = tovin_args::FlagSet(args, kArgGLFocusV);
    ig.m_ExtendAlign5End = tovin_args::FlagSet(args, kArgExtendAlign);
    ig.m_AllowVdjOverlap = tovin_args::FlagSet(args, kArgDetectOverlap);
    ig.m_ShowTranslation = tovin_args::FlagSet(args, kArgTranslate);
    ig.m_MinVLength = args[kArgMinVLength].AsInteger();
    ig.m_MinJLength = tovin_args::Given(args, kArgMinJLength) ? args[kArgMinJLength].AsInteger() : 0;

    if (!m_ProteinVariant) {
        const std::string aux = tovin_args::Given(args, kArgGLChainType)
            ? args[kArgGLChainType].AsString() : ig.m_Organism + "_gl.aux";
        // The bare name is stored first and replaced only when a regular file is found in one of
        // the directories. For human without an explicit option the name is human_gl.aux, and it
        // stays in that form if the loop finds nothing.
        ig.m_AuxDataFile = aux;
        for (const std::string& dir : dirs) {
            const std::string path = CDirEntry::ConcatPath(dir, aux);
            if (s_Exists(path) && CDirEntry(path).IsFile(eLinks_Follow)) {
                ig.m_AuxDataFile = path;
                break;
            }
        }
    }

    // The scope has to exist before the gene loop, which adds a child scope or a data loader to it
    // for each gene.
    m_Scope.Reset(new CScope(*CObjectManager::GetInstance()));

    // The first internal_data directory found is used for the annotation database. If there is
    // none, m_InternalDataDir keeps its initial value and the failure shows up when the database
    // is opened below.
    for (const std::string& dir : dirs) {
        const std::string path = CDirEntry::ConcatPath(dir, "internal_data");
        if (s_Exists(path) && CDirEntry(path).IsDir(eLinks_Follow)) {
            ig.m_InternalDataDir = path;
            break;
        }
    }

    ig.m_ReceptorType = tovin_args::Given(args, kArgIgSeqType) ? args[kArgIgSeqType].AsString() : "Ig";

    const CSearchDatabase::EMoleculeType mol = ig.m_ProteinSearch
        ? CSearchDatabase::eProteinDatabase : CSearchDatabase::eNucleotideDatabase;
    // With organism human and type TCR this gives internal_data/human/human_TR_V, and with type Ig
    // internal_data/human/human_V. The receptor type changes this name only; the default germline
    // names further down do not depend on it.
    const std::string annot_name = CDirEntry::ConcatPath(
        CDirEntry::ConcatPath(ig.m_InternalDataDir, ig.m_Organism),
        ig.m_Organism + (ig.m_ReceptorType == "TCR" ? "_TR" : "") + "_V");
    {
        CRef<CSearchDatabase> db(new CSearchDatabase(annot_name, mol));
        // Slot 3 comes after the V, D and J slots and holds the annotation database, for protein
        // searches too.
        ig.m_GermlineDb[3].Reset(new CLocalDbAdapter(*db));
        try {
            // The result is ignored; the call is made to open the database now, so that a missing
            // one is reported during option handling. Whatever is thrown becomes the same input
            // error, so the original cause is not passed on.
            db->GetSeqDb();
        } catch (...) {
            VORN_THROW(CInputException, eInvalidInput,
                       "Germline annotation database " + annot_name
                           + " could not be found in [internal_data] directory");
        }
    }

    ig.m_MinDMatches = tovin_args::Given(args, kArgMinDMatch) ? args[kArgMinDMatch].AsInteger() : 5;
    // Unlike the D match count, which falls back to 5, the two penalties have no fallback here:
    // when not given, the initial values of CIgTovinOptions stand.
    if (tovin_args::Given(args, kArgDPenalty)) {
        ig.m_DMismatchPenalty = args[kArgDPenalty].AsInteger();
    }
    if (tovin_args::Given(args, kArgJPenalty)) {
        ig.m_JMismatchPenalty = args[kArgJPenalty].AsInteger();
    }

    // One handle with the factory's settings for protein or nucleotide search is shared by all
    // adapters built from user sequences. It does not take over settings from opts.
    CRef<CTovinOptionsHandle> handle(
        CTovinOptionsFactory::Create(ig.m_ProteinSearch ? eTovinp : eTovinn));

    const int genes = m_ProteinVariant ? 1 : 3;
    for (int i = 0; i < genes; ++i) {
        const std::string gene(1, kGenes[i]);
        ig.m_NumAlignments[i] = args[kArgGLNumAlign + gene].AsInteger();
        // User sequences take precedence: the continue at the end of this branch skips the
        // database name and the sequence id list for this gene.
        if (tovin_args::Given(args, kArgGLSubject + gene)) {
            CRef<CTovinQueryVector> seqs;
            // A program need not declare the defline and lower-case options, so the library
            // defaults step in when they do not exist.
            const bool parse_deflines =
                args.Exist(kArgParseDeflines) ? bool(args[kArgParseDeflines])
                                              : kDfltArgParseDeflines;
            const bool lcase = args.Exist(kArgUseLCaseMasking) ? bool(args[kArgUseLCaseMasking])
                                                               : kDfltArgUseLCaseMasking;
            CRef<CScope> scope = ReadSequencesToTovin(
                args[kArgGLSubject + gene].AsInputFile(), ig.m_ProteinSearch,
                TSeqRange(TSeqRange::GetEmptyFrom(), TSeqRange::GetEmptyToOpen()),
                parse_deflines, lcase, seqs, false);
            // The sequences live in the scope returned by the reader, and adding it to m_Scope
            // makes them reachable from there.
            m_Scope->AddScope(*scope, 10);
            CRef<IQueryFactory> factory(new CObjMgr_QueryFactory(*seqs));
            ig.m_GermlineDb[i].Reset(new CLocalDbAdapter(factory, handle));
            continue;
        }
        // For human and gene J the default is human_gl_J. The name goes to CSearchDatabase as it
        // is; the directory list above is not applied to it.
        const std::string name = tovin_args::Given(args, kArgGLDatabase + gene)
            ? args[kArgGLDatabase + gene].AsString() : ig.m_Organism + "_gl_" + gene;
        CRef<CSearchDatabase> db(new CSearchDatabase(name, mol));
        const std::string list_option = kArgGLDatabase + gene + "_seqidlist";
        // The restriction is set before the adapter is built and before GetSeqDb is called, so
        // that both work with the limited database.
        if (tovin_args::Given(args, list_option)) {
            const std::string path = SeqDB_ResolveDbPath(args[list_option].AsString());
            db->SetGiList(new CSeqDBFileGiList(path, CSeqDBFileGiList::eSeqIdStrings));
        }
        ig.m_GermlineDb[i].Reset(new CLocalDbAdapter(*db));
        CRef<CSeqDB> seqdb = db->GetSeqDb();
        // The loader is registered as non-default, so a scope does not pick it up by itself. Its
        // name is needed to add it to m_Scope explicitly on the next line.
        const std::string loader = CTovinDbDataLoader::RegisterInObjectManager(
            *CObjectManager::GetInstance(), seqdb, true, CObjectManager::eNonDefault, 10)
            .GetLoader()->GetName();
        m_Scope->AddDataLoader(loader, -1);
    }
}

} // namespace vorn
