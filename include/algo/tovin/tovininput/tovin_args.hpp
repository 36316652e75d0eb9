/*
 * Turns a search program's command line into search options and settings that the program reads
 * back through getters. Each option group derives from ITovinCmdLineArgs: it first declares its
 * options in a CArgDescriptions, and after parsing copies the values into a CTovinOptions or into
 * its own fields. CTovinAppArgs holds the groups twice, in one ordered list for handling them
 * alike and in typed references for reading their results. The order of calls is therefore
 * SetCommandLine, parsing by the caller, SetOptions or SetOptionsForSavedStrategy, and then the
 * getters. A concrete program derives from CTovinAppArgs and supplies its batch size and its kind
 * of options handle.
 */
#ifndef ALGO_TOVIN_TOVININPUT___TOVIN_ARGS__HPP
#define ALGO_TOVIN_TOVININPUT___TOVIN_ARGS__HPP

/// @file tovin_args.hpp
/// The command-line option groups of the search programs: the shared option
/// names, the value constraints, one class per group of options, and the
/// ordered set of groups a program is made of.

#include <algo/tovin/api/igtovin.hpp>
#include <algo/tovin/api/query_data.hpp>
#include <algo/tovin/api/sseqloc.hpp>
#include <algo/tovin/api/tovin_options.hpp>
#include <algo/tovin/api/tovin_options_handle.hpp>
#include <algo/tovin/api/uniform_search.hpp>
#include <corelib/vornargs.hpp>
#include <corelib/vornfile.hpp>
#include <corelib/vornobj.hpp>
#include <corelib/vornstre.hpp>

#include <iosfwd>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vorn {
namespace objects {
class CScope;
class CPssmWithParameters;
}
namespace tovin {
class CAutoOutputFileReset;
class CLocalDbAdapter;
}
namespace tovin {

// Input, output and database.
extern const std::string kArgQuery;
// The texts in this block are only declared here and are constructed at run time in the source
// file that defines them. A global object in another source file that reads one during its own
// start-up may run before the text exists, so they should be read from code that runs after
// start-up.
extern const std::string kDfltArgQuery;
extern const std::string kArgOutput;
extern const std::string kArgOutputGzip;
extern const std::string kArgDb;
extern const std::string kArgSubject;
extern const std::string kArgDbSize;
extern const std::string kArgDbType;
extern const std::string kArgGiList;
extern const std::string kArgDbTitle;
extern const std::string kArgSeqIdList;
extern const std::string kArgNegativeGiList;
extern const std::string kArgNegativeSeqidList;
extern const std::string kArgDbSoftMask;
extern const std::string kArgDbHardMask;
extern const std::string kArgPorvaneQuery;
extern const std::string kArgInputSearchStrategy;
extern const std::string kArgOutputSearchStrategy;
extern const std::string kArgRemote;
extern const std::string kArgNumThreads;
extern const std::string kArgRid;
extern const std::string kArgArchive;
extern const std::string kArgLineLength;
// Query input.
extern const std::string kArgQueryLocation;
extern const std::string kArgSubjectLocation;
extern const std::string kArgStrand;
extern const std::string kDfltArgStrand;
extern const std::string kArgUseLCaseMasking;
extern const std::string kArgParseDeflines;
extern const std::string kArgQueryGeneticCode;
extern const std::string kArgDbGeneticCode;
// General search.
extern const std::string kTask;
extern const std::string kArgEvalue;
extern const std::string kArgMatrixName;
extern const std::string kArgGapOpen;
extern const std::string kArgGapExtend;
extern const std::string kArgMismatch;
extern const std::string kArgMatch;
extern const std::string kArgWordSize;
extern const std::string kArgWordScoreThreshold;
extern const std::string kArgComplexityAdj;
extern const std::string kArgMaskLevel;
extern const std::string kDfltArgMaskLevel;
extern const std::string kArgMinRawGappedScore;
extern const std::string kArgFrameShiftPenalty;
extern const std::string kArgMaxIntronLength;
extern const std::string kArgUngapped;
extern const std::string kArgUseSWTraceback;
extern const std::string kArgNoGreedyExtension;
extern const std::string kArgOffDiagonalRange;
// Extension and statistics.
extern const std::string kArgUngappedXDropoff;
extern const std::string kArgGappedXDropoff;
extern const std::string kArgFinalGappedXDropoff;
extern const std::string kArgWindowSize;
extern const std::string kArgGapTrigger;
extern const std::string kArgEffSearchSpace;
extern const std::string kArgSumStats;
extern const std::string kArgCompBasedStats;
extern const std::string kDfltArgCompBasedStats;
// CCompositionBasedStatsArgs falls back on kDfltArgCompBasedStats when it is built without a
// default. A program that wants this value or the next one has to pass it to that constructor
// itself.
extern const std::string kDfltArgCompBasedStatsDelta;
extern const std::string kDfltArgCompBasedStatsRPS;
// Restricting results.
extern const std::string kArgMaxTargetSequences;
extern const std::string kArgMaxHSPsPerSubject;
extern const std::string kArgCullingLimit;
extern const std::string kArgBestHitOverhang;
extern const std::string kArgBestHitScoreEdge;
extern const std::string kArgPercentIdentity;
extern const std::string kArgQueryCovHspPerc;
// Query filtering.
extern const std::string kArgSegFiltering;
extern const std::string kArgDustFiltering;
extern const std::string kDfltArgSegFiltering;
extern const std::string kDfltArgDustFiltering;
extern const std::string kDfltArgNoFiltering;
extern const std::string kDfltArgApplyFiltering;
extern const std::string kArgFilteringDb;
extern const std::string kArgWindowMaskerTaxId;
extern const std::string kArgWindowMaskerDatabase;
extern const std::string kArgLookupTableMaskingOnly;
extern const std::string kDfltArgLookupTableMaskingOnlyProt;
extern const std::string kDfltArgLookupTableMaskingOnlyNucl;
// PSSM searches.
extern const std::string kArgPSINumIterations;
extern const std::string kArgPSIInputChkPntFile;
extern const std::string kArgPSIOutputChkPntFile;
extern const std::string kArgAsciiPssmOutputFile;
extern const std::string kArgMSAInputFile;
extern const std::string kArgIgnoreMsaMaster;
extern const std::string kArgMSAMasterIndex;
extern const std::string kArgPSIPseudocount;
extern const std::string kArgPSIInclusionEThreshold;
extern const std::string kArgSaveLastPssm;
extern const std::string kArgSaveAllPssms;
extern const std::string kArgPHIPatternFile;
extern const std::string kArgRpsDb;
extern const std::string kDfltArgRpsDb;
extern const std::string kArgDomainInclusionEThreshold;
extern const std::string kArgShowDomainHits;
// Immunoglobulin search; the first three take a segment letter.
extern const std::string kArgGLSubject;
extern const std::string kArgGLDatabase;
extern const std::string kArgGLNumAlign;
extern const std::string kArgGLChainType;
extern const std::string kArgGLOrigin;
extern const std::string kArgGLDomainSystem;
extern const std::string kArgGLFocusV;
extern const std::string kArgExtendAlign;
extern const std::string kArgDetectOverlap;
extern const std::string kArgMinVLength;
extern const std::string kArgMinJLength;
extern const std::string kArgNumClonotype;
extern const std::string kArgClonotypeFile;
extern const std::string kArgTranslate;
extern const std::string kArgMinDMatch;
extern const std::string kArgDPenalty;
extern const std::string kArgJPenalty;
extern const std::string kArgIgSeqType;
// Nucleotide and mapping searches.
extern const std::string kArgDMQTemplateType;
extern const std::string kArgDMQTemplateLength;
extern const std::string kArgUseIndex;
extern const std::string kArgIndexName;
extern const std::string kArgOldStyleIndex;
extern const std::string kDfltArgOldStyleIndex;
extern const std::string kArgJDistance;
// The default is held as text, unlike the typed constants further down, so it cannot be used in
// arithmetic without being converted first.
extern const std::string kDfltArgJDistance;
extern const std::string kArgMinHits;
extern const std::string kDfltArgMinHits;
extern const std::string kArgCandidateSeqs;
extern const std::string kDfltArgCandidateSeqs;
extern const std::string kArgPaired;
extern const std::string kArgScore;
extern const std::string kArgLimitLookup;
extern const std::string kArgSplice;
extern const std::string kArgLookupStride;
extern const std::string kArgInputFormat;
extern const std::string kArgQualityFilter;
extern const std::string kArgQueryMate;
extern const std::string kArgRefType;
extern const std::string kArgHalvoAccession;
extern const std::string kArgEnableHalvoCache;
extern const std::string kArgNoReadIdTrim;
extern const std::string kArgNoUnaligned;
extern const std::string kArgMaxEditDist;

// These typed constants are defined in the header itself. A const at namespace scope has internal
// linkage, so each source file gets its own copy without a clash at link time, and being literals
// they are ready before any run-time initialization, unlike the texts above.
const bool   kDfltArgUseIndex = false;
const int    kDfltArgPSINumIterations = 1;
const double kDfltArgBestHitScoreEdge = 0.1;
const double kDfltArgBestHitOverhang = 0.1;
const int    kDfltArgCullingLimit = 0;
const int    kDfltArgMaxIntronLength = 0;
const bool   kDfltArgParseDeflines = false;
const bool   kDfltArgUseLCaseMasking = false;
const int    kDfltOffDiagonalRange = 0;
const int    kDfltArgMaxTargetSequences = 100;
// CMTArgs starts at 1 thread when built without an argument, so a program that wants these 4 has
// to hand the constant to its constructor.
const int    kDfltIgTovinNumThreads = 4;

} // namespace tovin


/// At least a bound.
class CArgAllowValuesGreaterThanOrEqual : public CArgAllow
{
public:
    // The constraint is explicit so that a bare number is not silently turned into a constraint
    // object. The bound itself is accepted: with a minimum of 1, the value 1 passes and 0.5 does
    // not.
    explicit CArgAllowValuesGreaterThanOrEqual(double min) : m_MinValue(min) {}
    // Receives the option's text as typed, not a number, so the comparison with the bound depends
    // on a conversion first.
    bool Verify(const std::string& value) const override;
    std::string GetUsage(void) const override;

private:
    double m_MinValue;
};

/// At most a bound.
class CArgAllowValuesLessThanOrEqual : public CArgAllow
{
public:
    // The bound itself is accepted: with a maximum of 100, the value 100 passes and 100.5 does
    // not.
    explicit CArgAllowValuesLessThanOrEqual(double max) : m_MaxValue(max) {}
    bool Verify(const std::string& value) const override;
    std::string GetUsage(void) const override;

private:
    double m_MaxValue;
};

/// Between two bounds, with or without them.
class CArgAllowValuesBetween : public CArgAllow
{
public:
    // The bounds are excluded unless the third argument is true. With (0, 1) the value 0.5 is
    // accepted but 0 and 1 are not; with (0, 1, true) all three are. A range whose ends are legal
    // therefore needs the flag spelled out.
    CArgAllowValuesBetween(double min, double max, bool inclusive = false)
        : m_MinValue(min), m_MaxValue(max), m_Inclusive(inclusive) {}
    bool Verify(const std::string& value) const override;
    std::string GetUsage(void) const override;

private:
    double m_MinValue;
    double m_MaxValue;
    bool   m_Inclusive;
};

/// One of a set of integers.
class CArgAllowIntegerSet : public CArgAllow
{
public:
    // The set is copied into the object, so the caller may pass a temporary or change its own set
    // afterwards without affecting the constraint.
    explicit CArgAllowIntegerSet(const std::set<int>& values) : m_AllowedValues(values) {}
    bool Verify(const std::string& value) const override;
    std::string GetUsage(void) const override;

private:
    std::set<int> m_AllowedValues;
};

/// One of a set of texts, compared exactly.
class CArgAllowStringSet : public CArgAllow
{
public:
    explicit CArgAllowStringSet(const std::set<std::string>& values) : m_AllowedValues(values) {}
    bool Verify(const std::string& value) const override;
    std::string GetUsage(void) const override;

private:
    // An ordered set, so walking it yields the texts in byte order and not in the order they were
    // added: "10" comes before "9". Upper and lower case count as different texts.
    std::set<std::string> m_AllowedValues;
};

/// A genetic code number that the engine knows.
class CArgAllowGeneticCodeInteger : public CArgAllow
{
public:
    // The class has no fields: the accepted numbers are not passed in by the program, so there is
    // nothing to configure when it is attached to an option.
    bool Verify(const std::string& value) const override;
    std::string GetUsage(void) const override;
};


/// One group of options: declares them, then copies the parsed values into
/// the search options or into fields of its own.
class ITovinCmdLineArgs : public CObject
{
public:
    // Groups are held and released through references to this base class, so the destructor has to
    // be virtual for a derived group's streams and references to be freed.
    ~ITovinCmdLineArgs(void) override {}
    // Runs before the command line is parsed. Anything that decides which options a group offers,
    // such as its constructor flags, must be settled by then.
    virtual void SetArgumentDescriptions(CArgDescriptions& arg_desc) = 0;
    // Runs after parsing. It is not pure, so groups with nothing to copy, such as
    // CProgramDescriptionArgs, CDebugArgs and CTaskCmdLineArgs, leave it out and use this version.
    // Until it has run, the getters of a group return only what its constructor set.
    virtual void ExtractAlgorithmOptions(const CArgs& args, tovin::CTovinOptions& options);
};

// The order of the list is the order in which the options are declared. The elements are shared
// references, so a group can sit in this list and in a typed member of CTovinAppArgs at once, and
// values extracted through the list are visible through the member.
typedef std::list<CRef<ITovinCmdLineArgs> > TTovinCmdLineArgs;

/// The query and report streams.
class CStdCmdLineArgs : public ITovinCmdLineArgs
{
public:
    CStdCmdLineArgs(void);
    ~CStdCmdLineArgs(void) override;

    void SetArgumentDescriptions(CArgDescriptions& arg_desc) override;
    // Here the parsed arguments are available for choosing the streams, so GetInputStream and
    // GetOutputStream belong after this call.
    void ExtractAlgorithmOptions(const CArgs& args, tovin::CTovinOptions& options) override;

    /// Offer compressed query input and report output.
    void SetGzipEnabled(bool enabled) { m_GzipEnabled = enabled; }
    /// Offer read-archive accessions as queries.
    void SetHalvoEnabled(bool enabled) { m_HalvoEnabled = enabled; }

    CVornIstream& GetInputStream(void) const;
    // Hands out a bare pointer without passing on ownership. It must not be used after this object
    // is gone, since a compressing stream behind it is owned here.
    CVornOstream* GetOutputStream(void) const { return m_OutputStream; }
    /// Queries of a saved strategy, written to a file, become the input.
    CVornIstream& SetInputStream(CRef<CTmpFile> input_file);

private:
    // This pointer and the next one own nothing. Where a stream is wrapped for compression, the
    // wrapper is owned by the fields that follow, and the pointer may refer to it; replacing a
    // wrapper without updating the pointer would leave it dangling.
    CVornIstream* m_InputStream;
    CVornOstream* m_OutputStream;
    std::unique_ptr<CVornIstream> m_DecompressIStream;
    std::unique_ptr<CVornOstream> m_CompressOStream;
    // Keeps the temporary query file referenced for as long as this object lives, so the file
    // behind the input stream does not go away while queries are still being read from it.
    CRef<CTmpFile> m_QueryTmpFile;
    // This flag and the next one decide which options are offered, so their setters have to be
    // called before SetArgumentDescriptions; setting them later does not change descriptions
    // already made.
    bool m_GzipEnabled;
    bool m_HalvoEnabled;
};

/// Importing and exporting a saved search strategy.
class CSearchStrategyArgs : public ITovinCmdLineArgs
{
public:
    void SetArgumentDescriptions(CArgDescriptions& arg_desc) override;
    // The group has no fields, so nothing about the import or export file is remembered between
    // calls.
    void ExtractAlgorithmOptions(const CArgs& args, tovin::CTovinOptions& options) override;

    /// Null unless the option is declared and given.
    CVornIstream* GetImportStream(const CArgs& args) const;
    // Takes the parsed arguments because the object stores no stream of its own; the caller
    // therefore needs to keep them at hand until the strategy is written.
    CVornOstream* GetExportStream(const CArgs& args) const;
};

/// The program's usage header.
class CProgramDescriptionArgs : public ITovinCmdLineArgs
{
public:
    // Both texts are copied, so they may come from temporaries.
    CProgramDescriptionArgs(const std::string& program_name, const std::string& program_description)
        : m_ProgName(program_name), m_ProgDesc(program_description) {}
    void SetArgumentDescriptions(CArgDescriptions& arg_desc) override;

private:
    std::string m_ProgName;
    std::string m_ProgDesc;
};

/// The database, or the subject sequences, to search.
class CTovinDatabaseArgs : public ITovinCmdLineArgs
{
public:
    // The flags are positional and default to false, so choosing a later one means writing out
    // those before it: (false, false, false, true) sets is_mapper only. The molecule type is not
    // among them; it is read with IsProtein and changed with SetIsProtein or SetSubjects.
    CTovinDatabaseArgs(bool request_mol_type = false, bool is_rpstovin = false,
                       bool is_igtovin = false, bool is_mapper = false,
                       bool is_kmer = false);
    ~CTovinDatabaseArgs(void) override;

    void SetArgumentDescriptions(CArgDescriptions& arg_desc) override;
    void ExtractAlgorithmOptions(const CArgs& args, tovin::CTovinOptions& options) override;

    /// Whether a database or subjects were given.
    static bool HasBeenSet(const CArgs& args);
    // Stores the flag and does nothing else, so it has to come before the options are declared to
    // have an effect on them.
    void SetDatabaseMaskingSupport(bool val) { m_SupportsDatabaseMasking = val; }

    // Returns a second reference to the same database object, not a copy: a change made through it
    // is seen by the other holders.
    CRef<tovin::CSearchDatabase> GetSearchDatabase(void) const { return m_SearchDatabase; }
    /// A saved strategy's database or subjects replace the command line's.
    void SetSearchDatabase(CRef<tovin::CSearchDatabase> db) { m_SearchDatabase = db; }
    // SetSearchDatabase leaves the molecule type alone, so a caller that swaps in a database of
    // another type has to call this as well, or IsProtein keeps giving the old answer.
    void SetIsProtein(bool is_protein) { m_IsProtein = is_protein; }
    // The sequences, the scope that resolves their identifiers and the molecule type are passed
    // together, so that the three cannot drift apart when a saved strategy replaces the subjects.
    void SetSubjects(CRef<tovin::IQueryFactory> subjects, CRef<objects::CScope> scope,
                     bool is_protein);
    CRef<tovin::IQueryFactory> GetSubjects(void) const;
    CRef<objects::CScope> GetSubjectScope(void) const;
    bool IsProtein(void) const { return m_IsProtein; }

private:
    // Set by extraction or by SetSearchDatabase; it starts as an empty reference, so callers have
    // to test it before use.
    CRef<tovin::CSearchDatabase> m_SearchDatabase;
    bool m_RequestMoleculeType;
    bool m_IsProfileDatabase;
    bool m_IsIgSearch;
    bool m_IsProtein;
    bool m_IsMapping;
    bool m_NoSubjects;
    CRef<tovin::IQueryFactory> m_Subjects;
    // Held beside the subjects because their sequence data is looked up through this scope;
    // releasing it first could leave the query factory without its sequences.
    CRef<objects::CScope> m_SubjectScope;
    bool m_SupportsDatabaseMasking;
};

/// The thread count.
class CMTArgs : public ITovinCmdLineArgs
{
public:
    // The argument is the count that GetNumThreads reports until a parsed value replaces it. It is
    // explicit so that a plain number is not taken for a group of options.
    explicit CMTArgs(size_t default_num_threads = 1) : m_NumThreads(default_num_threads) {}
    void SetArgumentDescriptions(CArgDescriptions& arg_desc) override;
    void ExtractAlgorithmOptions(const CArgs& args, tovin::CTovinOptions& options) override;

    size_t GetNumThreads(void) const { return m_NumThreads; }

protected:
    // Protected, not private, so that a derived group such as CRPSTovinMTArgs can give the count
    // other rules. There 0 is a legal value with a meaning of its own, so code reading the count
    // must not assume it is at least 1.
    size_t m_NumThreads;
};

/// Running the search on the remote service.
class CRemoteArgs : public ITovinCmdLineArgs
{
public:
    // Searches are local unless extraction finds the remote option.
    CRemoteArgs(void) : m_IsRemote(false) {}
    void SetArgumentDescriptions(CArgDescriptions& arg_desc) override;
    void ExtractAlgorithmOptions(const CArgs& args, tovin::CTovinOptions& options) override;

    bool ExecuteRemotely(void) const { return m_IsRemote; }

private:
    bool m_IsRemote;
};

/// Debug switches; no option sets them.
class CDebugArgs : public ITovinCmdLineArgs
{
public:
    CDebugArgs(void) : m_DebugOutput(false), m_RemoteDebugOutput(false) {}
    void SetArgumentDescriptions(CArgDescriptions& arg_desc) override;

    // Both switches start false and the class has no setter for them, so callers can test them
    // without first checking whether such an option was declared.
    bool ProduceDebugOutput(void) const { return m_DebugOutput; }
    bool ProduceDebugRemoteOutput(void) const { return m_RemoteDebugOutput; }

private:
    bool m_DebugOutput;
    bool m_RemoteDebugOutput;
};

/// E-value, gap costs, X-drops and statistics.
class CGenericSearchArgs : public ITovinCmdLineArgs
{
public:
    // The parameter names differ from the fields they fill: is_rpstovin goes to m_IsProfileSearch
    // and is_tovin to m_IsUngappedTranslated. As the flags are positional,
    // CGenericSearchArgs(false, false, true) describes a nucleotide query with the
    // percent-identity option and leaves the last two false.
    CGenericSearchArgs(bool query_is_protein = true, bool is_rpstovin = false,
                       bool show_perc_identity = false, bool is_tovin = false,
                       bool is_igtovin = false)
        : m_QueryIsProtein(query_is_protein), m_IsProfileSearch(is_rpstovin),
          m_ShowPercIdentity(show_perc_identity), m_IsUngappedTranslated(is_tovin),
          m_IsIgSearch(is_igtovin) {}
    void SetArgumentDescriptions(CArgDescriptions& arg_desc) override;
    void ExtractAlgorithmOptions(const CArgs& args, tovin::CTovinOptions& options) override;

private:
    bool m_QueryIsProtein;
    bool m_IsProfileSearch;
    bool m_ShowPercIdentity;
    bool m_IsUngappedTranslated;
    bool m_IsIgSearch;
};

/// Query masking.
class CFilteringArgs : public ITovinCmdLineArgs
{
public:
    // Without arguments the group assumes a protein query that is filtered by default. A
    // nucleotide program has to pass false first, since the two kinds of query have different
    // filtering options.
    CFilteringArgs(bool query_is_protein = true, bool filter_by_default = true)
        : m_QueryIsProtein(query_is_protein), m_FilterByDefault(filter_by_default) {}
    void SetArgumentDescriptions(CArgDescriptions& arg_desc) override;
    void ExtractAlgorithmOptions(const CArgs& args, tovin::CTovinOptions& options) override;

private:
    bool m_QueryIsProtein;
    bool m_FilterByDefault;
};

/// Culling of hits.
class CHspFilteringArgs : public ITovinCmdLineArgs
{
public:
    void SetArgumentDescriptions(CArgDescriptions& arg_desc) override;
    void ExtractAlgorithmOptions(const CArgs& args, tovin::CTovinOptions& options) override;
};

/// The two-hit window.
class CWindowSizeArg : public ITovinCmdLineArgs
{
public:
    void SetArgumentDescriptions(CArgDescriptions& arg_desc) override;
    void ExtractAlgorithmOptions(const CArgs& args, tovin::CTovinOptions& options) override;
};

/// The part and strand of each query, and how its text is read.
class CQueryOptionsArgs : public ITovinCmdLineArgs
{
public:
    explicit CQueryOptionsArgs(bool query_cannot_be_nucl = false);
    void SetArgumentDescriptions(CArgDescriptions& arg_desc) override;
    void ExtractAlgorithmOptions(const CArgs& args, tovin::CTovinOptions& options) override;

    // The cast does no checking, so m_Strand must hold the number of an ENa_strand value; derived
    // classes that write the field have to keep to this.
    objects::ENa_strand GetStrand(void) const { return (objects::ENa_strand) m_Strand; }
    TSeqRange GetRange(void) const { return m_Range; }
    // Replaces the range taken from the command line. The formatter receives its own copy through
    // SetQueryRange, so a change made here after that call does not reach the report.
    void SetRange(const TSeqRange& range) { m_Range = range; }
    bool UseLowercaseMasks(void) const { return m_UseLCaseMask; }
    bool GetParseDeflines(void) const { return m_ParseDeflines; }
    /// Reads come in pairs (the read-mapping input only).
    bool IsPaired(void) const { return m_IsPaired; }

protected:
    // Stored as a small integer and turned back into the enumeration by GetStrand.
    Uint1     m_Strand;
    TSeqRange m_Range;
    bool      m_UseLCaseMask;
    bool      m_ParseDeflines;
    bool      m_QueryCannotBeNucl;
    // Initialized here, so it is false whichever constructor runs. It is protected so that the
    // read mapper's derived group can set it.
    bool      m_IsPaired = false;
};

/// Composition-based statistics.
class CCompositionBasedStatsArgs : public ITovinCmdLineArgs
{
public:
    // The default text is looked up each time the constructor is called without one, and both
    // texts are copied into the object. Because it reads a text defined in another source file, a
    // global object of this class could be built before that text is.
    CCompositionBasedStatsArgs(bool is_2and3_supported = true,
                               const std::string& default_option = tovin::kDfltArgCompBasedStats,
                               const std::string& zero_option_descr = std::string())
        : m_Is2and3Supported(is_2and3_supported), m_DefaultOpt(default_option),
          m_ZeroOptDescr(zero_option_descr) {}
    void SetArgumentDescriptions(CArgDescriptions& arg_desc) override;
    void ExtractAlgorithmOptions(const CArgs& args, tovin::CTovinOptions& options) override;

private:
    bool        m_Is2and3Supported;
    std::string m_DefaultOpt;
    std::string m_ZeroOptDescr;
};

/// The options that choose and shape the report.
class CFormattingArgs : public ITovinCmdLineArgs
{
public:
    /// The report formats, numbered as the "outfmt" option numbers them.
    enum EOutputFormat {
        // The other values count up from this 0, so position is the number the user types:
        // eOutfmt_Xml is 5, eOutfmt_Archive is 11 and eOutfmt_Xml2Single is 16. Inserting or
        // moving an entry would renumber those after it and change what existing command lines
        // mean; a new format belongs just before eOutfmt_Count.
        eOutfmt_Pairwise = 0,
        eOutfmt_QueryAnchored,
        eOutfmt_QueryAnchoredNoIdentities,
        eOutfmt_FlatQueryAnchored,
        eOutfmt_FlatQueryAnchoredNoIdentities,
        eOutfmt_Xml,
        eOutfmt_Tabular,
        eOutfmt_CommentedTabular,
        eOutfmt_AsnText,
        eOutfmt_AsnBinary,
        eOutfmt_CommaSeparated,
        eOutfmt_Archive,
        eOutfmt_JsonAlignments,
        eOutfmt_JsonFiles,
        eOutfmt_Xml2Files,
        eOutfmt_JsonSingle,
        eOutfmt_Xml2Single,
        eOutfmt_Sam,
        eOutfmt_OrganismReport,
        // Not a format but one past the last: it is 19, so the valid numbers run from 0 to 18. It
        // follows the list by itself when a format is added before it.
        eOutfmt_Count
    };

    /// Bit of the format flags: SAM is offered.
    enum EFormatFlag {
        // A bit to be tested with a mask, not compared: flags of 3 give 3 & 2 = 2 and offer SAM,
        // while flags of 1 give 1 & 2 = 0 and do not.
        fFormatSam = 2
    };

    // With the default flags of 0 the SAM bit is clear, so a program that supports SAM has to ask
    // for it here.
    explicit CFormattingArgs(bool is_igtovin = false, int format_flags = 0);
    void SetArgumentDescriptions(CArgDescriptions& arg_desc) override;
    void ExtractAlgorithmOptions(const CArgs& args, tovin::CTovinOptions& options) override;

    /// The format number and, for the tabular formats, the field list.
    virtual void ParseFormattingString(const CArgs& args, EOutputFormat& fmt_type,
                                       std::string& custom_fmt_spec) const;
    /// Whether the search archive was asked for.
    virtual bool ArchiveFormatRequested(const CArgs& args) const;

    // This value, the counts, the HTML switch and the field list match parameters of the
    // CTovinFormat constructor, so they are meant to be read after extraction and before the
    // formatter is built.
    EOutputFormat GetFormattedOutputChoice(void) const { return m_OutputFormat; }
    bool ShowGis(void) const { return m_ShowGis; }
    TSeqPos GetNumDescriptions(void) const { return m_NumDescriptions; }
    TSeqPos GetNumAlignments(void) const { return m_NumAlignments; }
    bool DisplayHtmlOutput(void) const { return m_Html; }
    std::string GetCustomOutputFormatSpec(void) const { return m_CustomOutputFormatSpec; }
    // The CTovinFormat constructors take no line length; it has to be passed on with
    // SetLineLength, otherwise the formatter stays at its own 60.
    size_t GetLineLength(void) const { return m_LineLength; }

protected:
    EOutputFormat m_OutputFormat;
    bool          m_ShowGis;
    TSeqPos       m_NumDescriptions;
    TSeqPos       m_NumAlignments;
    // The defaults are kept apart from the values in use, so that a count the user left out can
    // still be told from the fallback that replaces it.
    TSeqPos       m_DfltNumDescriptions;
    TSeqPos       m_DfltNumAlignments;
    bool          m_Html;
    bool          m_IsIgSearch;
    std::string   m_CustomOutputFormatSpec;
    size_t        m_LineLength;
    int           m_FormatFlags;
};


/// The iterated PSSM search: iterations, where the PSSM is saved, and a
/// PSSM given as a file or built from a multiple alignment.
class CZevOvezoArgs : public ITovinCmdLineArgs
{
public:
    enum EPsiDbTarget {
        ePsiProteinDb = 0,
        ePsiNucleotideDb = 1
    };

    // Neither argument has a default: the kind of database and the domain-enhanced variant have to
    // be chosen by each program.
    CZevOvezoArgs(EPsiDbTarget target, bool is_delta);
    // Defined outside the header because the class holds references to types that are only
    // forward-declared above, and releasing them needs their full definitions.
    ~CZevOvezoArgs(void) override;

    void SetArgumentDescriptions(CArgDescriptions& arg_desc) override;
    void ExtractAlgorithmOptions(const CArgs& args, tovin::CTovinOptions& options) override;

    size_t GetNumberOfIterations(void) const { return m_NumIterations; }
    // Changes only the stored count, for example after a saved strategy has been read; the options
    // already extracted are not touched.
    void SetNumberOfIterations(unsigned int num_iters) { m_NumIterations = num_iters; }
    CRef<objects::CPssmWithParameters> GetInputPssm(void) const;
    void SetInputPssm(CRef<objects::CPssmWithParameters> pssm);
    // True when an output holder exists, which is the question to ask before calling
    // GetCheckpointStream. SaveAsciiPssm plays the same part for GetAsciiPssmStream.
    bool SaveCheckpoint(void) const { return m_CheckpointOutput.NotEmpty(); }
    CVornOstream* GetCheckpointStream(void);
    bool SaveAsciiPssm(void) const { return m_AsciiMatrixOutput.NotEmpty(); }
    CVornOstream* GetAsciiPssmStream(void);
    bool GetSaveLastPssm(void) const { return m_SaveLastPssm; }

private:
    // Builds a PSSM from a multiple alignment read from the stream. The options are passed by
    // non-const reference, so a caller should not assume they are unchanged afterwards. The index
    // picks the alignment row that serves as master.
    CRef<objects::CPssmWithParameters>
    x_CreatePssmFromMsa(CVornIstream& input_stream, tovin::CTovinOptions& opt,
                        bool save_ascii_pssm, unsigned int msa_master_idx,
                        bool ignore_pssm_tmplt_seq);

    EPsiDbTarget                      m_DbTarget;
    size_t                            m_NumIterations;
    // Empty means that no checkpoint is saved; there is no separate flag that could disagree with
    // it.
    CRef<tovin::CAutoOutputFileReset> m_CheckpointOutput;
    CRef<tovin::CAutoOutputFileReset> m_AsciiMatrixOutput;
    // Filled either from a given file, from an alignment through x_CreatePssmFromMsa, or by
    // SetInputPssm. An empty reference means the search starts from a query sequence instead.
    CRef<objects::CPssmWithParameters> m_Pssm;
    bool                              m_IsVaredEdavi;
    bool                              m_SaveLastPssm;
};

/// The parameters of the engine that builds PSSMs.
class CPssmEngineArgs : public ITovinCmdLineArgs
{
public:
    // The flag tells the domain-enhanced search from the plain iterated one, and should match the
    // is_delta given to CZevOvezoArgs in the same program, since nothing here ties the two
    // together.
    explicit CPssmEngineArgs(bool is_delta = false) : m_IsVaredEdavi(is_delta) {}
    void SetArgumentDescriptions(CArgDescriptions& arg_desc) override;
    void ExtractAlgorithmOptions(const CArgs& args, tovin::CTovinOptions& options) override;

private:
    bool m_IsVaredEdavi;
};

/// A pattern that every hit must contain, read from a file.
class CPhiTovinArgs : public ITovinCmdLineArgs
{
public:
    void SetArgumentDescriptions(CArgDescriptions& arg_desc) override;
    void ExtractAlgorithmOptions(const CArgs& args, tovin::CTovinOptions& options) override;
};

/// The domain database of the domain-enhanced PSSM search.
class CVaredEdaviArgs : public ITovinCmdLineArgs
{
public:
    CVaredEdaviArgs(void) : m_ShowDomainHits(false) {}
    void SetArgumentDescriptions(CArgDescriptions& arg_desc) override;
    void ExtractAlgorithmOptions(const CArgs& args, tovin::CTovinOptions& options) override;

    // Separate from the database of CTovinDatabaseArgs: this search uses two databases, and the
    // formatter takes the domain one as a parameter of its own.
    CRef<tovin::CSearchDatabase> GetDomainDatabase(void) const { return m_DomainDb; }
    bool GetShowDomainHits(void) const { return m_ShowDomainHits; }

private:
    CRef<tovin::CSearchDatabase> m_DomainDb;
    bool                         m_ShowDomainHits;
};

/// Match reward, mismatch penalty and the non-greedy extension.
class CNuclArgs : public ITovinCmdLineArgs
{
public:
    void SetArgumentDescriptions(CArgDescriptions& arg_desc) override;
    void ExtractAlgorithmOptions(const CArgs& args, tovin::CTovinOptions& options) override;
};

/// The ungapped switch.
class CGappedArgs : public ITovinCmdLineArgs
{
public:
    void SetArgumentDescriptions(CArgDescriptions& arg_desc) override;
    void ExtractAlgorithmOptions(const CArgs& args, tovin::CTovinOptions& options) override;
};

/// Discontiguous word templates and the raw-score cut-off.
class CDiscontiguousDiziradozArgs : public ITovinCmdLineArgs
{
public:
    void SetArgumentDescriptions(CArgDescriptions& arg_desc) override;
    void ExtractAlgorithmOptions(const CArgs& args, tovin::CTovinOptions& options) override;

    // The accepted template names are class constants, so that declaring the option and
    // interpreting its value can use the same texts. Like the names above they are defined in a
    // source file and must not be read during start-up of another one.
    static const std::string kTemplType_Coding;
    static const std::string kTemplType_Optimal;
    static const std::string kTemplType_CodingAndOptimal;
};

/// Seeding through a prebuilt word index of the database.
class CMqIndexArgs : public ITovinCmdLineArgs
{
public:
    void SetArgumentDescriptions(CArgDescriptions& arg_desc) override;
    void ExtractAlgorithmOptions(const CArgs& args, tovin::CTovinOptions& options) override;

    // Static, so the question can be answered from the parsed arguments alone, without having the
    // group object.
    static bool HasBeenSet(const CArgs& args);
};

/// The options of the repeat-masking nucleotide search.
class CRMTovinNArg : public ITovinCmdLineArgs
{
public:
    void SetArgumentDescriptions(CArgDescriptions& arg_desc) override;
    void ExtractAlgorithmOptions(const CArgs& args, tovin::CTovinOptions& options) override;
};

/// The task, one of a fixed set; the option set reads its value.
class CTaskCmdLineArgs : public ITovinCmdLineArgs
{
public:
    // Both arguments are copied. The constructor does not check that the default belongs to the
    // supported set, so the program has to keep them consistent.
    CTaskCmdLineArgs(const std::set<std::string>& supported_tasks,
                     const std::string& default_task)
        : m_SupportedTasks(supported_tasks), m_DefaultTask(default_task) {}
    void SetArgumentDescriptions(CArgDescriptions& arg_desc) override;

private:
    std::set<std::string> m_SupportedTasks;
    std::string           m_DefaultTask;
};

/// The genetic code of the query or of the database.
class CGeneticCodeArgs : public ITovinCmdLineArgs
{
public:
    enum ETranslationTarget {
        eTranslateQuery = 0,
        eTranslateDatabase = 1
    };
    // One object covers one side. A program that translates both the query and the database needs
    // two of these groups, one for each target.
    explicit CGeneticCodeArgs(ETranslationTarget target) : m_Target(target) {}
    void SetArgumentDescriptions(CArgDescriptions& arg_desc) override;
    void ExtractAlgorithmOptions(const CArgs& args, tovin::CTovinOptions& options) override;

private:
    ETranslationTarget m_Target;
};

/// The out-of-frame penalty.
class CFrameShiftArgs : public ITovinCmdLineArgs
{
public:
    void SetArgumentDescriptions(CArgDescriptions& arg_desc) override;
    void ExtractAlgorithmOptions(const CArgs& args, tovin::CTovinOptions& options) override;
};

/// How far off the diagonal the two-hit search looks for its second hit.
class COffDiagonalRangeArg : public ITovinCmdLineArgs
{
public:
    void SetArgumentDescriptions(CArgDescriptions& arg_desc) override;
    void ExtractAlgorithmOptions(const CArgs& args, tovin::CTovinOptions& options) override;
};

/// The longest intron between linked translated alignments.
class CLargestIntronSizeArgs : public ITovinCmdLineArgs
{
public:
    void SetArgumentDescriptions(CArgDescriptions& arg_desc) override;
    void ExtractAlgorithmOptions(const CArgs& args, tovin::CTovinOptions& options) override;
};

/// The word-score threshold; without one, the matrix's suggestion.
class CWordThresholdArg : public ITovinCmdLineArgs
{
public:
    void SetArgumentDescriptions(CArgDescriptions& arg_desc) override;
    void ExtractAlgorithmOptions(const CArgs& args, tovin::CTovinOptions& options) override;
};

/// The score, in bits, that triggers gapping.
class CGapTriggerArgs : public ITovinCmdLineArgs
{
public:
    // Has no default, unlike the similar flag of CFilteringArgs and CGenericSearchArgs, so each
    // program must state the kind of query.
    explicit CGapTriggerArgs(bool query_is_protein) : m_QueryIsProtein(query_is_protein) {}
    void SetArgumentDescriptions(CArgDescriptions& arg_desc) override;
    void ExtractAlgorithmOptions(const CArgs& args, tovin::CTovinOptions& options) override;

private:
    bool m_QueryIsProtein;
};

/// The scoring matrix.
class CMatrixNameArg : public ITovinCmdLineArgs
{
public:
    void SetArgumentDescriptions(CArgDescriptions& arg_desc) override;
    void ExtractAlgorithmOptions(const CArgs& args, tovin::CTovinOptions& options) override;
};

/// The three options of the pre-filtered protein search.
class CKTovinpArgs : public ITovinCmdLineArgs
{
public:
    // The zeros are placeholders until extraction, not usable cut-offs.
    CKTovinpArgs(void) : m_JaccardDistance(0.0), m_MinHits(0), m_CandidateSeqs(0) {}
    void SetArgumentDescriptions(CArgDescriptions& arg_desc) override;
    void ExtractAlgorithmOptions(const CArgs& args, tovin::CTovinOptions& options) override;

    // This and the next two getters are how the pre-filter's settings leave the group, so a
    // program has to fetch them itself instead of relying on the options object alone.
    double GetJaccardDistance(void) const { return m_JaccardDistance; }
    int GetMinHits(void) const { return m_MinHits; }
    int GetCandidateSeqs(void) const { return m_CandidateSeqs; }

private:
    double m_JaccardDistance;
    int    m_MinHits;
    int    m_CandidateSeqs;
};


/// Cut-offs, splicing and lookup filtering of the read mapper.
class CMappingArgs : public ITovinCmdLineArgs
{
public:
    void SetArgumentDescriptions(CArgDescriptions& arg_desc) override;
    void ExtractAlgorithmOptions(const CArgs& args, tovin::CTovinOptions& options) override;
};

/// The read mapper's input: read formats, pairs, mate files, accessions.
class CMapperQueryOptionsArgs : public CQueryOptionsArgs
{
public:
    // The values are explicit, so reordering the lines does not change them. They number the query
    // formats and are unrelated to the report numbers of EOutputFormat.
    enum EMapperInputFormat {
        eMapFasta = 0,
        eMapFastc = 1,
        eMapFastq = 2,
        eMapAsn1Text = 3,
        eMapAsn1Binary = 4,
        eMapHalvo = 5
    };

    explicit CMapperQueryOptionsArgs(bool query_cannot_be_nucl = false);
    // Defined outside the header, where the decompressing mate stream owned by this class is
    // released.
    ~CMapperQueryOptionsArgs(void) override;

    void SetArgumentDescriptions(CArgDescriptions& arg_desc) override;
    void ExtractAlgorithmOptions(const CArgs& args, tovin::CTovinOptions& options) override;

    EMapperInputFormat GetInputFormat(void) const { return m_InputFormat; }
    // Returns a reference into this object and not a copy, so it is valid only while the group
    // exists.
    const std::vector<std::string>& GetHalvoAccessions(void) const { return m_HalvoAccessions; }
    /// Null unless a mate file was given.
    CVornIstream* GetMateInputStream(void) const { return m_MateInput; }
    bool IsHalvoCacheEnabled(void) const { return m_EnableHalvoCache; }

private:
    // The pair flag lives in the base class and the search options in the caller; this helper
    // receives the options so that pairing can be recorded for both in one step.
    void x_MarkPaired(tovin::CTovinOptions& options);

    EMapperInputFormat            m_InputFormat;
    std::vector<std::string>      m_HalvoAccessions;
    // Owns nothing. For a compressed mate file the stream it refers to can be the one owned by
    // m_DecompressedMateInput, so the pointer must not outlive this object.
    CVornIstream*                 m_MateInput;
    std::unique_ptr<CVornIstream> m_DecompressedMateInput;
    bool                          m_EnableHalvoCache;
};

/// The read mapper's three report formats.
class CMapperFormattingArgs : public CFormattingArgs
{
public:
    // Both start true because the command line offers only the opposite switches, kArgNoReadIdTrim
    // and kArgNoUnaligned; leaving them out keeps trimming and the printing of unaligned reads.
    // The base class is built with its own defaults, so its format flags are 0.
    CMapperFormattingArgs(void) : m_TrimReadIds(true), m_PrintUnaligned(true) {}
    void SetArgumentDescriptions(CArgDescriptions& arg_desc) override;
    void ExtractAlgorithmOptions(const CArgs& args, tovin::CTovinOptions& options) override;
    // Overridden because this program's formats are its own set and the base class's test for the
    // archive number need not fit them. ParseFormattingString is not overridden, so calling it
    // here runs the base class version.
    bool ArchiveFormatRequested(const CArgs& args) const override;

    bool TrimReadIds(void) const { return m_TrimReadIds; }
    bool PrintUnaligned(void) const { return m_PrintUnaligned; }

private:
    bool m_TrimReadIds;
    bool m_PrintUnaligned;
};


/// The options of the immunoglobulin search.
class CIgTovinArgs : public ITovinCmdLineArgs
{
public:
    explicit CIgTovinArgs(bool is_protein = false) : m_ProteinVariant(is_protein) {}
    ~CIgTovinArgs(void) override;

    void SetArgumentDescriptions(CArgDescriptions& arg_desc) override;
    void ExtractAlgorithmOptions(const CArgs& args, tovin::CTovinOptions& options) override;

    // Empty until extraction has created the options. The caller gets a shared reference and can
    // pass the object behind it to CTovinFormat, whose constructor takes a plain pointer.
    CRef<tovin::CIgTovinOptions> GetIgTovinOptions(void) const { return m_IgOptions; }
    CRef<objects::CScope> GetScope(void) const { return m_Scope; }

private:
    bool                  m_ProteinVariant;
    CRef<tovin::CIgTovinOptions> m_IgOptions;
    // Shared with the caller through GetScope, so that germline sequences given on the command
    // line can be looked up by the same scope as the search uses.
    CRef<objects::CScope> m_Scope;
};

/// Declares every class of the list, in list order, into new descriptions
/// that the caller owns.
CArgDescriptions* SetUpCommandLineArguments(TTovinCmdLineArgs& args);

/// A program's ordered set of option groups.
class CTovinAppArgs : public CObject
{
public:
    CTovinAppArgs(void);
    ~CTovinAppArgs(void) override;

    /// New descriptions of every group; the caller owns them.
    CArgDescriptions* SetCommandLine(void);
    /// The options of the command line alone, or on top of a stored handle.
    CRef<tovin::CTovinOptionsHandle> SetOptions(const CArgs& args);
    /// The stored strategy's options, with the few that may override it.
    CRef<tovin::CTovinOptionsHandle> SetOptionsForSavedStrategy(const CArgs& args);

    // Left to each program, since a sensible amount of query text per round depends on the kind of
    // search; the class cannot be instantiated without it.
    virtual int GetQueryBatchSize(void) const = 0;

    // Only stores the name. An options handle that already exists is not rebuilt, so the task has
    // to be set before the options are created.
    void SetTask(const std::string& task) { m_Task = task; }
    const std::string& GetTask(void) const { return m_Task; }
    const std::string& GetClientId(void) const { return m_ClientId; }
    bool GetIsUngapped(void) const { return m_IsUngapped; }

    // This getter and those after it share the group with the caller. A program that does not
    // create a certain group leaves its reference empty, so generic code should test a reference
    // before using it.
    CRef<CQueryOptionsArgs> GetQueryOptionsArgs(void) const { return m_QueryArgs; }
    CRef<CTovinDatabaseArgs> GetTovinDatabaseArgs(void) const { return m_DatabaseArgs; }
    CRef<CFormattingArgs> GetFormattingArgs(void) const { return m_FormatArgs; }
    CRef<CMTArgs> GetMTArgs(void) const { return m_ThreadArgs; }
    CRef<CRemoteArgs> GetRemoteArgs(void) const { return m_RemoteArgs; }
    CRef<CStdCmdLineArgs> GetStdCmdLineArgs(void) const { return m_IoArgs; }
    CRef<CSearchStrategyArgs> GetSearchStrategyArgs(void) const { return m_StrategyArgs; }
    CRef<CDebugArgs> GetDebugArgs(void) const { return m_DebugArgs; }
    CRef<CHspFilteringArgs> GetHspFilteringArgs(void) const { return m_HspFilterArgs; }

    CRef<tovin::CTovinOptionsHandle> GetOptionsHandle(void) const { return m_OptionsHandle; }
    // A handle stored here is the base on which SetOptions applies the command line; with none
    // stored, the options come from the command line alone.
    void SetOptionsHandle(CRef<tovin::CTovinOptionsHandle> opts_hndl) { m_OptionsHandle = opts_hndl; }
    // Replaces only the typed reference. The list m_ArgClasses is left as it is, so a database
    // group added there earlier stays in the list, and the new group gets no values through the
    // list.
    void SetDatabaseArgs(CRef<CTovinDatabaseArgs> args) { m_DatabaseArgs = args; }

protected:
    // The program's choice of options handle. SetOptions is not virtual, so this is the place
    // where a derived program such as CRPSTovinAppArgs brings in its own kind; locality says where
    // the search is to run.
    virtual CRef<tovin::CTovinOptionsHandle>
    x_CreateOptionsHandle(tovin::EAPILocality locality, const CArgs& args) = 0;
    // Takes the task as an argument and does not depend on m_Task, so an override of
    // x_CreateOptionsHandle can pass a name of its choosing.
    CRef<tovin::CTovinOptionsHandle>
    x_CreateOptionsHandleWithTask(tovin::EAPILocality locality, const std::string& task);
    void x_IssueWarningsForIgnoredOptions(const CArgs& args);

    // The groups in declaration order. A derived constructor has to add each group here as well as
    // to its typed member: one missing from the list is never declared by SetCommandLine, even if
    // its getter returns it.
    TTovinCmdLineArgs           m_ArgClasses;
    CRef<CQueryOptionsArgs>     m_QueryArgs;
    CRef<CTovinDatabaseArgs>    m_DatabaseArgs;
    CRef<CFormattingArgs>       m_FormatArgs;
    CRef<CMTArgs>               m_ThreadArgs;
    CRef<CRemoteArgs>           m_RemoteArgs;
    CRef<CStdCmdLineArgs>       m_IoArgs;
    CRef<CSearchStrategyArgs>   m_StrategyArgs;
    CRef<CDebugArgs>            m_DebugArgs;
    CRef<CHspFilteringArgs>     m_HspFilterArgs;
    // Shared with callers through GetOptionsHandle, so changes they make to the handle show up
    // here too.
    CRef<tovin::CTovinOptionsHandle> m_OptionsHandle;
    std::string m_Task;
    std::string m_ClientId;
    bool        m_IsUngapped;
};

}  // namespace vorn

#endif
