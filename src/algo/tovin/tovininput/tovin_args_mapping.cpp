// Option groups of the read mapper: cut-offs, read input and reports.

#include <algo/tovin/tovininput/tovin_args.hpp>

#include "tovin_args_util.hpp"

#include <algo/tovin/api/tovin_exception.hpp>
#include <corelib/vornenv.hpp>
#include <corelib/vornstr.hpp>
#include <objtools/align_format/tabular.hpp>
#include <util/compress/stream_util.hpp>

namespace vorn {

using namespace tovin;
using align_format::kArgOutputFormat;

namespace {

// Declares and reads three groups of read mapper options: alignment cut-offs, read input and
// report format. Each class first describes its options and, after parsing, copies the values into
// the shared CTovinOptions, into its own members, or both. Several inputs imply paired reads, and
// these all go through x_MarkPaired so that the options object and the argument object agree.
// Malformed values are handed to tovin_args::BadInput, and the code after such a call counts on it
// not returning. The report format also decides whether an environment variable is set for the hit
// writer.
typedef CArgDescriptions CD;

} // namespace


void CMappingArgs::SetArgumentDescriptions(CArgDescriptions& arg_desc)
{
    arg_desc.SetCurrentGroup("Mapping options");
    // Declared as a string because the value can be an integer or a function;
    // ExtractAlgorithmOptions does the checking that an integer option would otherwise get from
    // the parser.
    arg_desc.AddDefaultKey(kArgScore, "num",
                           "Cutoff score for accepting alignments. Can be expressed as a number "
                           "or a function of read length: L,b,a for a * length + b.",
                           CD::eString, "20");
    arg_desc.AddOptionalKey(kArgMaxEditDist, "num",
                            "Cutoff edit distance for accepting an alignment\nDefault = unlimited",
                            CD::eInteger);
    arg_desc.AddDefaultKey(kArgSplice, "TF", "Search for spliced alignments", CD::eBoolean,
                           "true");
    arg_desc.AddDefaultKey(kArgRefType, "type", "Type of the reference: genome or transcriptome",
                           CD::eString, "genome");
    arg_desc.SetConstraint(kArgRefType,
                           new CArgAllow_Strings({"genome", "transcriptome"}, NStr::eCaseExact));
    arg_desc.SetCurrentGroup("Query filtering options");
    arg_desc.AddDefaultKey(kArgLimitLookup, "TF",
                           "Remove word seeds with high frequency in the searched database",
                           CD::eBoolean, "true");
    arg_desc.AddDefaultKey(kArgLookupStride, "num",
                           "Number of words to skip after collecting one while creating a lookup "
                           "table",
                           CD::eInteger, "0");
    arg_desc.SetCurrentGroup("");
}

// The score goes either to SetCutoffScoreCoeffs or to SetCutoffScore, never to both in one call.
// Other settings are passed on only when given, apart from the lookup filter, which is set in
// either case.
void CMappingArgs::ExtractAlgorithmOptions(const CArgs& args, CTovinOptions& opt)
{
    if (tovin_args::Given(args, kArgScore)) {
        const std::string& v = args[kArgScore].AsString();
        // Only a capital L selects the function form. A value such as l,0,1 goes to the integer
        // branch and is rejected there.
        if (!v.empty() && v[0] == 'L') {
            std::vector<std::string> pieces;
            NStr::Split(v, ",", pieces, 0);
            if (pieces.size() < 3) {
                tovin_args::BadInput("Incorrectly formatted score function: " + v
                           + ". It should be of the form 'L,b,a' for ax + b,a, b must be numbers");
            }
            std::vector<double> coeffs;
            // Starts at 1 to skip the L piece. The constant comes before the slope: L,10,0.5
            // yields the coefficients 10 and 0.5, which by the formula in the help text means a
            // cutoff of 0.5 * 100 + 10 = 60 for a read of length 100.
            for (size_t i = 1; i < pieces.size(); ++i) {
                try {
                    coeffs.push_back(NStr::StringToDouble(pieces[i]));
                } catch (const CException&) {
                    tovin_args::BadInput("Incorrectly formatted score function: " + v
                               + ". It should be of the form 'L,b,a' for ax + b, a, b must be "
                                 "real numbers");
                }
            }
            opt.SetCutoffScoreCoeffs(coeffs);
        } else {
            int score = 0;
            // The conversion reports bad text by exception, which is turned into a message showing
            // both accepted forms. If BadInput returned, the initial 0 would be taken as the
            // cutoff.
            try {
                score = NStr::StringToInt(v);
            } catch (const CException&) {
                tovin_args::BadInput("Incorrectly formatted score threshold: " + v
                           + ". It must be either an integer or a linear function in the form: "
                             "L,b,a for ax + b, a and b must be real numbers");
            }
            opt.SetCutoffScore(score);
        }
    }
    if (tovin_args::Given(args, kArgMaxEditDist)) {
        opt.SetMaxEditDistance(args[kArgMaxEditDist].AsInteger());
    }
    if (tovin_args::Given(args, kArgSplice)) {
        opt.SetSpliceAlignments(args[kArgSplice].AsBoolean());
    }
    const std::string reference =
        tovin_args::Given(args, kArgRefType) ? args[kArgRefType].AsString() : std::string("genome");
    // A value of the option itself wins over the reference type. Without one, frequent words are
    // filtered for a genome and kept for a transcriptome.
    if (tovin_args::Given(args, kArgLimitLookup)) {
        opt.SetLookupDbFilter(args[kArgLimitLookup].AsBoolean());
    } else {
        opt.SetLookupDbFilter(reference == "genome");
    }
    if (tovin_args::Given(args, kArgLookupStride)) {
        opt.SetLookupTableStride(unsigned(args[kArgLookupStride].AsInteger()));
    }
}


// FASTA is the starting format and a null m_MateInput means that no separate mate file was given.
// The format member matters when a program does not declare the format option, since extraction
// then leaves it as it is.
CMapperQueryOptionsArgs::CMapperQueryOptionsArgs(bool query_cannot_be_nucl)
    : CQueryOptionsArgs(query_cannot_be_nucl), m_InputFormat(eMapFasta), m_MateInput(nullptr),
      m_EnableHalvoCache(false)
{
}

CMapperQueryOptionsArgs::~CMapperQueryOptionsArgs(void)
{
}

// The dependencies keep the input sources apart: a mate file needs a query file to pair with,
// while accessions replace both the query file and the format choice. Caching makes sense only
// with accessions and therefore requires them.
void CMapperQueryOptionsArgs::SetArgumentDescriptions(CArgDescriptions& arg_desc)
{
    arg_desc.SetCurrentGroup("Query filtering options");
    arg_desc.AddFlag(kArgUseLCaseMasking, "Use lower case filtering in subject sequence(s)?");
    arg_desc.AddDefaultKey(kArgQualityFilter, "TF", "Reject low quality sequences ",
                           CD::eBoolean, "true");
    arg_desc.SetCurrentGroup("Input query options");
    arg_desc.AddDefaultKey(kArgInputFormat, "format", "Input format for sequences", CD::eString,
                           "fasta");
    arg_desc.SetConstraint(kArgInputFormat,
                           new CArgAllow_Strings({"fasta", "fastc", "fastq", "asn1", "asn1b"},
                                                 NStr::eCaseExact));
    arg_desc.AddFlag(kArgPaired, "Input query sequences are paired");
    arg_desc.AddOptionalKey(kArgQueryMate, "infile",
                            "FASTA file with mates for query sequences (if given in another file)",
                            CD::eInputFile);
    arg_desc.SetDependency(kArgQueryMate, CD::eRequires, kArgQuery);
    arg_desc.AddOptionalKey(kArgHalvoAccession, "accession", "Comma-separated Halvo accessions",
                            CD::eString);
    arg_desc.SetDependency(kArgHalvoAccession, CD::eExcludes, kArgQuery);
    arg_desc.SetDependency(kArgHalvoAccession, CD::eExcludes, kArgInputFormat);
    arg_desc.SetCurrentGroup("Miscellaneous options");
    arg_desc.AddDefaultKey(kArgParseDeflines, "TF",
                           "Should the query and subject defline(s) be parsed?", CD::eBoolean,
                           "true");
    arg_desc.AddFlag(kArgEnableHalvoCache, "Enable Halvo caching in local files");
    arg_desc.SetDependency(kArgEnableHalvoCache, CD::eRequires, kArgHalvoAccession);
    arg_desc.SetCurrentGroup("");
}

// Sets pairing in both places at once. Extraction may call it several times, for example for fastc
// input with the paired flag, and each call stores the same values. Nothing in this class's
// extraction sets pairing back to false.
void CMapperQueryOptionsArgs::x_MarkPaired(CTovinOptions& opt)
{
    opt.SetPaired(true);
    m_IsPaired = true;
}

// The base class runs first and handles the general query options. The blocks after it are ordered
// so that later ones can override earlier ones, above all the accession block, which replaces the
// format.
void CMapperQueryOptionsArgs::ExtractAlgorithmOptions(const CArgs& args, CTovinOptions& opt)
{
    CQueryOptionsArgs::ExtractAlgorithmOptions(args, opt);
    if (tovin_args::FlagSet(args, kArgPaired)) {
        x_MarkPaired(opt);
    }
    if (tovin_args::Given(args, kArgInputFormat)) {
        const std::string& format = args[kArgInputFormat].AsString();
        if (format == "fasta") {
            m_InputFormat = eMapFasta;
        } else if (format == "fastc") {
            // This format is treated as paired even without the paired flag, unlike fasta and
            // fastq, which need the flag or a mate file.
            m_InputFormat = eMapFastc;
            x_MarkPaired(opt);
        } else if (format == "fastq") {
            m_InputFormat = eMapFastq;
        } else if (format == "asn1") {
            m_InputFormat = eMapAsn1Text;
        } else if (format == "asn1b") {
            m_InputFormat = eMapAsn1Binary;
        } else {
            // The constraint in SetArgumentDescriptions lists the same names, so this branch
            // matters when a name is added there but not here.
            tovin_args::BadInput("Unexpected input format: " + format);
        }
    } else if (!args.Exist(kArgInputFormat) && m_InputFormat == eMapFastc) {
        x_MarkPaired(opt);
    }
    if (tovin_args::Given(args, kArgQualityFilter)) {
        opt.SetReadQualityFiltering(args[kArgQualityFilter].AsBoolean());
    }
    if (tovin_args::Given(args, kArgQueryMate)) {
        const std::string& name = args[kArgQueryMate].AsString();
        CVornIstream& file = args[kArgQueryMate].AsInputFile();
        // Compares the last three characters without regard to case, so reads.fa.GZ counts as
        // compressed. The length test keeps size() - 3 from wrapping around for names shorter than
        // three characters.
        if (name.size() > 2 && NStr::EqualNocase(name.substr(name.size() - 3), ".gz")) {
            // The decompressing stream is owned by this object and reads from the argument's
            // stream, so that stream must stay usable as long as mates are read. m_MateInput is a
            // plain pointer in both branches and must not be deleted through.
            m_DecompressedMateInput.reset(
                new CDecompressIStream(file, CCompressStream::eGZipConcatenated));
            m_MateInput = m_DecompressedMateInput.get();
        } else {
            m_MateInput = &file;
        }
        x_MarkPaired(opt);
    }
    if (tovin_args::Given(args, kArgHalvoAccession)) {
        // Clearing first drops accessions from an earlier extraction. The text A1,B2 then yields
        // two entries.
        m_HalvoAccessions.clear();
        NStr::Split(args[kArgHalvoAccession].AsString(), ",", m_HalvoAccessions);
        // Has to come after the format block, which could otherwise set the format back to
        // eMapFasta. Accession input is always marked as paired.
        m_InputFormat = eMapHalvo;
        x_MarkPaired(opt);
    }
    if (tovin_args::FlagSet(args, kArgEnableHalvoCache)) {
        m_EnableHalvoCache = true;
    }
}


void CMapperFormattingArgs::SetArgumentDescriptions(CArgDescriptions& arg_desc)
{
    arg_desc.SetCurrentGroup("Formatting options");
    arg_desc.AddDefaultKey(kArgOutputFormat, "format",
                           "alignment view options:\nsam = SAM format,\n"
                           "tabular = Tabular format,\nasn = text ASN.1\n",
                           CD::eString, "sam");
    arg_desc.SetConstraint(kArgOutputFormat,
                           new CArgAllowStringSet({"sam", "tabular", "asn"}));
    arg_desc.AddFlag(kArgNoReadIdTrim,
                     "Do not trim '.1', '/1', '.2', or '/2' at the end of read ids for SAM format "
                     "andpaired runs");
    arg_desc.AddFlag(kArgNoUnaligned, "Do report unaligned reads");
    arg_desc.SetCurrentGroup("");
}

// The options object is not used; results go to members and, for some formats, to the environment.
void CMapperFormattingArgs::ExtractAlgorithmOptions(const CArgs& args, CTovinOptions&)
{
    // Testing that the option exists is enough, because it is declared with the default sam and so
    // has a value. A program without the option keeps the format already in m_OutputFormat.
    if (args.Exist(kArgOutputFormat)) {
        const std::string& format = args[kArgOutputFormat].AsString();
        if (format == "sam") {
            m_OutputFormat = eOutfmt_Sam;
        } else if (format == "tabular") {
            m_OutputFormat = eOutfmt_Tabular;
        } else if (format == "asn") {
            m_OutputFormat = eOutfmt_AsnText;
        } else {
            tovin_args::BadInput("'" + format + "' is not a valid output format");
        }
    }
    // Fixed for the mapper, which declares no options for them in this group.
    m_ShowGis = true;
    m_Html = false;
    // Both flags can only switch a behaviour off. When they are absent, m_TrimReadIds and
    // m_PrintUnaligned keep the values they had before the call.
    if (tovin_args::FlagSet(args, kArgNoReadIdTrim)) {
        m_TrimReadIds = false;
    }
    if (tovin_args::FlagSet(args, kArgNoUnaligned)) {
        m_PrintUnaligned = false;
    }
    // Must follow the choice of format above. SAM and ASN.1 output set the variable, while tabular
    // output leaves it untouched and does not clear a value set earlier.
    if (m_OutputFormat != eOutfmt_Tabular) {
        // The mapper's hit writer reads it to keep overlapping hits apart.
        CVornEnvironment env;
        env.Set("MAPPER_NO_OVERLAPPED_HSP_MERGE", "1");
    }
}

// None of the three formats declared above is an archive format, so the answer does not depend on
// the arguments.
bool CMapperFormattingArgs::ArchiveFormatRequested(const CArgs&) const
{
    return false;
}

} // namespace vorn
