/*
 * Declares the command-line options of the search programs and carries their values into the
 * search options. Work runs in two phases: the option classes first add their arguments to one
 * CArgDescriptions, and after parsing they copy what was given into a CTovinOptions object or keep
 * it in their own members, as with streams, threads and output format. CTovinAppArgs holds the
 * list of these classes and drives both phases in list order, so a class can see what an earlier
 * one wrote to the options. It starts either from a new options handle made for a task or from one
 * already taken from a search strategy, and validates the result at the end. The constraint
 * classes check single values as text while the command line is parsed.
 */
#include <algo/tovin/tovininput/tovin_args.hpp>

#include <algo/tovin/api/objmgr_query_data.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/api/tovin_options_factory.hpp>
#include <algo/tovin/api/tovin_version.hpp>
#include <algo/tovin/core/tovin_def.hpp>
#include <algo/tovin/core/tovin_filter.hpp>
#include <algo/tovin/core/tovin_options.hpp>
#include <algo/tovin/core/tovin_stat.hpp>
#include <algo/tovin/tovininput/tovin_input_aux.hpp>
#include <algo/winmask/seq_masker_istat.hpp>
#include <corelib/vorn_system.hpp>
#include <corelib/vornenv.hpp>
#include <corelib/vornstr.hpp>
#include <objtools/align_format/tabular.hpp>
#include <objtools/tovin/seqdb_reader/seqdbcommon.hpp>
#include <util/compress/stream_util.hpp>

#include <map>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

namespace vorn {
namespace tovin {

// Option names are written without the leading dash. Declaration, dependencies and extraction use
// the same constants, so a changed string renames the option in all three. Messages that spell a
// name out, such as "-num_descriptions", have to be changed by hand.
const std::string kArgQuery("query");
// A dash stands for standard input, and s_CheckQueryFile tests for this very text.
const std::string kDfltArgQuery("-");
const std::string kArgOutput("out");
const std::string kArgOutputGzip("gzo");
const std::string kArgDb("db");
const std::string kArgSubject("subject");
const std::string kArgDbSize("dbsize");
const std::string kArgDbType("dbtype");
const std::string kArgGiList("gilist");
const std::string kArgDbTitle("title");
const std::string kArgSeqIdList("seqidlist");
const std::string kArgNegativeGiList("negative_gilist");
const std::string kArgNegativeSeqidList("negative_seqidlist");
const std::string kArgDbSoftMask("db_soft_mask");
const std::string kArgDbHardMask("db_hard_mask");
const std::string kArgPorvaneQuery("porvane_query");
const std::string kArgInputSearchStrategy("import_search_strategy");
const std::string kArgOutputSearchStrategy("export_search_strategy");
const std::string kArgRemote("remote");
const std::string kArgNumThreads("num_threads");
const std::string kArgRid("rid");
const std::string kArgArchive("archive");
const std::string kArgLineLength("line_length");

const std::string kArgQueryLocation("query_loc");
const std::string kArgSubjectLocation("subject_loc");
const std::string kArgStrand("strand");
// The default is also one of the values the strand constraint accepts, and the fallback that
// extraction uses when the option is not declared.
const std::string kDfltArgStrand("both");
const std::string kArgUseLCaseMasking("lcase_masking");
const std::string kArgParseDeflines("parse_deflines");
const std::string kArgQueryGeneticCode("query_gencode");
const std::string kArgDbGeneticCode("db_gencode");

const std::string kTask("task");
const std::string kArgEvalue("evalue");
const std::string kArgMatrixName("matrix");
const std::string kArgGapOpen("gapopen");
const std::string kArgGapExtend("gapextend");
const std::string kArgMismatch("penalty");
const std::string kArgMatch("reward");
const std::string kArgWordSize("word_size");
const std::string kArgWordScoreThreshold("threshold");
const std::string kArgComplexityAdj("complexity_adjust");
const std::string kArgMaskLevel("mask_level");
const std::string kDfltArgMaskLevel("-1");
const std::string kArgMinRawGappedScore("min_raw_gapped_score");
const std::string kArgFrameShiftPenalty("frame_shift_penalty");
const std::string kArgMaxIntronLength("max_intron_length");
const std::string kArgUngapped("ungapped");
const std::string kArgUseSWTraceback("use_sw_tback");
const std::string kArgNoGreedyExtension("no_greedy");
const std::string kArgOffDiagonalRange("off_diagonal_range");

const std::string kArgUngappedXDropoff("xdrop_ungap");
const std::string kArgGappedXDropoff("xdrop_gap");
const std::string kArgFinalGappedXDropoff("xdrop_gap_final");
const std::string kArgWindowSize("window_size");
const std::string kArgGapTrigger("gap_trigger");
const std::string kArgEffSearchSpace("searchsp");
const std::string kArgSumStats("sum_stats");
const std::string kArgCompBasedStats("comp_based_stats");
const std::string kDfltArgCompBasedStats("2");
// x_IssueWarningsForIgnoredOptions takes this as the silent default for RPS programs and the value
// above for the others.
const std::string kDfltArgCompBasedStatsDelta("1");
const std::string kDfltArgCompBasedStatsRPS("1");

const std::string kArgMaxTargetSequences("max_target_seqs");
const std::string kArgMaxHSPsPerSubject("max_hsps");
const std::string kArgCullingLimit("culling_limit");
const std::string kArgBestHitOverhang("best_hit_overhang");
const std::string kArgBestHitScoreEdge("best_hit_score_edge");
const std::string kArgPercentIdentity("perc_identity");
const std::string kArgQueryCovHspPerc("qcov_hsp_perc");

// The DUST parameters of the nucleotide filter, which the protein engine
// does not carry.
static const int kDustLevel = 20;
static const int kDustWindow = 64;
static const int kDustLinker = 1;

const std::string kArgSegFiltering("seg");
const std::string kArgDustFiltering("dust");
// The parts are joined by single blanks in the order window, locut, hicut, which is the order in
// which CFilteringArgs reads them back.
const std::string kDfltArgSegFiltering(NStr::IntToString(kSegWindow) + " " +
                                       NStr::DoubleToString(kSegLocut) + " " +
                                       NStr::DoubleToString(kSegHicut));
// With the constants above this gives "20 64 1": level, window and linker, in the form that
// s_FilteringFields splits again.
const std::string kDfltArgDustFiltering(NStr::IntToString(kDustLevel) + " " +
                                        NStr::IntToString(kDustWindow) + " " +
                                        NStr::IntToString(kDustLinker));
const std::string kDfltArgNoFiltering("no");
const std::string kDfltArgApplyFiltering("yes");
const std::string kArgFilteringDb("filtering_db");
const std::string kArgWindowMaskerTaxId("window_masker_taxid");
const std::string kArgWindowMaskerDatabase("window_masker_db");
const std::string kArgLookupTableMaskingOnly("soft_masking");
const std::string kDfltArgLookupTableMaskingOnlyProt("false");
const std::string kDfltArgLookupTableMaskingOnlyNucl("true");

const std::string kArgPSINumIterations("num_iterations");
const std::string kArgPSIInputChkPntFile("in_pssm");
const std::string kArgPSIOutputChkPntFile("out_pssm");
const std::string kArgAsciiPssmOutputFile("out_ascii_pssm");
const std::string kArgMSAInputFile("in_msa");
const std::string kArgIgnoreMsaMaster("ignore_msa_master");
const std::string kArgMSAMasterIndex("msa_master_idx");
const std::string kArgPSIPseudocount("pseudocount");
const std::string kArgPSIInclusionEThreshold("inclusion_ethresh");
const std::string kArgSaveLastPssm("save_pssm_after_last_round");
const std::string kArgSaveAllPssms("save_each_pssm");
const std::string kArgPHIPatternFile("phi_pattern");
const std::string kArgRpsDb("rpsdb");
const std::string kDfltArgRpsDb("kvx_delta");
const std::string kArgDomainInclusionEThreshold("domain_inclusion_ethresh");
const std::string kArgShowDomainHits("show_domain_hits");

const std::string kArgGLSubject("germline_sequence_");
const std::string kArgGLDatabase("germline_db_");
const std::string kArgGLNumAlign("num_alignments_");
const std::string kArgGLChainType("auxiliary_data");
const std::string kArgGLOrigin("organism");
const std::string kArgGLDomainSystem("domain_system");
const std::string kArgGLFocusV("focus_on_V_segment");
const std::string kArgExtendAlign("extend_align5end");
const std::string kArgDetectOverlap("allow_vdj_overlap");
const std::string kArgMinVLength("min_V_length");
const std::string kArgMinJLength("min_J_length");
const std::string kArgNumClonotype("num_clonotype");
const std::string kArgClonotypeFile("clonotype_out");
const std::string kArgTranslate("show_translation");
const std::string kArgMinDMatch("min_D_match");
const std::string kArgDPenalty("D_penalty");
const std::string kArgJPenalty("J_penalty");
const std::string kArgIgSeqType("ig_seqtype");

const std::string kArgDMQTemplateType("template_type");
const std::string kArgDMQTemplateLength("template_length");
const std::string kArgUseIndex("use_index");
const std::string kArgIndexName("index_name");
const std::string kArgOldStyleIndex("old_style_index");
const std::string kDfltArgOldStyleIndex("true");
const std::string kArgJDistance("thresh");
const std::string kDfltArgJDistance("0.1");
const std::string kArgMinHits("min_hits");
const std::string kDfltArgMinHits("0");
const std::string kArgCandidateSeqs("candidates");
const std::string kDfltArgCandidateSeqs("1000");
const std::string kArgPaired("paired");
const std::string kArgScore("score");
const std::string kArgLimitLookup("limit_lookup");
const std::string kArgSplice("splice");
const std::string kArgLookupStride("lookup_stride");
const std::string kArgInputFormat("infmt");
const std::string kArgQualityFilter("validate_seqs");
const std::string kArgQueryMate("query_mate");
const std::string kArgRefType("reftype");
const std::string kArgHalvoAccession("halvo");
const std::string kArgEnableHalvoCache("halvo_cache");
const std::string kArgNoReadIdTrim("no_query_id_trim");
const std::string kArgNoUnaligned("no_unaligned");
const std::string kArgMaxEditDist("max_edit_dist");

} // namespace tovin

using namespace tovin;
using namespace align_format;

namespace {

typedef CArgDescriptions CD;

/// Declared, and given or defaulted (a flag: set).
bool s_Given(const CArgs& args, const std::string& name)
{
    // The declaration is tested first because programs combine the option classes differently, so
    // a name used here may be unknown to the parser. The value is looked up only for declared
    // names. Since a default counts as a value, this does not tell whether the user typed the
    // option.
    return args.Exist(name) && args[name].HasValue();
}

/// The last line of a numeric option's help: "Default = `N'".
std::string s_DefaultLine(unsigned long value)
{
    return "Default = `" + NStr::ULongToString(value) + "'";
}

/// The largest X-drop in bits an option may ask for.
const double kMaxXDropoffBits = 1e6;

// Callers rely on this never returning. After the check in s_FilteringFields, for example, the
// caller indexes three fields without a test of its own.
[[noreturn]] void s_InvalidInput(const std::string& msg)
{
    VORN_THROW_EX(nullptr, CInputException, eInvalidInput, msg, eDiag_Error);
}

/// ".gz" at the end, in any case, after at least one other character.
bool s_IsGzipName(const std::string& name)
{
    // The length is tested before the suffix is cut out, because for a shorter name the unsigned
    // subtraction would wrap around and substr would throw.
    return name.size() >= 3 && NStr::EqualNocase(name.substr(name.size() - 3), ".gz");
}

/// The filtering help: the lead, then the three accepted forms.
std::string s_FilteringHelp(const std::string& lead, const std::string& format)
{
    // For SEG the result reads "Filter query sequence with SEG (Format: 'yes', 'window locut
    // hicut', or 'no' to disable)".
    return lead + " (Format: '" + kDfltArgApplyFiltering + "', '" + format + "', or '" +
           kDfltArgNoFiltering + "' to disable)";
}

} // namespace


// ---------------------------------------------------------------- constraints

bool CArgAllowValuesGreaterThanOrEqual::Verify(const std::string& value) const
{
    // The value is compared as a double, so the same class serves integer and real options. The
    // bound itself is accepted: with a minimum of 0, "0" passes and "-1" does not.
    return NStr::StringToDouble(value) >= m_MinValue;
}

std::string CArgAllowValuesGreaterThanOrEqual::GetUsage(void) const
{
    return ">=" + NStr::DoubleToString(m_MinValue);
}

bool CArgAllowValuesLessThanOrEqual::Verify(const std::string& value) const
{
    // This mirrors the lower-bound class; a value equal to the maximum passes.
    return NStr::StringToDouble(value) <= m_MaxValue;
}

std::string CArgAllowValuesLessThanOrEqual::GetUsage(void) const
{
    return "<=" + NStr::DoubleToString(m_MaxValue);
}

bool CArgAllowValuesBetween::Verify(const std::string& value) const
{
    // One conversion serves both forms. With bounds 1 and 8 the inclusive form accepts 1 and 8,
    // while the exclusive form refuses both and accepts what lies between them.
    const double x = NStr::StringToDouble(value);
    return m_Inclusive ? (m_MinValue <= x && x <= m_MaxValue)
                       : (m_MinValue < x && x < m_MaxValue);
}

std::string CArgAllowValuesBetween::GetUsage(void) const
{
    // The text shows which form is in force: "(>=1 and =<8)" for an inclusive range and "(>1 and
    // <8)" for an exclusive one.
    const std::string lo = NStr::DoubleToString(m_MinValue);
    const std::string hi = NStr::DoubleToString(m_MaxValue);
    return m_Inclusive ? "(>=" + lo + " and =<" + hi + ")" : "(>" + lo + " and <" + hi + ")";
}

bool CArgAllowIntegerSet::Verify(const std::string& value) const
{
    // The text is turned into a number before the lookup, so the set is searched by value and not
    // by spelling.
    return m_AllowedValues.count(NStr::StringToInt(value)) != 0;
}

std::string CArgAllowIntegerSet::GetUsage(void) const
{
    // Each value is quoted and followed by a blank, so the set 1, 2 reads "Permissible values: '1'
    // '2' " with a blank at the end.
    std::string usage("Permissible values: ");
    for (int v : m_AllowedValues)
        usage += "'" + NStr::IntToString(v) + "' ";
    return usage;
}

bool CArgAllowStringSet::Verify(const std::string& value) const
{
    return m_AllowedValues.count(value) != 0;
}

std::string CArgAllowStringSet::GetUsage(void) const
{
    std::string usage("Permissible values: ");
    for (const std::string& v : m_AllowedValues)
        usage += "'" + v + "' ";
    return usage;
}

bool CArgAllowGeneticCodeInteger::Verify(const std::string& value) const
{
    // The accepted codes have gaps: 7, 8 and 17 to 20 are refused. The ranges are written out
    // again in GetUsage, so a code added here must be added there too.
    static const std::set<int> kCodes{1,  2,  3,  4,  5,  6,  9,  10, 11, 12,
                                      13, 14, 15, 16, 21, 22, 23, 24, 25};
    return kCodes.count(NStr::StringToInt(value)) != 0;
}

std::string CArgAllowGeneticCodeInteger::GetUsage(void) const
{
    return "values between: 1-6, 9-16, 21-25";
}


// ---------------------------------------------------------------- option classes

void ITovinCmdLineArgs::ExtractAlgorithmOptions(const CArgs&, CTovinOptions&)
{
}


// The null input stream has a meaning: extraction opens the query file only while it is still
// null.
CStdCmdLineArgs::CStdCmdLineArgs(void)
    : m_InputStream(nullptr), m_OutputStream(nullptr), m_GzipEnabled(false),
      m_HalvoEnabled(false)
{
}

// The compression streams wrap files that the parsed arguments hand out by reference. Those
// arguments therefore have to live at least as long as this object.
CStdCmdLineArgs::~CStdCmdLineArgs(void)
{
    m_QueryTmpFile.Reset();
    m_CompressOStream.reset();
    m_DecompressIStream.reset();
}

// The gzip and Halvo switches must be set before this runs, since they decide which options exist
// at all. Extraction copes with a missing option through s_Given. The group is set back to the
// unnamed one at the end, so that later declarations do not land in this one.
void CStdCmdLineArgs::SetArgumentDescriptions(CArgDescriptions& arg_desc)
{
    arg_desc.SetCurrentGroup("Input query options");
    arg_desc.AddDefaultKey(kArgQuery, "input_file", "Input file name", CD::eInputFile,
                           kDfltArgQuery);
    if (m_HalvoEnabled) {
        arg_desc.AddOptionalKey(kArgHalvoAccession, "accession",
                                "Comma-separated Halvo accessions", CD::eString);
        arg_desc.SetDependency(kArgHalvoAccession, CD::eExcludes, kArgQuery);
    }
    arg_desc.SetCurrentGroup("General search options");
    arg_desc.AddDefaultKey(kArgOutput, "output_file", "Output file name", CD::eOutputFile, "-");
    if (m_GzipEnabled)
        arg_desc.AddFlag(kArgOutputGzip, "Output will be compressed");
    arg_desc.SetCurrentGroup("");
}

namespace {

/// The query file must be readable text.  That no output replaces it is
/// the program's check, made with its other inputs before this opens one.
void s_CheckQueryFile(const CArgs& args)
{
    if (!s_Given(args, kArgQuery))
        return;
    const std::string& query = args[kArgQuery].AsString();
    struct stat query_info;
    // Standard input has no path to look up, so its descriptor is examined instead. A failed
    // lookup is passed over here, and only something known to be a directory is refused. On Linux
    // a directory can be opened as a stream and then yields no data, which would look like an
    // empty query.
    const bool query_known = query == "-" ? fstat(STDIN_FILENO, &query_info) == 0
                                          : stat(query.c_str(), &query_info) == 0;
    if (query_known && S_ISDIR(query_info.st_mode))
        s_InvalidInput("Query input " + query + " is a directory");
}

}  // namespace

// Input is opened once, but the output stream is set on each call. If SetInputStream has already
// supplied queries, they stay in use even though the query option has a default value.
void CStdCmdLineArgs::ExtractAlgorithmOptions(const CArgs& args, CTovinOptions&)
{
    s_CheckQueryFile(args);
    if (s_Given(args, kArgQuery) && m_InputStream == nullptr) {
        // Compression is recognized by the file name alone, so standard input is read as it comes.
        // The concatenated mode is for files made of several gzip members joined together.
        if (m_GzipEnabled && s_IsGzipName(args[kArgQuery].AsString())) {
            m_DecompressIStream.reset(new CDecompressIStream(
                args[kArgQuery].AsInputFile(), CCompressStream::eGZipConcatenated));
            m_InputStream = m_DecompressIStream.get();
        } else {
            m_InputStream = &args[kArgQuery].AsInputFile();
        }
    }
    if (s_Given(args, kArgOutputGzip)) {
        // An earlier compressor is destroyed before a new one is made over the same output file,
        // so that two of them never write to it at once.
        m_CompressOStream.reset();
        m_CompressOStream.reset(
            new CCompressOStream(args[kArgOutput].AsOutputFile(), CCompressStream::eGZipFile));
        m_OutputStream = m_CompressOStream.get();
    } else if (args.Exist(kArgOutput)) {
        m_OutputStream = &args[kArgOutput].AsOutputFile();
    }
}

CVornIstream& CStdCmdLineArgs::GetInputStream(void) const
{
    // Only after the extraction or a strategy's queries: a caller's mistake.
    if (m_InputStream == nullptr)
        throw std::logic_error("query input stream asked for before it was opened");
    return *m_InputStream;
}

// Takes the queries from a temporary file, such as one written for an imported strategy. The
// reference is stored first because the raw stream pointer taken from the file is good only while
// the file object lives.
CVornIstream& CStdCmdLineArgs::SetInputStream(CRef<CTmpFile> input_file)
{
    m_QueryTmpFile = input_file;
    m_InputStream = &m_QueryTmpFile->AsInputFile(CTmpFile::eExistingThrow);
    return *m_InputStream;
}


void CSearchStrategyArgs::SetArgumentDescriptions(CArgDescriptions& arg_desc)
{
    arg_desc.SetCurrentGroup("Search strategy options");
    arg_desc.AddOptionalKey(kArgInputSearchStrategy, "filename", "Search strategy to use",
                            CD::eInputFile);
    // Importing and exporting a strategy exclude each other, so a run either starts from a saved
    // strategy or records its own.
    arg_desc.SetDependency(kArgInputSearchStrategy, CD::eExcludes, kArgOutputSearchStrategy);
    arg_desc.AddOptionalKey(kArgOutputSearchStrategy, "filename",
                            "File name to record the search strategy used", CD::eOutputFile);
    arg_desc.SetCurrentGroup("");
}

// Nothing goes into the search options here. The strategy files are reached through the two stream
// getters that follow.
void CSearchStrategyArgs::ExtractAlgorithmOptions(const CArgs&, CTovinOptions&)
{
}

// Null means that the option was not given, and callers use the result as that test as well.
CVornIstream* CSearchStrategyArgs::GetImportStream(const CArgs& args) const
{
    return s_Given(args, kArgInputSearchStrategy) ? &args[kArgInputSearchStrategy].AsInputFile()
                                                  : nullptr;
}

// A result other than null also makes CTovinAppArgs::SetOptions choose options for both local and
// remote use.
CVornOstream* CSearchStrategyArgs::GetExportStream(const CArgs& args) const
{
    return s_Given(args, kArgOutputSearchStrategy)
               ? &args[kArgOutputSearchStrategy].AsOutputFile()
               : nullptr;
}


void CProgramDescriptionArgs::SetArgumentDescriptions(CArgDescriptions& arg_desc)
{
    arg_desc.SetUsageContext(m_ProgName, m_ProgDesc + " " + CTovinVersion().Print(), false, 78);
}


// The protein flag is only a starting value: SetSubjects and extraction both replace it. Masking
// support is off at first and has to be switched on before the options are declared, or the two
// masking options will not exist.
CTovinDatabaseArgs::CTovinDatabaseArgs(bool request_mol_type, bool is_rpstovin, bool is_igtovin,
                                       bool is_mapper, bool is_kmer)
    : m_RequestMoleculeType(request_mol_type), m_IsProfileDatabase(is_rpstovin),
      m_IsIgSearch(is_igtovin), m_IsProtein(true), m_IsMapping(is_mapper),
      m_NoSubjects(is_kmer), m_SupportsDatabaseMasking(false)
{
}

CTovinDatabaseArgs::~CTovinDatabaseArgs(void)
{
}

// Lets a program supply subjects it read itself. They stay in place until extraction meets a
// subject option, which replaces factory and scope together. Extraction also sets the protein flag
// again from the program type.
void CTovinDatabaseArgs::SetSubjects(CRef<IQueryFactory> subjects, CRef<objects::CScope> scope,
                                     bool is_protein)
{
    m_Subjects = subjects;
    m_SubjectScope = scope;
    m_IsProtein = is_protein;
}

CRef<IQueryFactory> CTovinDatabaseArgs::GetSubjects(void) const
{
    return m_Subjects;
}

CRef<objects::CScope> CTovinDatabaseArgs::GetSubjectScope(void) const
{
    return m_SubjectScope;
}

// This can be asked without an object. CTovinAppArgs uses it to decide whether the database of an
// imported strategy is to be replaced.
bool CTovinDatabaseArgs::HasBeenSet(const CArgs& args)
{
    return s_Given(args, kArgDb) || s_Given(args, kArgSubject);
}

void CTovinDatabaseArgs::SetArgumentDescriptions(CArgDescriptions& arg_desc)
{
    arg_desc.SetCurrentGroup("General search options");
    arg_desc.AddOptionalKey(kArgDb, "database_name", "TOVIN database name", CD::eString);
    arg_desc.SetCurrentGroup("");

    if (m_RequestMoleculeType) {
        arg_desc.AddKey(kArgDbType, "database_type", "TOVIN database molecule type",
                        CD::eString);
        arg_desc.SetConstraint(kArgDbType, new CArgAllow_Strings{"nucl", "prot"});
    }

    // These options describe a database and make no sense with subject sequences. The list is used
    // below to exclude them against both the subject file and the subject range. The masking names
    // join it only when they will be declared.
    std::vector<std::string> database_args{kArgDb, kArgGiList, kArgSeqIdList,
                                           kArgNegativeGiList, kArgNegativeSeqidList};
    if (m_SupportsDatabaseMasking) {
        database_args.push_back(kArgDbSoftMask);
        database_args.push_back(kArgDbHardMask);
    }

    if (!m_IsMapping) {
        arg_desc.SetCurrentGroup("Statistical options");
        arg_desc.AddOptionalKey(kArgDbSize, "num_letters", "Effective length of the database ",
                                CD::eInt8);
        // A negative length turns every e-value into 0.
        arg_desc.SetConstraint(kArgDbSize, new CArgAllowValuesGreaterThanOrEqual(0));
    }

    arg_desc.SetCurrentGroup("Restrict search or results");
    if (!m_IsProfileDatabase) {
        arg_desc.AddOptionalKey(kArgGiList, "filename",
                                "Restrict search of database to list of GI's", CD::eString);
        arg_desc.AddOptionalKey(kArgSeqIdList, "filename",
                                "Restrict search of database to list of SeqId's", CD::eString);
        arg_desc.AddOptionalKey(kArgNegativeGiList, "filename",
                                "Restrict search of database to everything except the listed GIs",
                                CD::eString);
        arg_desc.AddOptionalKey(kArgNegativeSeqidList, "filename",
                                "Restrict search of database to everything except the listed "
                                "SeqIDs",
                                CD::eString);
        arg_desc.SetDependency(kArgGiList, CD::eExcludes, kArgNegativeGiList);
        arg_desc.SetDependency(kArgGiList, CD::eExcludes, kArgSeqIdList);
        arg_desc.SetDependency(kArgGiList, CD::eExcludes, kArgNegativeSeqidList);
        arg_desc.SetDependency(kArgSeqIdList, CD::eExcludes, kArgNegativeGiList);
        arg_desc.SetDependency(kArgSeqIdList, CD::eExcludes, kArgNegativeSeqidList);
        // Id lists cannot be combined with a remote search, whichever of the four is used.
        for (const std::string& name : {kArgGiList, kArgSeqIdList, kArgNegativeGiList,
                                        kArgNegativeSeqidList})
            arg_desc.SetDependency(name, CD::eExcludes, kArgRemote);
    }
    if (!m_IsMapping) {
        arg_desc.AddOptionalKey(kArgPorvaneQuery, "porvane_query",
                                "Restrict search with the given Porvane query", CD::eString);
        // A Porvane query is accepted only for remote searches, so giving it alone is already an
        // error at parsing.
        arg_desc.SetDependency(kArgPorvaneQuery, CD::eRequires, kArgRemote);
    }
    if (m_SupportsDatabaseMasking) {
        arg_desc.AddOptionalKey(kArgDbSoftMask, "filtering_algorithm",
                                "Filtering algorithm ID to apply to the TOVIN database as soft "
                                "masking",
                                CD::eString);
        // Soft and hard masking exclude each other. Extraction relies on this and looks for the
        // hard one only when the soft one is absent.
        arg_desc.SetDependency(kArgDbSoftMask, CD::eExcludes, kArgDbHardMask);
        arg_desc.AddOptionalKey(kArgDbHardMask, "filtering_algorithm",
                                "Filtering algorithm ID to apply to the TOVIN database as hard "
                                "masking",
                                CD::eString);
    }
    if (!m_IsProfileDatabase && !m_NoSubjects) {
        arg_desc.SetCurrentGroup("TOVIN-2-Sequences options");
        arg_desc.AddOptionalKey(kArgSubject, "subject_input_file",
                                "Subject sequence(s) to search", CD::eInputFile);
        // The subject file is excluded against each database option in turn, and the subject range
        // likewise further down. A range typed beside a database is thus refused instead of being
        // ignored.
        for (const std::string& name : database_args)
            arg_desc.SetDependency(kArgSubject, CD::eExcludes, name);
        arg_desc.AddOptionalKey(kArgSubjectLocation, "range",
                                "Location on the subject sequence in 1-based offsets (Format: "
                                "start-stop)",
                                CD::eString);
        for (const std::string& name : database_args)
            arg_desc.SetDependency(kArgSubjectLocation, CD::eExcludes, name);
        arg_desc.SetDependency(kArgSubjectLocation, CD::eExcludes, kArgRemote);
    }
    arg_desc.SetCurrentGroup("");
}

// Fills in either a search database or a set of subjects, never both in one call, and afterwards
// the database length. The database is tried first.
void CTovinDatabaseArgs::ExtractAlgorithmOptions(const CArgs& args, CTovinOptions& options)
{
    // The molecule type follows from the program and is needed before anything is opened: it
    // selects the kind of database and the way subject sequences are read.
    m_IsProtein = !Tovin_SubjectIsNucleotide(options.GetProgramType());

    if (s_Given(args, kArgDb)) {
        m_SearchDatabase.Reset(new CSearchDatabase(
            args[kArgDb].AsString(), m_IsProtein ? CSearchDatabase::eProteinDatabase
                                                 : CSearchDatabase::eNucleotideDatabase));
        // The name is first resolved through the database search path, so a list file may be named
        // like a database instead of by its full path. GI lists hold GIs only, while lists of
        // sequence ids are read as mixed.
        auto id_list = [&args](const std::string& name, CSeqDBFileGiList::EIdType kind) {
            return new CSeqDBFileGiList(SeqDB_ResolveDbPath(args[name].AsString()), kind);
        };
        // At most one list is applied, in the order of this chain: GIs, excluded GIs, sequence
        // ids, excluded sequence ids.
        if (s_Given(args, kArgGiList)) {
            m_SearchDatabase->SetGiList(id_list(kArgGiList, CSeqDBFileGiList::eGiIds));
        } else if (s_Given(args, kArgNegativeGiList)) {
            m_SearchDatabase->SetNegativeGiList(
                id_list(kArgNegativeGiList, CSeqDBFileGiList::eGiIds));
        } else if (s_Given(args, kArgSeqIdList)) {
            m_SearchDatabase->SetGiList(id_list(kArgSeqIdList, CSeqDBFileGiList::eMixedIds));
        } else if (s_Given(args, kArgNegativeSeqidList)) {
            m_SearchDatabase->SetNegativeGiList(
                id_list(kArgNegativeSeqidList, CSeqDBFileGiList::eMixedIds));
        }
        if (s_Given(args, kArgPorvaneQuery))
            m_SearchDatabase->SetPorvaneQueryLimitation(args[kArgPorvaneQuery].AsString());
        if (s_Given(args, kArgDbSoftMask)) {
            m_SearchDatabase->SetFilteringAlgorithm(args[kArgDbSoftMask].AsString(),
                                                    eSoftSubjectMasking);
        } else if (s_Given(args, kArgDbHardMask)) {
            m_SearchDatabase->SetFilteringAlgorithm(args[kArgDbHardMask].AsString(),
                                                    eHardSubjectMasking);
        }
    } else if (s_Given(args, kArgSubject)) {
        CVornIstream* in = &args[kArgSubject].AsInputFile();
        // The decompressing stream is owned at this level because the reader below still uses it
        // through a plain pointer. Declared inside the condition, it would be gone before the
        // first read.
        std::unique_ptr<CVornIstream> decompressed;
        if (m_IsMapping && s_IsGzipName(args[kArgSubject].AsString())) {
            decompressed.reset(new CDecompressIStream(*in, CCompressStream::eGZipConcatenated));
            in = decompressed.get();
        }
        TSeqRange subj_range;
        if (s_Given(args, kArgSubjectLocation)) {
            subj_range = ParseSequenceRange(args[kArgSubjectLocation].AsString(),
                                            "Invalid specification of subject location");
        }
        // The flag is declared by another option class, which a program may leave out; the
        // deflines are then not parsed.
        const bool parse_deflines =
            args.Exist(kArgParseDeflines) ? bool(args[kArgParseDeflines]) : false;
        const bool use_lcase_masks = s_Given(args, kArgUseLCaseMasking);
        CRef<CTovinQueryVector> subjects;
        // One call fills the subject vector and returns the scope that holds its sequences. The
        // scope is kept in a member so that it lives on with the factory made from the vector.
        m_SubjectScope = ReadSequencesToTovin(*in, m_IsProtein, subj_range, parse_deflines,
                                              use_lcase_masks, subjects, m_IsMapping);
        m_Subjects.Reset(new CObjMgr_QueryFactory(*subjects));
    } else if (!m_IsIgSearch) {
        // An Ig search may go on without either option. For other programs a missing target is the
        // user's error, which is why CTovinAppArgs skips this method when an imported strategy
        // already brings a database.
        s_InvalidInput("Either a TOVIN database or subject sequence(s) must be specified");
    }

    // An effective search space already in the options takes precedence over the database length.
    // Whether one is there depends on the class order, because CGenericSearchArgs is what reads it
    // from the command line.
    if (options.GetEffectiveSearchSpace() == 0 && s_Given(args, kArgDbSize))
        options.SetDbLength(args[kArgDbSize].AsInt8());
}


void CMTArgs::SetArgumentDescriptions(CArgDescriptions& arg_desc)
{
    const size_t cpus = GetCpuCount();
    // The default must satisfy the constraint declared below, which ends at the number of
    // processors. With 8 processors a preset of 16 becomes 8 and a preset of 4 stays 4. A preset
    // of 1 is used as it is.
    const size_t dflt = m_NumThreads == 1 ? 1 : std::min(cpus, m_NumThreads);
    arg_desc.SetCurrentGroup("Miscellaneous options");
    arg_desc.AddDefaultKey(kArgNumThreads, "int_value",
                           "Number of threads (CPUs) to use in the TOVIN search", CD::eInteger,
                           NStr::SizetToString(dflt));
    arg_desc.SetConstraint(kArgNumThreads, new CArgAllowValuesBetween(1, double(cpus), true));
    arg_desc.SetDependency(kArgNumThreads, CD::eExcludes, kArgRemote);
    arg_desc.SetCurrentGroup("");
}

void CMTArgs::ExtractAlgorithmOptions(const CArgs& args, CTovinOptions&)
{
    if (s_Given(args, kArgNumThreads))
        m_NumThreads = size_t(args[kArgNumThreads].AsInteger());
    // Searches against subject sequences run on one thread. The test comes after the option is
    // read, so it also catches a default above 1 and warns about it even if the user typed no
    // thread count.
    if (s_Given(args, kArgSubject) && m_NumThreads != 1) {
        m_NumThreads = 1;
        LOG_POST(Warning << "'" << kArgNumThreads << "' is currently ignored when '"
                         << kArgSubject << "' is specified.");
    }
}


void CRemoteArgs::SetArgumentDescriptions(CArgDescriptions& arg_desc)
{
    arg_desc.SetCurrentGroup("Miscellaneous options");
    // The flag is declared with true as its set value, so leaving it out reads as false.
    arg_desc.AddFlag(kArgRemote, "Execute search remotely?", true);
    arg_desc.SetCurrentGroup("");
}

void CRemoteArgs::ExtractAlgorithmOptions(const CArgs& args, CTovinOptions&)
{
    // A program that does not declare the flag keeps the value the object already had.
    if (args.Exist(kArgRemote))
        m_IsRemote = bool(args[kArgRemote]);
}


void CDebugArgs::SetArgumentDescriptions(CArgDescriptions&)
{
}


void CGenericSearchArgs::SetArgumentDescriptions(CArgDescriptions& arg_desc)
{
    arg_desc.SetCurrentGroup("General search options");
    // The default depends on the program: 1 for Ig searches with protein queries, 20 for Ig
    // searches with nucleotide queries, and 10 for the others.
    const double evalue = m_IsIgSearch ? (m_QueryIsProtein ? 1.0 : 20.0) : 10.0;
    arg_desc.AddDefaultKey(kArgEvalue, "evalue",
                           "Expectation value (E) threshold for saving hits ", CD::eDouble,
                           NStr::DoubleToString(evalue));
    // Profile searches get neither a word size nor gap costs on the command line. Programs with
    // ungapped translated searches keep the word size but lose the gap costs and, further down,
    // the two gapped X-drop options.
    if (!m_IsProfileSearch) {
        arg_desc.AddOptionalKey(kArgWordSize, "int_value",
                                m_QueryIsProtein
                                    ? "Word size for wordfinder algorithm"
                                    : "Word size for wordfinder algorithm (length of best "
                                      "perfect match)",
                                CD::eInteger);
        // The shortest word is 2 for protein queries and 4 for nucleotide queries.
        arg_desc.SetConstraint(kArgWordSize,
                               new CArgAllowValuesGreaterThanOrEqual(m_QueryIsProtein ? 2 : 4));
        if (!m_IsUngappedTranslated) {
            arg_desc.AddOptionalKey(kArgGapOpen, "open_penalty", "Cost to open a gap",
                                    CD::eInteger);
            arg_desc.AddOptionalKey(kArgGapExtend, "extend_penalty", "Cost to extend a gap",
                                    CD::eInteger);
        }
    }

    arg_desc.SetCurrentGroup("Restrict search or results");
    if (m_ShowPercIdentity && !m_IsIgSearch) {
        arg_desc.AddOptionalKey(kArgPercentIdentity, "float_value", "Percent identity",
                                CD::eDouble);
        arg_desc.SetConstraint(kArgPercentIdentity, new CArgAllow_Doubles(0.0, 100.0));
    }
    arg_desc.AddOptionalKey(kArgQueryCovHspPerc, "float_value", "Percent query coverage per hsp",
                            CD::eDouble);
    arg_desc.SetConstraint(kArgQueryCovHspPerc, new CArgAllow_Doubles(0.0, 100.0));
    arg_desc.AddOptionalKey(kArgMaxHSPsPerSubject, "int_value",
                            "Set maximum number of HSPs per subject sequence to save for each "
                            "query",
                            CD::eInteger);
    arg_desc.SetConstraint(kArgMaxHSPsPerSubject, new CArgAllowValuesGreaterThanOrEqual(1));

    arg_desc.SetCurrentGroup("Extension options");
    // Positive; the bound lies far above any useful X-drop and keeps the
    // raw values, scaled as the scores are, within the engine's integers.
    arg_desc.AddOptionalKey(kArgUngappedXDropoff, "float_value",
                            "X-dropoff value (in bits) for ungapped extensions", CD::eDouble);
    arg_desc.SetConstraint(kArgUngappedXDropoff, new CArgAllowValuesBetween(0, kMaxXDropoffBits));
    if (!m_IsUngappedTranslated) {
        arg_desc.AddOptionalKey(kArgGappedXDropoff, "float_value",
                                "X-dropoff value (in bits) for preliminary gapped extensions",
                                CD::eDouble);
        arg_desc.SetConstraint(kArgGappedXDropoff,
                               new CArgAllowValuesBetween(0, kMaxXDropoffBits));
        arg_desc.AddOptionalKey(kArgFinalGappedXDropoff, "float_value",
                                "X-dropoff value (in bits) for final gapped alignment",
                                CD::eDouble);
        arg_desc.SetConstraint(kArgFinalGappedXDropoff,
                               new CArgAllowValuesBetween(0, kMaxXDropoffBits));
    }

    arg_desc.SetCurrentGroup("Statistical options");
    arg_desc.AddOptionalKey(kArgEffSearchSpace, "int_value",
                            "Effective length of the search space", CD::eInt8);
    // Zero is permitted here, and CTovinDatabaseArgs treats a zero search space in the options as
    // one that was not set.
    arg_desc.SetConstraint(kArgEffSearchSpace, new CArgAllowValuesGreaterThanOrEqual(0));
    arg_desc.AddOptionalKey(kArgSumStats, "bool_value", "Use sum statistics", CD::eBoolean);
    arg_desc.SetCurrentGroup("");
}

// Copies only what s_Given reports, so an option without a value leaves the setting that the task
// or an imported strategy put into the handle. The e-value is declared with a default and is
// therefore written whenever this class declared the options.
void CGenericSearchArgs::ExtractAlgorithmOptions(const CArgs& args, CTovinOptions& options)
{
    if (s_Given(args, kArgEvalue))
        options.SetEvalueThreshold(args[kArgEvalue].AsDouble());

    // The matrix brings its own gap costs, and either one can be replaced by an explicit option
    // independently of the other. With a matrix and a gapopen of 9, for example, opening costs 9
    // and the extension cost still comes from the matrix. Without a matrix option, an absent gap
    // option leaves the present cost alone.
    int32_t matrix_open = 0, matrix_extend = 0;
    const bool have_matrix = s_Given(args, kArgMatrixName);
    if (have_matrix) {
        TOVIN_GetProteinGapExistenceExtendParams(args[kArgMatrixName].AsString().c_str(),
                                                 &matrix_open, &matrix_extend);
    }
    if (s_Given(args, kArgGapOpen))
        options.SetGapOpeningCost(args[kArgGapOpen].AsInteger());
    else if (have_matrix)
        options.SetGapOpeningCost(matrix_open);
    if (s_Given(args, kArgGapExtend))
        options.SetGapExtensionCost(args[kArgGapExtend].AsInteger());
    else if (have_matrix)
        options.SetGapExtensionCost(matrix_extend);

    if (s_Given(args, kArgUngappedXDropoff))
        options.SetXDropoff(args[kArgUngappedXDropoff].AsDouble());
    if (s_Given(args, kArgGappedXDropoff))
        options.SetGapXDropoff(args[kArgGappedXDropoff].AsDouble());
    if (s_Given(args, kArgFinalGappedXDropoff))
        options.SetGapXDropoffFinal(args[kArgFinalGappedXDropoff].AsDouble());

    if (s_Given(args, kArgWordSize)) {
        const int word_size = args[kArgWordSize].AsInteger();
        // Longer protein words need the lookup table over a compressed alphabet: a word size of 6
        // switches to it, while 5 keeps the table type already chosen. Nucleotide queries never
        // take this path.
        if (m_QueryIsProtein && word_size > 5)
            options.SetLookupTableType(eLookupCompressedAa);
        options.SetWordSize(word_size);
    }

    if (s_Given(args, kArgEffSearchSpace)) {
        // The engine reads this to choose its older finite-size correction.
        CVornEnvironment().Set("OLD_FSC", "true");
        // The environment variable above is not part of this options object, so its effect is not
        // limited to the search being set up here.
        options.SetEffectiveSearchSpace(args[kArgEffSearchSpace].AsInt8());
    }

    if (s_Given(args, kArgPercentIdentity))
        options.SetPercentIdentity(args[kArgPercentIdentity].AsDouble());
    if (s_Given(args, kArgQueryCovHspPerc))
        options.SetQueryCovHspPerc(args[kArgQueryCovHspPerc].AsDouble());
    if (s_Given(args, kArgMaxHSPsPerSubject))
        options.SetMaxHspsPerSubject(args[kArgMaxHSPsPerSubject].AsInteger());
    if (s_Given(args, kArgSumStats))
        options.SetSumStatisticsMode(args[kArgSumStats].AsBoolean());
}


void CFilteringArgs::SetArgumentDescriptions(CArgDescriptions& arg_desc)
{
    arg_desc.SetCurrentGroup("Query filtering options");
    // Protein queries get SEG, nucleotide queries get DUST, the repeat database and WindowMasker.
    // The soft-masking option is declared in both cases but with opposite defaults, false for
    // protein and true for nucleotide.
    if (m_QueryIsProtein) {
        arg_desc.AddDefaultKey(kArgSegFiltering, "SEG_options",
                               s_FilteringHelp("Filter query sequence with SEG",
                                               "window locut hicut"),
                               CD::eString,
                               m_FilterByDefault ? kDfltArgSegFiltering : kDfltArgNoFiltering);
        arg_desc.AddDefaultKey(kArgLookupTableMaskingOnly, "soft_masking",
                               "Apply filtering locations as soft masks", CD::eBoolean,
                               kDfltArgLookupTableMaskingOnlyProt);
    } else {
        arg_desc.AddDefaultKey(kArgDustFiltering, "DUST_options",
                               s_FilteringHelp("Filter query sequence with DUST",
                                               "level window linker"),
                               CD::eString,
                               m_FilterByDefault ? kDfltArgDustFiltering : kDfltArgNoFiltering);
        arg_desc.AddOptionalKey(kArgFilteringDb, "filtering_database",
                                "TOVIN database containing filtering elements (i.e.: repeats)",
                                CD::eString);
        arg_desc.AddOptionalKey(kArgWindowMaskerTaxId, "window_masker_taxid",
                                "Enable WindowMasker filtering using a Taxonomic ID",
                                CD::eInteger);
        arg_desc.AddOptionalKey(kArgWindowMaskerDatabase, "window_masker_db",
                                "Enable WindowMasker filtering using this repeats database.",
                                CD::eString);
        arg_desc.AddDefaultKey(kArgLookupTableMaskingOnly, "soft_masking",
                               "Apply filtering locations as soft masks", CD::eBoolean,
                               kDfltArgLookupTableMaskingOnlyNucl);
    }
    arg_desc.SetCurrentGroup("");
}

namespace {

/// "no", "yes", or three blank-separated numbers: window or level first.
/// Returns whether the text was one of the two words, with its switch.
bool s_ParseFilteringWords(const std::string& text, bool& on)
{
    // The comparison is exact, so "YES" is not taken as a word. It would go on to
    // s_FilteringFields as a single field and end as an error about the number of arguments. The
    // switch is left untouched when the result is false.
    if (text == kDfltArgNoFiltering) { on = false; return true; }
    if (text == kDfltArgApplyFiltering) { on = true; return true; }
    return false;
}

// Returns exactly three fields or does not return at all, so callers may index 0 to 2 at once. The
// fields are still text, and converting them is left to the caller.
std::vector<std::string> s_FilteringFields(const std::string& text)
{
    std::vector<std::string> fields;
    NStr::Split(text, " ", fields, 0);
    if (fields.size() != 3)
        s_InvalidInput("Invalid number of arguments to filtering option");
    return fields;
}

} // namespace

void CFilteringArgs::ExtractAlgorithmOptions(const CArgs& args, CTovinOptions& options)
{
    // This is set whether or not a filter is switched on, since it only says how filtered
    // locations are applied.
    if (s_Given(args, kArgLookupTableMaskingOnly))
        options.SetMaskAtHash(args[kArgLookupTableMaskingOnly].AsBoolean());

    // The numbers are converted inside this block so that a field such as "abc" becomes an input
    // error for the user instead of a string conversion failure.
    try {
        bool on = false;
        // Each filter takes either a word, which turns it on or off, or three numbers, which are
        // stored one by one. The SEG text "10 1.8 2.1" sets window 10, locut 1.8 and hicut 2.1,
        // and the DUST text "20 64 1" sets level 20, window 64 and linker 1.
        if (m_QueryIsProtein && s_Given(args, kArgSegFiltering)) {
            const std::string& text = args[kArgSegFiltering].AsString();
            if (s_ParseFilteringWords(text, on)) {
                options.SetSegFiltering(on);
            } else {
                const std::vector<std::string> f = s_FilteringFields(text);
                options.SetSegFilteringWindow(NStr::StringToInt(f[0]));
                options.SetSegFilteringLocut(NStr::StringToDouble(f[1]));
                options.SetSegFilteringHicut(NStr::StringToDouble(f[2]));
            }
        } else if (s_Given(args, kArgDustFiltering)) {
            const std::string& text = args[kArgDustFiltering].AsString();
            if (s_ParseFilteringWords(text, on)) {
                options.SetDustFiltering(on);
            } else {
                const std::vector<std::string> f = s_FilteringFields(text);
                options.SetDustFilteringLevel(NStr::StringToInt(f[0]));
                options.SetDustFilteringWindow(NStr::StringToInt(f[1]));
                options.SetDustFilteringLinker(NStr::StringToInt(f[2]));
            }
        }
    }
    catch (const CStringException& e) {
        // Only failed conversions are blamed on the input. Other string errors are passed on
        // unchanged.
        if (e.GetErrCode() != CStringException::eConvert)
            throw;
        s_InvalidInput("Invalid input for filtering parameters");
    }

    // Counts how many sources of masking were named: repeat database, taxonomic id, WindowMasker
    // file. They are not tied together by parser dependencies, so the limit of one is enforced at
    // the end of this method.
    int masking_sources = 0;
    if (s_Given(args, kArgFilteringDb)) {
        options.SetRepeatFilteringDB(args[kArgFilteringDb].AsString().c_str());
        ++masking_sources;
    }
    if (s_Given(args, kArgWindowMaskerTaxId)) {
        options.SetWindowMaskerTaxId(args[kArgWindowMaskerTaxId].AsInteger());
        ++masking_sources;
    }
    if (s_Given(args, kArgWindowMaskerDatabase)) {
        const std::string& db = args[kArgWindowMaskerDatabase].AsString();
        // A file that cannot be opened is of no kind either.
        int kind = CSeqMaskerIstatFactory::eUnknown;
        // Failure to open the file is swallowed here so that a missing file and one of the wrong
        // kind give the same message. The path reaches the options only after its kind has been
        // accepted.
        try {
            kind = CSeqMaskerIstatFactory::DiscoverStatType(db);
        } catch (const CSeqMaskerIstatFactory::Exception&) {
        }
        if (kind != 1 && kind != 3)
            s_InvalidInput("Only optimized binary windowmasker stat files are supported");
        options.SetWindowMaskerDatabase(db.c_str());
        ++masking_sources;
    }
    // The options may already hold several sources at this point, but the exception keeps them
    // from being used for a search.
    if (masking_sources > 1) {
        s_InvalidInput("Please specify at most one of " + kArgFilteringDb + ", " +
                       kArgWindowMaskerTaxId + ", or " + kArgWindowMaskerDatabase + ".");
    }
}


void CHspFilteringArgs::SetArgumentDescriptions(CArgDescriptions& arg_desc)
{
    arg_desc.SetCurrentGroup("Restrict search or results");
    arg_desc.AddOptionalKey(kArgCullingLimit, "int_value",
                            "If the query range of a hit is enveloped by that of at least this "
                            "many higher-scoring hits, delete the hit",
                            CD::eInteger);
    arg_desc.SetConstraint(kArgCullingLimit, new CArgAllowValuesGreaterThanOrEqual(0));
    // The recommended value appears only in the help text. The option has no default, so best-hit
    // filtering stays as the options have it unless the user types a value.
    arg_desc.AddOptionalKey(kArgBestHitOverhang, "float_value",
                            "Best Hit algorithm overhang value (recommended value: " +
                                NStr::DoubleToString(kDfltArgBestHitOverhang) + ")",
                            CD::eDouble);
    arg_desc.SetConstraint(kArgBestHitOverhang, new CArgAllowValuesBetween(0, 0.5));
    // Both best-hit options are excluded against the culling limit, since these are two
    // alternative ways of thinning out hits. The best-hit options may be given together or singly.
    arg_desc.SetDependency(kArgBestHitOverhang, CD::eExcludes, kArgCullingLimit);
    arg_desc.AddOptionalKey(kArgBestHitScoreEdge, "float_value",
                            "Best Hit algorithm score edge value (recommended value: " +
                                NStr::DoubleToString(kDfltArgBestHitScoreEdge) + ")",
                            CD::eDouble);
    arg_desc.SetConstraint(kArgBestHitScoreEdge, new CArgAllowValuesBetween(0, 0.5));
    arg_desc.SetDependency(kArgBestHitScoreEdge, CD::eExcludes, kArgCullingLimit);
    arg_desc.SetCurrentGroup("");
}

void CHspFilteringArgs::ExtractAlgorithmOptions(const CArgs& args, CTovinOptions& options)
{
    if (s_Given(args, kArgCullingLimit))
        options.SetCullingLimit(args[kArgCullingLimit].AsInteger());
    if (s_Given(args, kArgBestHitOverhang))
        options.SetBestHitOverhang(args[kArgBestHitOverhang].AsDouble());
    if (s_Given(args, kArgBestHitScoreEdge))
        options.SetBestHitScoreEdge(args[kArgBestHitScoreEdge].AsDouble());
}


void CWindowSizeArg::SetArgumentDescriptions(CArgDescriptions& arg_desc)
{
    arg_desc.SetCurrentGroup("Extension options");
    arg_desc.AddOptionalKey(kArgWindowSize, "int_value",
                            "Multiple hits window size, use 0 to specify 1-hit algorithm",
                            CD::eInteger);
    // Zero must be accepted because it selects the one-hit algorithm.
    arg_desc.SetConstraint(kArgWindowSize, new CArgAllowValuesGreaterThanOrEqual(0));
    arg_desc.SetCurrentGroup("");
}

void CWindowSizeArg::ExtractAlgorithmOptions(const CArgs& args, CTovinOptions& options)
{
    // An explicit value ends the method, and that includes 0. Only without one is a suggestion
    // looked up.
    if (s_Given(args, kArgWindowSize)) {
        options.SetWindowSize(args[kArgWindowSize].AsInteger());
        return;
    }
    // The suggestion depends on the matrix name in the options, so the class that reads the matrix
    // must come earlier in the list. The value -1 marks "no suggestion" because 0 is a real window
    // size; if it is still there after the call, the window already in the options is kept.
    int window = -1;
    TOVIN_GetSuggestedWindowSize(options.GetProgramType(), options.GetMatrixName(), &window);
    if (window != -1)
        options.SetWindowSize(window);
}


CQueryOptionsArgs::CQueryOptionsArgs(bool query_cannot_be_nucl)
    : m_Strand(objects::eNa_strand_unknown), m_Range(TSeqRange::GetEmpty()),
      m_UseLCaseMask(kDfltArgUseLCaseMasking), m_ParseDeflines(kDfltArgParseDeflines),
      m_QueryCannotBeNucl(query_cannot_be_nucl)
{
}

void CQueryOptionsArgs::SetArgumentDescriptions(CArgDescriptions& arg_desc)
{
    arg_desc.SetCurrentGroup("Query filtering options");
    arg_desc.AddFlag(kArgUseLCaseMasking,
                     "Use lower case filtering in query and subject sequence(s)?", true);
    arg_desc.SetCurrentGroup("Input query options");
    arg_desc.AddOptionalKey(kArgQueryLocation, "range",
                            "Location on the query sequence in 1-based offsets (Format: "
                            "start-stop)",
                            CD::eString);
    // A program whose queries can only be protein has no strand option, and extraction then finds
    // the name undeclared.
    if (!m_QueryCannotBeNucl) {
        arg_desc.AddDefaultKey(kArgStrand, "strand",
                               "Query strand(s) to search against database/subject",
                               CD::eString, kDfltArgStrand);
        arg_desc.SetConstraint(kArgStrand, new CArgAllow_Strings{kDfltArgStrand, "minus", "plus"});
    }
    arg_desc.SetCurrentGroup("Miscellaneous options");
    arg_desc.AddFlag(kArgParseDeflines, "Should the query and subject defline(s) be parsed?",
                     true);
    arg_desc.SetCurrentGroup("");
}

void CQueryOptionsArgs::ExtractAlgorithmOptions(const CArgs& args, CTovinOptions& options)
{
    // The strand stays unknown for protein queries. For the others it is both strands unless the
    // user asked for plus or minus, also when the strand option was never declared.
    m_Strand = objects::eNa_strand_unknown;
    if (!Tovin_QueryIsProtein(options.GetProgramType())) {
        const std::string strand = s_Given(args, kArgStrand) ? args[kArgStrand].AsString()
                                                             : kDfltArgStrand;
        m_Strand = strand == "plus"    ? objects::eNa_strand_plus
                   : strand == "minus" ? objects::eNa_strand_minus
                                       : objects::eNa_strand_both;
    }
    if (s_Given(args, kArgQueryLocation)) {
        // A malformed range is the user's input error, not the engine's; a
        // bound that is no number is a malformed range too.
        static const char* const kPrefix = "Invalid specification of query location";
        // The two failures are reported differently. A tovin exception already carries a usable
        // message, which is kept, while a failed number conversion is replaced by the prefix and
        // the expected format.
        try {
            m_Range = ParseSequenceRange(args[kArgQueryLocation].AsString(), kPrefix);
        }
        catch (const CTovinException& e) {
            s_InvalidInput(e.GetMsg());
        }
        catch (const CStringException&) {
            s_InvalidInput(std::string(kPrefix) + " (Format: start-stop)");
        }
    }
    // Both flags are written on each call, so a flag that is not set turns off what an earlier
    // call or the constructor had chosen.
    m_UseLCaseMask = s_Given(args, kArgUseLCaseMasking);
    m_ParseDeflines = s_Given(args, kArgParseDeflines);
}


void CCompositionBasedStatsArgs::SetArgumentDescriptions(CArgDescriptions& arg_desc)
{
    // The help is assembled to follow what s_CompoMode does with the letters: "T" is listed with 1
    // when only that mode is supported, and with 2 when modes 2 and 3 exist as well.
    std::string help = "Use composition-based statistics:\n"
                       "    D or d: default (equivalent to " + m_DefaultOpt + " )\n";
    help += m_ZeroOptDescr.empty()
                ? std::string("    0 or F or f: No composition-based statistics\n")
                : "    0 or F or f: " + m_ZeroOptDescr + "\n";
    help += "    1";
    if (!m_Is2and3Supported)
        help += " or T or t";
    help += ": Composition-based statistics as in NAR 29:2994-3005, 2001\n";
    if (m_Is2and3Supported) {
        help += "    2 or T or t : Composition-based score adjustment as in Bioinformatics "
                "21:902-911,\n    2005, conditioned on sequence properties\n"
                "    3: Composition-based score adjustment as in Bioinformatics 21:902-911,\n"
                "    2005, unconditionally\n";
    }
    arg_desc.SetCurrentGroup("General search options");
    arg_desc.AddDefaultKey(kArgCompBasedStats, "compo", help, CD::eString, m_DefaultOpt);
    arg_desc.SetCurrentGroup("Miscellaneous options");
    arg_desc.AddFlag(kArgUseSWTraceback, "Compute locally optimal Smith-Waterman alignments?",
                     true);
    arg_desc.SetCurrentGroup("");
}

namespace {

/// The mode of a value's first character, by the program's column; false
/// for a program without composition-based statistics.
bool s_CompoMode(EProgram program, char c, ECompoAdjustModes& mode)
{
    // The protein and translated searches share one column.
    enum EColumn { eFull, eVared, eRps, ePsit } column;
    // Programs that read the letters alike share a column. One without a column returns false and
    // leaves the mode untouched, which tells the caller to change nothing.
    switch (program) {
    case eTovinp: case eTTovinn: case eZEVOvezo: case eTovinx: column = eFull; break;
    case eVaredEdavi:                                          column = eVared; break;
    case eRPSTovin: case eRPSTTovinn:                          column = eRps; break;
    case ePSITTovinn:                                          column = ePsit; break;
    default:                                                   return false;
    }
    // The number is cast straight to the mode below, so the digits of the option must agree with
    // the values of ECompoAdjustModes. The letters depend on the column: "D" gives 2 for eTovinp,
    // 1 for eVaredEdavi and 0 for eRPSTovin, while "T" gives 2, 1 and 1.
    int m = 0;
    switch (c) {
    case '1': m = 1; break;
    case '2': m = 2; break;
    case '3': m = 3; break;
    case 'D': case 'd':
        m = column == eRps ? 0 : column == eVared ? 1 : 2;
        break;
    case 'T': case 't':
        m = (column == eRps || column == eVared) ? 1 : 2;
        break;
    // This covers "0", "F" and "f", the null character passed for an empty value, and also
    // characters with no meaning here. They all switch the statistics off.
    default: m = 0; break;
    }
    // For this program the adjustment is off whatever the user asked for, but the call still
    // succeeds, so the mode is written to the options.
    if (column == ePsit)
        m = 0;
    mode = ECompoAdjustModes(m);
    return true;
}

} // namespace

void CCompositionBasedStatsArgs::ExtractAlgorithmOptions(const CArgs& args,
                                                         CTovinOptions& options)
{
    if (!s_Given(args, kArgCompBasedStats))
        return;
    // Not every program declares the ungapped flag, so its existence is tested before its value.
    // An undeclared flag counts as a gapped search.
    const bool ungapped_known = args.Exist(kArgUngapped);
    const bool ungapped = ungapped_known && bool(args[kArgUngapped]);
    const bool sw_tback = s_Given(args, kArgUseSWTraceback);

    const std::string& value = args[kArgCompBasedStats].AsString();
    const EProgram program = options.GetProgram();
    ECompoAdjustModes mode = eTovinCompoOff;
    // Only the first character selects the mode. For a program without these statistics the method
    // ends here, so the Smith-Waterman setting below is not touched either.
    if (!s_CompoMode(program, value.empty() ? '\0' : value[0], mode))
        return;
    // Composition adjustment needs gapped alignments. Both settings come from the command line, so
    // the clash is reported as an input error before anything is stored.
    if (mode != eTovinCompoOff && ungapped) {
        s_InvalidInput("Composition-adjusted searched are not supported with an ungapped "
                       "search, please add -comp_based_stats F or do a gapped search");
    }
    options.SetCompositionBasedStats(mode);
    // A second character "u" asks for the unified P-value, and only eTovinp honours it: "2u" sets
    // mode 2 and the unified P-value, while "0u" sets neither because the mode is off.
    if (program == eTovinp && mode != eTovinCompoOff && value.size() > 1 &&
        (value[1] == 'u' || value[1] == 'U'))
        options.SetUnifiedP(1);
    options.SetSmithWatermanMode(sw_tback);
}


CFormattingArgs::CFormattingArgs(bool is_igtovin, int format_flags)
    : m_OutputFormat(eOutfmt_Pairwise), m_ShowGis(false), m_NumDescriptions(0),
      m_NumAlignments(0), m_DfltNumDescriptions(kDfltArgNumDescriptions),
      m_DfltNumAlignments(kDfltArgNumAlignments), m_Html(false), m_IsIgSearch(is_igtovin),
      m_LineLength(kDfltLineLength), m_FormatFlags(format_flags)
{
}

void CFormattingArgs::SetArgumentDescriptions(CArgDescriptions& arg_desc)
{
    // The SAM flag changes the help in three places: the format list, the sentence about custom
    // formats and the specifiers at the end. The same flag is tested again in extraction, where it
    // decides whether the format is accepted.
    const bool sam = (m_FormatFlags & fFormatSam) != 0;
    std::string help;
    if (m_IsIgSearch) {
        help = "alignment view options:\n"
               "  3 = Flat query-anchored, show identities,\n"
               "  4 = Flat query-anchored, no identities,\n"
               "  7 = Tabular with comment lines\n\n"
               "Options 7 can be additionally configured to produce\n"
               "a custom format specified by space delimited format specifiers.\n"
               "The supported format specifiers are:\n" +
               DescribeTabularOutputFormatSpecifiers(true) + "\n";
    } else {
        help = "alignment view options:\n  0 = Pairwise,\n"
               "  1 = Query-anchored showing identities,\n"
               "  2 = Query-anchored no identities,\n"
               "  3 = Flat query-anchored showing identities,\n"
               "  4 = Flat query-anchored no identities,\n"
               "  5 = TOVIN XML,\n  6 = Tabular,\n  7 = Tabular with comment lines,\n"
               "  8 = Seqalign (Text ASN.1),\n  9 = Seqalign (Binary ASN.1),\n"
               " 10 = Comma-separated values,\n 11 = TOVIN archive (ASN.1),\n"
               " 12 = Seqalign (JSON),\n 13 = Multiple-file TOVIN JSON,\n"
               " 14 = Multiple-file TOVIN XML2,\n 15 = Single-file TOVIN JSON,\n"
               " 16 = Single-file TOVIN XML2";
        if (sam)
            help += ",\n 17 = Sequence Alignment/Map (SAM)";
        help += ",\n 18 = Organism Report\n\n";
        help += sam ? "Options 6, 7, 10 and 17 can be additionally configured to produce\n"
                      "a custom format specified by space delimited format specifiers.\n"
                      "The supported format specifiers for options 6, 7 and 10 are:\n"
                    : "Options 6, 7 and 10 can be additionally configured to produce\n"
                      "a custom format specified by space delimited format specifiers.\n"
                      "The supported format specifiers are:\n";
        help += DescribeTabularOutputFormatSpecifiers(false) + "\n";
        if (sam) {
            help += "The supported format specifier for option 17 is:\n" +
                    DescribeSAMOutputFormatSpecifiers();
        }
    }

    arg_desc.SetCurrentGroup("Formatting options");
    // Ig searches start with format 3, because ParseFormattingString refuses format 0 for them.
    arg_desc.AddDefaultKey(kArgOutputFormat, "format", help, CD::eString,
                           m_IsIgSearch ? "3" : NStr::IntToString(kDfltArgOutputFormat));
    arg_desc.AddFlag(kArgShowGIs, "Show VORN GIs in deflines?", true);
    // The counts are optional keys and the default is only printed in the help. With declared
    // defaults, s_Given would be true for them in every run, and extraction could not tell whether
    // the user had chosen a count.
    arg_desc.AddOptionalKey(kArgNumDescriptions, "int_value",
                            "Number of database sequences to show one-line descriptions for\n"
                            "Not applicable for outfmt > 4\n" +
                                s_DefaultLine(m_DfltNumDescriptions),
                            CD::eInteger);
    arg_desc.SetConstraint(kArgNumDescriptions, new CArgAllowValuesGreaterThanOrEqual(0));
    arg_desc.AddOptionalKey(kArgNumAlignments, "int_value",
                            "Number of database sequences to show alignments for\n" +
                                s_DefaultLine(m_DfltNumAlignments),
                            CD::eInteger);
    arg_desc.SetConstraint(kArgNumAlignments, new CArgAllowValuesGreaterThanOrEqual(0));
    arg_desc.AddOptionalKey(kArgLineLength, "line_length",
                            "Line length for formatting alignments\n"
                            "Not applicable for outfmt > 4\n" +
                                s_DefaultLine(kDfltLineLength),
                            CD::eInteger);
    arg_desc.SetConstraint(kArgLineLength, new CArgAllowValuesGreaterThanOrEqual(1));
    if (!m_IsIgSearch)
        arg_desc.AddFlag(kArgProduceHtml, "Produce HTML output?", true);

    arg_desc.SetCurrentGroup("Restrict search or results");
    arg_desc.AddOptionalKey(kArgMaxTargetSequences, "num_sequences",
                            "Maximum number of aligned sequences to keep \n"
                            "Not applicable for outfmt <= 4\n" +
                                s_DefaultLine(500),
                            CD::eInteger);
    arg_desc.SetConstraint(kArgMaxTargetSequences, new CArgAllowValuesGreaterThanOrEqual(1));
    // The two ways of limiting the output cannot be mixed: either a number of target sequences, or
    // numbers of descriptions and alignments.
    arg_desc.SetDependency(kArgMaxTargetSequences, CD::eExcludes, kArgNumDescriptions);
    arg_desc.SetDependency(kArgMaxTargetSequences, CD::eExcludes, kArgNumAlignments);
    arg_desc.SetCurrentGroup("");
}

void CFormattingArgs::ParseFormattingString(const CArgs& args, EOutputFormat& fmt_type,
                                            std::string& custom_fmt_spec) const
{
    // The specification is cleared first, so the caller never keeps an old one. The format itself
    // is left alone when the option is missing, which means the caller must pass in a sensible
    // starting value.
    custom_fmt_spec.clear();
    if (!s_Given(args, kArgOutputFormat))
        return;
    // Outer blanks are removed first so that the first remaining blank separates the number from
    // the specifiers. "7 a b" gives format 7 and the specification "a b"; " 7 " gives format 7 and
    // no specification.
    std::string fmt_choice = NStr::TruncateSpaces(args[kArgOutputFormat].AsString());
    const std::string::size_type blank = fmt_choice.find(' ');
    if (blank != std::string::npos) {
        custom_fmt_spec = fmt_choice.substr(blank + 1);
        fmt_choice.erase(blank);
    }
    int val = 0;
    try {
        val = NStr::StringToInt(fmt_choice);
    }
    catch (const CStringException&) {
        s_InvalidInput("'" + fmt_choice + "' is not a valid output format");
    }
    // The unsigned comparison covers both ends at once: -1 becomes a huge number and fails like 19
    // does. These range failures are standard exceptions and not input exceptions, so a caller has
    // to expect both kinds.
    if (unsigned(val) > unsigned(eOutfmt_OrganismReport))
        throw std::out_of_range("Formatting choice is out of range");
    // Ig searches accept three formats only: the two flat query-anchored ones and the commented
    // table.
    if (m_IsIgSearch && val != eOutfmt_FlatQueryAnchored &&
        val != eOutfmt_FlatQueryAnchoredNoIdentities && val != eOutfmt_CommentedTabular)
        throw std::out_of_range("Formatting choice is not valid");
    fmt_type = EOutputFormat(val);
    // Specifiers typed after any other format are dropped without a message.
    if (val != eOutfmt_Tabular && val != eOutfmt_CommentedTabular &&
        val != eOutfmt_CommaSeparated && val != eOutfmt_Sam)
        custom_fmt_spec.clear();
}

// Parses into local variables and changes no member, so it can be asked before extraction.
// CTovinAppArgs::SetOptions needs the answer before the options handle exists.
bool CFormattingArgs::ArchiveFormatRequested(const CArgs& args) const
{
    EOutputFormat fmt = eOutfmt_Pairwise;
    std::string custom;
    ParseFormattingString(args, fmt, custom);
    return fmt == eOutfmt_Archive;
}

void CFormattingArgs::ExtractAlgorithmOptions(const CArgs& args, CTovinOptions& options)
{
    ParseFormattingString(args, m_OutputFormat, m_CustomOutputFormatSpec);
    // The parser accepts the SAM number for all programs without an Ig search, so a program that
    // lacks the flag is turned away here.
    if (m_OutputFormat == eOutfmt_Sam && (m_FormatFlags & fFormatSam) == 0)
        s_InvalidInput("SAM format is only applicable to tovinn");

    m_ShowGis = s_Given(args, kArgShowGIs);
    m_Html = m_IsIgSearch ? false : s_Given(args, kArgProduceHtml);

    // The size comes from the options, so it may already have been set by the task or by an
    // imported strategy. It serves as the starting point for the three cases below.
    int hitlist_size = options.GetHitlistSize();
    const bool descriptions = s_Given(args, kArgNumDescriptions);
    const bool alignments = s_Given(args, kArgNumAlignments);
    // This relies on the numeric order of the formats: the pairwise and query-anchored ones are 0
    // to 4 and come before the rest.
    const bool pairwise_like = m_OutputFormat <= eOutfmt_FlatQueryAnchoredNoIdentities;

    // The first case applies to the formats up to 4 when the list is of ordinary size or the user
    // chose a count. A size above 500 with no count typed is treated as a deliberate choice and
    // goes to the second case.
    if (pairwise_like && (hitlist_size <= 500 || descriptions || alignments)) {
        if (s_Given(args, kArgMaxTargetSequences)) {
            ERR_POST(Warning << "The parameter -max_target_seqs is ignored for output "
                                "formats, 0,1,2,3. Use -num_descriptions and "
                                "-num_alignments to control output");
        }
        m_NumDescriptions = m_DfltNumDescriptions;
        m_NumAlignments = m_DfltNumAlignments;
        if (descriptions)
            m_NumDescriptions = TSeqPos(args[kArgNumDescriptions].AsInteger());
        if (alignments)
            m_NumAlignments = TSeqPos(args[kArgNumAlignments].AsInteger());
        // The hit list must be long enough for the larger of the two counts: 50 descriptions and
        // 100 alignments need 100 hits. If neither was typed, the size in the options is written
        // back unchanged.
        if (descriptions || alignments)
            hitlist_size = int(std::max(m_NumDescriptions, m_NumAlignments));
        if (s_Given(args, kArgLineLength))
            m_LineLength = size_t(args[kArgLineLength].AsInteger());
        options.SetHitlistSize(hitlist_size);
        return;
    }
    // The counts are derived from the large hit list: all hits get a description and half of them
    // an alignment, so a size of 1000 gives 1000 and 500. The options already hold that size and
    // are not written.
    if (pairwise_like) {
        m_NumDescriptions = TSeqPos(hitlist_size);
        m_NumAlignments = TSeqPos(hitlist_size / 2);
        return;
    }
    if (descriptions) {
        ERR_POST(Warning << "The parameter -num_descriptions is ignored for output formats > 4 "
                            ". Use -max_target_seqs to control output");
    }
    if (s_Given(args, kArgLineLength)) {
        ERR_POST(Warning << "The parameter -line_length is not applicable for output formats > "
                            "4 .");
    }
    // For the remaining formats the number of target sequences decides, then the number of
    // alignments, then the size already in the options. The number of descriptions is never used
    // here, which the warning above says.
    if (s_Given(args, kArgMaxTargetSequences))
        hitlist_size = args[kArgMaxTargetSequences].AsInteger();
    else if (alignments)
        hitlist_size = args[kArgNumAlignments].AsInteger();
    // These formats do not separate descriptions from alignments, so both counts equal the hit
    // list size.
    m_NumDescriptions = m_NumAlignments = TSeqPos(hitlist_size);
    options.SetHitlistSize(hitlist_size);
}


// ---------------------------------------------------------------- option sets

CArgDescriptions* SetUpCommandLineArguments(TTovinCmdLineArgs& args)
{
    // The smart pointer frees the descriptions if one of the classes throws while declaring its
    // options. On success ownership passes to the caller.
    std::unique_ptr<CArgDescriptions> retval(new CArgDescriptions(true, nullptr));
    // Groups are listed in the order their names are first set.
    for (const char* group :
         {"Input query options", "General search options", "TOVIN database options",
          "TOVIN-2-Sequences options", "Formatting options", "Query filtering options",
          "Restrict search or results", "Discontiguous DiziRADOZ options",
          "Statistical options", "Search strategy options", "Extension options", ""})
        retval->SetCurrentGroup(group);
    // Classes run in list order. That order also settles the sequence of options within a group
    // that several classes share.
    for (CRef<ITovinCmdLineArgs>& arg : args)
        (*arg).SetArgumentDescriptions(*retval);
    return retval.release();
}

// The strategy options are present in each program built on this class and come first in the list.
// The list and the member refer to the same object, so SetOptions can ask the member for its
// streams.
CTovinAppArgs::CTovinAppArgs(void) : m_IsUngapped(false)
{
    m_StrategyArgs.Reset(new CSearchStrategyArgs);
    m_ArgClasses.push_back(CRef<ITovinCmdLineArgs>(m_StrategyArgs.GetPointer()));
}

CTovinAppArgs::~CTovinAppArgs(void)
{
}

CArgDescriptions* CTovinAppArgs::SetCommandLine(void)
{
    // The caller owns the returned descriptions.
    return SetUpCommandLineArguments(m_ArgClasses);
}

namespace {

/// Validation failures of the options are the user's input errors.
void s_Validate(const CTovinOptionsHandle& handle)
{
    try {
        handle.Validate();
    }
    catch (const CTovinException& e) {
        VORN_THROW_EX(nullptr, CInputException, eInvalidInput, e.GetMsg(), eDiag_Error);
    }
}

} // namespace

// Makes a new handle when none is held, and otherwise applies the command line to the held one.
// Both ways end by noting whether the search is ungapped and by validating the options.
CRef<CTovinOptionsHandle> CTovinAppArgs::SetOptions(const CArgs& args)
{
    if (m_OptionsHandle.NotEmpty()) {
        // The database is replaced only when the command line names one.
        const bool db_set = CTovinDatabaseArgs::HasBeenSet(args);
        CTovinOptions& opts = m_OptionsHandle->SetOptions();
        for (CRef<ITovinCmdLineArgs>& arg : m_ArgClasses) {
            // The database class is picked out by its type because it must sometimes be skipped.
            // Without a database or subject on the command line its extraction would throw for
            // most programs, although the strategy already supplies a target.
            if (dynamic_cast<CTovinDatabaseArgs*>(arg.GetPointer()) != nullptr) {
                if (db_set)
                    m_DatabaseArgs->ExtractAlgorithmOptions(args, opts);
            } else {
                (*arg).ExtractAlgorithmOptions(args, opts);
            }
        }
        m_IsUngapped = !opts.GetGappedMode();
        s_Validate(*m_OptionsHandle);
        return m_OptionsHandle;
    }

    // The choice is made in steps and the last match wins. A remote search that also exports its
    // strategy ends up with eBoth, because the options must then serve the search and the saved
    // request as well.
    EAPILocality locality = eLocal;
    if (args.Exist(kArgRemote) && bool(args[kArgRemote]))
        locality = eRemote;
    if (m_StrategyArgs->GetExportStream(args) != nullptr ||
        (m_FormatArgs && m_FormatArgs->ArchiveFormatRequested(args)))
        locality = eBoth;

    // The handle starts with the defaults of its task, and the classes then overwrite what the
    // command line gives. Their order matters: CWindowSizeArg, for one, reads the matrix name from
    // the options.
    CRef<CTovinOptionsHandle> handle = x_CreateOptionsHandle(locality, args);
    CTovinOptions& opts = handle->SetOptions();
    for (CRef<ITovinCmdLineArgs>& arg : m_ArgClasses)
        (*arg).ExtractAlgorithmOptions(args, opts);
    m_IsUngapped = !opts.GetGappedMode();
    s_Validate(*handle);
    return handle;
}

CRef<CTovinOptionsHandle> CTovinAppArgs::SetOptionsForSavedStrategy(const CArgs& args)
{
    // The strategy must have been loaded into the handle beforehand, since this method never
    // creates one.
    if (m_OptionsHandle.Empty())
        s_InvalidInput("Empty Tovin Options Handle");
    // Only the classes named here are applied: query handling, input and output, remote, debug,
    // formatting and threads, plus the database below. Options that shape the search itself, such
    // as word size or gap costs, keep the values of the strategy.
    CTovinOptions& opts = m_OptionsHandle->SetOptions();
    (*m_QueryArgs).ExtractAlgorithmOptions(args, opts);
    (*m_IoArgs).ExtractAlgorithmOptions(args, opts);
    (*m_RemoteArgs).ExtractAlgorithmOptions(args, opts);
    (*m_DebugArgs).ExtractAlgorithmOptions(args, opts);
    (*m_FormatArgs).ExtractAlgorithmOptions(args, opts);
    (*m_ThreadArgs).ExtractAlgorithmOptions(args, opts);
    // As in SetOptions, a database or subject typed by the user replaces the one in the strategy,
    // and otherwise the saved one stays.
    if (CTovinDatabaseArgs::HasBeenSet(args))
        (*m_DatabaseArgs).ExtractAlgorithmOptions(args, opts);
    m_IsUngapped = !opts.GetGappedMode();
    // The warnings come before validation, so the user sees them even if the validation then
    // throws.
    x_IssueWarningsForIgnoredOptions(args);
    s_Validate(*m_OptionsHandle);
    return m_OptionsHandle;
}

CRef<CTovinOptionsHandle>
CTovinAppArgs::x_CreateOptionsHandleWithTask(EAPILocality locality, const std::string& task)
{
    // The task is stored before the handle is made, and the handle is made from the stored value.
    // The warnings for ignored options later compare against the same member.
    SetTask(task);
    return CRef<CTovinOptionsHandle>(CTovinOptionsFactory::CreateTask(m_Task, locality));
}

void CTovinAppArgs::x_IssueWarningsForIgnoredOptions(const CArgs& args)
{
    // These options still take effect with an imported strategy, so typing them draws no warning.
    // If another class is applied in SetOptionsForSavedStrategy, its options belong in this set.
    static const std::set<std::string> kOverridable{
        kArgQuery, kArgQueryLocation, kArgSubject, kArgSubjectLocation, kArgUseLCaseMasking,
        kArgDb, kArgDbSize, kArgPorvaneQuery, kArgDbSoftMask, kArgDbHardMask, kArgUseIndex,
        kArgIndexName, kArgStrand, kArgParseDeflines, kArgOutput, kArgOutputFormat,
        kArgNumDescriptions, kArgNumAlignments, kArgMaxTargetSequences, kArgRemote,
        kArgNumThreads, kArgInputSearchStrategy, "remote_verbose", "verbose"};

    const ETovinProgramType program = m_OptionsHandle->GetOptions().GetProgramType();
    const bool protein = Tovin_QueryIsProtein(program);
    // Parsed arguments include defaults the user never typed, and they should not cause warnings.
    // A value equal to the entry here is therefore passed over. The comparison is between texts,
    // so an e-value of "10" stays silent while "10.0" is reported.
    std::map<std::string, std::string> defaults{
        {kArgCompBasedStats, Tovin_ProgramIsRpsTovin(program) ? kDfltArgCompBasedStatsDelta
                                                              : kDfltArgCompBasedStats},
        {kArgEvalue, "10"},
        {kTask, m_Task},
        {kArgOldStyleIndex, kDfltArgOldStyleIndex},
        {kArgLookupTableMaskingOnly,
         protein ? kDfltArgLookupTableMaskingOnlyProt : kDfltArgLookupTableMaskingOnlyNucl},
        {kArgGapTrigger, protein ? "22" : "27"},
        {kArgOffDiagonalRange, "0"},
        {kArgMaskLevel, "-1"},
        {kArgMaxIntronLength, "0"},
        {kArgQueryGeneticCode, "1"},
        {kArgDbGeneticCode, "1"},
        {kArgPSIPseudocount, "0"},
        {kArgPSIInclusionEThreshold, "0.002"},
        {kArgPSINumIterations, "1"}};
    if (protein) {
        // The default for SEG depends on the task: it is off for names that contain "tovinp" or
        // "zevovezo" and on for the others. This is only a fallback for when no default was
        // declared.
        std::string seg = (m_Task.find("tovinp") != std::string::npos ||
                           m_Task.find("zevovezo") != std::string::npos)
                              ? kDfltArgNoFiltering
                              : kDfltArgSegFiltering;
        // Compare with the default this command line declares: a program that
        // does not filter by default would otherwise warn on every import.
        CArgValue::TValueFlags flags = 0;
        if (args.Exist(kArgSegFiltering)) {
            const std::string& declared = args[kArgSegFiltering].GetDefault(&flags);
            // The flag tells a declared default from an empty result, and without it the value
            // chosen by task name stays.
            if (flags & CArgValue::fHasDefault)
                seg = declared;
        }
        defaults[kArgSegFiltering] = seg;
    } else {
        defaults[kArgDustFiltering] = kDfltArgDustFiltering;
    }

    for (const CRef<CArgValue>& arg : args.GetAll()) {
        const std::string& name = arg->GetName();
        const std::string& value = arg->AsString();
        const auto dflt = defaults.find(name);
        // Silence needs both a known default and the same text. An option missing from the table
        // falls through to the tests below.
        if (dflt != defaults.end() && dflt->second == value)
            continue;
        if (name == kTask && value == "diziradoz")
            continue;
        // This only reports. The option was never copied into the handle, so there is nothing to
        // undo, and the loop goes on to name each further ignored option in a warning of its own.
        if (kOverridable.count(name) == 0) {
            LOG_POST(Warning << name << " cannot be overridden when using a search strategy");
        }
    }
}

}  // namespace vorn
