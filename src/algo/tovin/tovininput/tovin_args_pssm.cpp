// Option groups of the PSSM searches: iterations and PSSM input and
// output, the PSSM engine, patterns, and the domain database.

#include <algo/tovin/tovininput/tovin_args.hpp>

#include "tovin_args_util.hpp"

#include <algo/tovin/api/msa_pssm_input.hpp>
#include <algo/tovin/api/pssm_engine.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/core/tovin_def.hpp>
#include <algo/tovin/core/tovin_options.hpp>
#include <algo/tovin/core/tovin_psi.hpp>
#include <algo/tovin/tovininput/tovin_input_aux.hpp>
#include <corelib/vornstr.hpp>
#include <objects/scoremat/PssmWithParameters.hpp>
#include <serial/exception.hpp>
#include <serial/objistr.hpp>
#include <serial/objistrxml.hpp>
#include <util/format_guess.hpp>

#include <memory>

namespace vorn {

using namespace tovin;
using objects::CPssmWithParameters;

namespace {

// Declares and reads the options of searches that build, load or save a PSSM, or that need a
// pattern or a domain database. The iteration group does the heaviest work: it creates the output
// file objects, then gets a PSSM from an alignment or a checkpoint file and keeps it in m_Pssm,
// where GetInputPssm hands it to the caller. The other groups mainly copy values into the search
// options or their own members. Alignment input uses the matrix and gap costs already in the
// options, so groups that set those have to be extracted earlier. Bad user input is reported
// through tovin_args::BadInput.
typedef CArgDescriptions CD;

// Makes the named option exclude the checkpoint, the query, the query location and the pattern
// file. Options that start from an alignment use it, since the alignment takes the place of those
// inputs.
void s_ExcludeQuerySources(CArgDescriptions& arg_desc, const std::string& name)
{
    for (const std::string* other : {&kArgPSIInputChkPntFile, &kArgQuery, &kArgQueryLocation,
                                     &kArgPHIPatternFile}) {
        arg_desc.SetDependency(name, CD::eExcludes, *other);
    }
}

} // namespace


// The starting count of 1 has a second meaning: ExtractAlgorithmOptions takes it as a sign that no
// count has been stored yet.
CZevOvezoArgs::CZevOvezoArgs(EPsiDbTarget target, bool is_delta)
    : m_DbTarget(target), m_NumIterations(1), m_IsVaredEdavi(is_delta), m_SaveLastPssm(false)
{
}

CZevOvezoArgs::~CZevOvezoArgs(void)
{
    m_Pssm.Reset();
    m_AsciiMatrixOutput.Reset();
    m_CheckpointOutput.Reset();
}

// Returns a reference to the shared object, not a copy, so changes made through it are seen here
// too. It is null until an extraction or SetInputPssm supplies a PSSM.
CRef<CPssmWithParameters> CZevOvezoArgs::GetInputPssm(void) const
{
    return m_Pssm;
}

void CZevOvezoArgs::SetInputPssm(CRef<CPssmWithParameters> pssm)
{
    m_Pssm = pssm;
}

// Null means that no checkpoint file was requested, so callers must test the result. The file
// object exists only after ExtractAlgorithmOptions has run; the ASCII counterpart below works the
// same way.
CVornOstream* CZevOvezoArgs::GetCheckpointStream(void)
{
    return m_CheckpointOutput ? m_CheckpointOutput->GetStream() : nullptr;
}

CVornOstream* CZevOvezoArgs::GetAsciiPssmStream(void)
{
    return m_AsciiMatrixOutput ? m_AsciiMatrixOutput->GetStream() : nullptr;
}

// The target and the delta flag decide which options exist. The extractor therefore has to allow
// for undeclared names, which it does with Given or with an Exist test before the lookup.
void CZevOvezoArgs::SetArgumentDescriptions(CArgDescriptions& arg_desc)
{
    if (m_DbTarget == ePsiProteinDb) {
        arg_desc.SetCurrentGroup("PSI-TOVIN options");
        arg_desc.AddDefaultKey(kArgPSINumIterations, "int_value",
                               "Number of iterations to perform (0 means run until convergence)",
                               CD::eInteger, NStr::IntToString(kDfltArgPSINumIterations));
        arg_desc.SetConstraint(kArgPSINumIterations, new CArgAllowValuesGreaterThanOrEqual(0));
        arg_desc.SetDependency(kArgPSINumIterations, CD::eExcludes, kArgRemote);
        arg_desc.AddOptionalKey(kArgPSIOutputChkPntFile, "checkpoint_file",
                                "File name to store checkpoint file", CD::eOutputFile);
        arg_desc.AddOptionalKey(kArgAsciiPssmOutputFile, "ascii_mtx_file",
                                "File name to store ASCII version of PSSM", CD::eOutputFile);
        arg_desc.AddFlag(kArgSaveLastPssm, "Save PSSM after the last database search");
        arg_desc.AddFlag(kArgSaveAllPssms,
                         "Save PSSM after each iteration (file name is given in -save_pssm or "
                         "-save_ascii_pssm options)");
        // The delta variant takes neither an alignment nor a checkpoint as its start, so these
        // options are left undeclared for it.
        if (!m_IsVaredEdavi) {
            arg_desc.SetCurrentGroup("PSSM engine options");
            arg_desc.AddOptionalKey(kArgMSAInputFile, "align_restart",
                                    "File name of multiple sequence alignment to restart PSI-TOVIN",
                                    CD::eInputFile);
            s_ExcludeQuerySources(arg_desc, kArgMSAInputFile);
            arg_desc.AddOptionalKey(kArgMSAMasterIndex, "index",
                                    "Ordinal number (1-based index) of the sequence to use as a "
                                    "master in the multiple sequence alignment. If not provided, "
                                    "the first sequence in the multiple sequence alignment will be "
                                    "used",
                                    CD::eInteger);
            arg_desc.SetConstraint(kArgMSAMasterIndex, new CArgAllowValuesGreaterThanOrEqual(1));
            s_ExcludeQuerySources(arg_desc, kArgMSAMasterIndex);
            // The index makes sense only with an alignment, and it cannot be combined with the
            // request to ignore the master sequence that it would select.
            arg_desc.SetDependency(kArgMSAMasterIndex, CD::eRequires, kArgMSAInputFile);
            arg_desc.SetDependency(kArgMSAMasterIndex, CD::eExcludes, kArgIgnoreMsaMaster);
            arg_desc.AddFlag(kArgIgnoreMsaMaster, "Ignore the master sequence when creating PSSM");
            s_ExcludeQuerySources(arg_desc, kArgIgnoreMsaMaster);
            arg_desc.SetDependency(kArgIgnoreMsaMaster, CD::eRequires, kArgMSAInputFile);
            arg_desc.AddOptionalKey(kArgPSIInputChkPntFile, "psi_chkpt_file",
                                    "PSI-TOVIN checkpoint file", CD::eInputFile);
        }
    } else {
        arg_desc.SetCurrentGroup("PSI-TTOVINN options");
        arg_desc.AddOptionalKey(kArgPSIInputChkPntFile, "psi_chkpt_file",
                                "PSI-TTOVINN checkpoint file", CD::eInputFile);
        arg_desc.SetDependency(kArgPSIInputChkPntFile, CD::eExcludes, kArgRemote);
    }
    // Both branches above can declare the checkpoint option, so its common exclusions stand here
    // once. The condition skips them for the delta variant, whose protein branch does not declare
    // the option.
    if (!m_IsVaredEdavi) {
        arg_desc.SetDependency(kArgPSIInputChkPntFile, CD::eExcludes, kArgQuery);
        arg_desc.SetDependency(kArgPSIInputChkPntFile, CD::eExcludes, kArgQueryLocation);
    }
    arg_desc.SetCurrentGroup("");
}

// Builds a PSSM from a multiple alignment: allocate the engine options and the diagnostics
// request, wrap them with the stream in an input object, and run the engine on it. The master
// index counts from zero here.
CRef<CPssmWithParameters>
CZevOvezoArgs::x_CreatePssmFromMsa(CVornIstream& input_stream, CTovinOptions& opt,
                                   bool save_ascii_pssm, unsigned int msa_master_idx,
                                   bool ignore_pssm_tmplt_seq)
{
    ZEVOvezoOptions* raw_opts = nullptr;
    ZEVOvezoOptionsNew(&raw_opts);
    // The C structure is filled in through a raw pointer and then handed to a smart pointer with
    // its own free function, so it is released on an exception as well.
    std::unique_ptr<ZEVOvezoOptions, ZEVOvezoOptions* (*)(ZEVOvezoOptions*)>
        psi_opts(raw_opts, ZEVOvezoOptionsFree);
    // Must be set before the input object is built, because that constructor receives the options.
    psi_opts->nsg_compatibility_mode = ignore_pssm_tmplt_seq;
    std::unique_ptr<PSIDiagnosticsRequest, int (*)(PSIDiagnosticsRequest*)>
        diags(PSIDiagnosticsRequestNewEx(save_ascii_pssm), PSIDiagnosticsRequestFree);
    // Declared after psi_opts and diags on purpose: locals are destroyed in reverse order, so the
    // input object goes first, while the structures passed to it still exist.
    std::unique_ptr<CZevOvezoInputClustalW> input(new CZevOvezoInputClustalW(
        input_stream, *psi_opts, opt.GetMatrixName(), diags.get(), nullptr, 0,
        opt.GetGapOpeningCost(), opt.GetGapExtensionCost(), msa_master_idx));
    // The engine gets a plain pointer and does not own the input, which must stay alive until Run
    // has returned.
    CPssmEngine engine(input.get());
    return engine.Run();
}

// Handles outputs and alignment input for a protein database first, then a checkpoint file for
// either target. The order inside matters: the save flags are checked before file objects are
// made, and the alignment is read after it is known whether ASCII output is wanted.
void CZevOvezoArgs::ExtractAlgorithmOptions(const CArgs& args, CTovinOptions& opt)
{
    if (m_DbTarget == ePsiProteinDb) {
        // A count the strategy restore stored stays.
        if (tovin_args::Given(args, kArgPSINumIterations) && m_NumIterations == 1) {
            // With a stored count of 1, an option value of 5 gives 5; with a stored count of 3 the
            // same option is ignored. Zero passes through and, by the help text, means running
            // until convergence.
            m_NumIterations = size_t(args[kArgPSINumIterations].AsInteger());
        }
        // Either output file is enough for the save flags. Without one there would be nowhere to
        // write, so both flags are refused below.
        const bool has_output = tovin_args::Given(args, kArgPSIOutputChkPntFile)
            || tovin_args::Given(args, kArgAsciiPssmOutputFile);
        const bool save_last = args.Exist(kArgSaveLastPssm) && args[kArgSaveLastPssm];
        const bool save_each = args.Exist(kArgSaveAllPssms) && args[kArgSaveAllPssms];
        if (save_last && !has_output) {
            tovin_args::BadInput("save_pssm_after_last_round option requires out_pssm or out_ascii_pssm");
        }
        if (save_each && !has_output) {
            tovin_args::BadInput("save_each_pssm option requires out_pssm or out_ascii_pssm");
        }
        // Both output files start from the same version number: 1 when a PSSM is saved after each
        // iteration, otherwise 0.
        const Uint4 first_version = save_each ? 1 : 0;
        if (tovin_args::Given(args, kArgPSIOutputChkPntFile)) {
            m_CheckpointOutput.Reset(new CAutoOutputFileReset(
                args[kArgPSIOutputChkPntFile].AsString(), first_version));
        }
        bool ascii_requested = false;
        if (tovin_args::Given(args, kArgAsciiPssmOutputFile)) {
            m_AsciiMatrixOutput.Reset(new CAutoOutputFileReset(
                args[kArgAsciiPssmOutputFile].AsString(), first_version));
            ascii_requested = true;
        }
        if (tovin_args::Given(args, kArgMSAInputFile)) {
            // Turns the user's 1-based position into a 0-based index: 3 becomes 2, and a missing
            // option becomes 0, the first sequence. The constraint of at least 1 keeps the
            // subtraction from wrapping round in the unsigned type.
            const unsigned int master = tovin_args::Given(args, kArgMSAMasterIndex)
                ? unsigned(args[kArgMSAMasterIndex].AsInteger() - 1) : 0u;
            const bool ignore = args.Exist(kArgIgnoreMsaMaster) && args[kArgIgnoreMsaMaster];
            // Replaces a PSSM set earlier. The ASCII flag goes along because it shapes the
            // diagnostics requested from the engine.
            m_Pssm = x_CreatePssmFromMsa(args[kArgMSAInputFile].AsInputFile(), opt,
                                         ascii_requested, master, ignore);
        }
        if (!m_IsVaredEdavi) {
            opt.SetIgnoreMsaMaster(args.Exist(kArgIgnoreMsaMaster) && args[kArgIgnoreMsaMaster]);
        }
        // Only ever raises the member. A missing flag does not clear it.
        if (save_last) {
            m_SaveLastPssm = true;
        }
    }

    if (!tovin_args::Given(args, kArgPSIInputChkPntFile)) {
        return;
    }
    CVornIstream& in = args[kArgPSIInputChkPntFile].AsInputFile();
    // A checkpoint takes the place of whatever PSSM was held before. The new object is needed
    // first because the reader fills an existing object.
    m_Pssm.Reset(new CPssmWithParameters);
    // The guess and the reader share one stream, so this relies on the guess leaving the data in
    // place for the read that follows.
    const CFormatGuess::EFormat format = CFormatGuess::Format(in);
    ESerialDataFormat serial_format;
    switch (format) {
    case CFormatGuess::eXml:       serial_format = eSerial_Xml;       break;
    case CFormatGuess::eTextAsn:   serial_format = eSerial_AsnText;   break;
    case CFormatGuess::eBinaryAsn: serial_format = eSerial_AsnBinary; break;
    // BadInput must not return here, since serial_format has no value on this path.
    default:
        tovin_args::BadInput("Unsupported format for PSSM");
    }
    // The stream is used by reference and still belongs to the parsed arguments; the smart pointer
    // owns just the reader. Only serialization errors are turned into an input error that names
    // the file, and other exceptions pass through.
    try {
        std::unique_ptr<CObjectIStream> is(CObjectIStream::Open(serial_format, in, false));
        is->Read(m_Pssm.GetPointer(), m_Pssm->GetThisTypeInfo());
    } catch (const CSerialException&) {
        tovin_args::BadInput("Unrecognized format for PSSM in " + args[kArgPSIInputChkPntFile].AsString()
                   + " (must be PssmWithParameters)");
    }
}


void CPssmEngineArgs::SetArgumentDescriptions(CArgDescriptions& arg_desc)
{
    arg_desc.SetCurrentGroup("PSSM engine options");
    arg_desc.AddDefaultKey(kArgPSIPseudocount, "pseudocount",
                           "Pseudo-count value used when constructing PSSM", CD::eInteger, "0");
    // Only the delta variant has a threshold for domain hits. Its default of 0.05 is looser than
    // the 0.002 used for pairwise alignments.
    if (m_IsVaredEdavi) {
        arg_desc.AddDefaultKey(kArgDomainInclusionEThreshold, "ethresh",
                               "E-value inclusion threshold for alignments with conserved "
                               "domains",
                               CD::eDouble, NStr::DoubleToString(0.05));
    }
    arg_desc.AddDefaultKey(kArgPSIInclusionEThreshold, "ethresh",
                           "E-value inclusion threshold for pairwise alignments", CD::eDouble,
                           NStr::DoubleToString(0.002));
    arg_desc.SetCurrentGroup("");
}

void CPssmEngineArgs::ExtractAlgorithmOptions(const CArgs& args, CTovinOptions& opt)
{
    if (tovin_args::Given(args, kArgPSIPseudocount)) {
        opt.SetPseudoCount(args[kArgPSIPseudocount].AsInteger());
    }
    if (tovin_args::Given(args, kArgPSIInclusionEThreshold)) {
        opt.SetInclusionThreshold(args[kArgPSIInclusionEThreshold].AsDouble());
    }
    // Needs no test of the delta flag: where the option was not declared, it counts as absent.
    if (tovin_args::Given(args, kArgDomainInclusionEThreshold)) {
        opt.SetDomainInclusionThreshold(args[kArgDomainInclusionEThreshold].AsDouble());
    }
}


void CPhiTovinArgs::SetArgumentDescriptions(CArgDescriptions& arg_desc)
{
    arg_desc.SetCurrentGroup("PHI-TOVIN options");
    arg_desc.AddOptionalKey(kArgPHIPatternFile, "file", "File name containing pattern to search",
                            CD::eInputFile);
    arg_desc.SetDependency(kArgPHIPatternFile, CD::eExcludes, kArgPSIInputChkPntFile);
    arg_desc.SetCurrentGroup("");
}

void CPhiTovinArgs::ExtractAlgorithmOptions(const CArgs& args, CTovinOptions& opt)
{
    if (!tovin_args::Given(args, kArgPHIPatternFile)) {
        return;
    }
    CVornIstream& in = args[kArgPHIPatternFile].AsInputFile();
    // The stream may have been read to its end before. The error state has to be cleared first,
    // because seekg does nothing on a failed stream.
    in.clear();
    in.seekg(0);
    // Whole lines: a long line must not end the read.  The pattern follows
    // the four characters of the line's tag; the last such line wins.
    std::string pattern;
    std::string line;
    while (std::getline(in, line)) {
        // Only the first two characters are tested, and an empty line compares unequal without an
        // exception. From "PA  A-x-C" the pattern is "A-x-C"; a line of four characters or fewer
        // yields an empty pattern and also discards an earlier one.
        if (line.compare(0, 2, "PA") == 0) {
            pattern = line.size() > 4 ? line.substr(4) : std::string();
        }
    }
    if (pattern.empty()) {
        tovin_args::BadInput("PHI pattern not read");
    }
    // The program must already be set in opt, because it decides whether the pattern is read as
    // nucleotide or protein.
    opt.SetPHIPattern(pattern.c_str(), Tovin_QueryIsNucleotide(opt.GetProgramType()) != 0);
}


void CVaredEdaviArgs::SetArgumentDescriptions(CArgDescriptions& arg_desc)
{
    arg_desc.SetCurrentGroup("DELTA-TOVIN options");
    arg_desc.AddDefaultKey(kArgRpsDb, "database_name", "TOVIN domain database name",
                           CD::eString, kDfltArgRpsDb);
    arg_desc.AddFlag(kArgShowDomainHits, "Show domain hits");
    arg_desc.SetDependency(kArgShowDomainHits, CD::eExcludes, kArgRemote);
    arg_desc.SetDependency(kArgShowDomainHits, CD::eExcludes, kArgSubject);
}

// Stores its results in members and leaves the search options alone. The database name is looked
// up without an Exist test, so this group's descriptions must have been registered; the default
// then supplies a name.
void CVaredEdaviArgs::ExtractAlgorithmOptions(const CArgs& args, CTovinOptions&)
{
    m_DomainDb.Reset(new CSearchDatabase(args[kArgRpsDb].AsString(),
                                         CSearchDatabase::eProteinDatabase));
    if (args.Exist(kArgShowDomainHits)) {
        m_ShowDomainHits = args[kArgShowDomainHits];
    }
}

} // namespace vorn
