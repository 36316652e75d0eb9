// The FASTA text of Seq-ids and their labels.

#include <objects/seqloc/Seq_id.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seqloc/Textseq_id.hpp>
#include <objects/seqloc/Giimport_id.hpp>
#include <objects/seqloc/PDB_seq_id.hpp>
#include <objects/seqloc/Patent_seq_id.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/biblio/Id_pat.hpp>
#include <corelib/vornstr.hpp>
#include "seq_id_util.hpp"

#include <cctype>
#include <sstream>

namespace vorn {
namespace objects {

namespace {

// Turns Seq-ids into text, either as FASTA strings with a tag and bar-separated fields or as
// shorter labels made of tag, content or both. WriteAsFasta writes the tag and hands text, PDB and
// patent ids to their own AsFastaString methods. Both GetLabel overloads append through the two
// s_Append helpers, except in the Fasta style, which replaces the label. For a Bioseq, s_BestId
// picks an id by its FASTA rank, and the static WriteAsFasta and GetStringDescr combine that id
// with the first gi or use one of them alone.
void s_AppendSeqIdTypeTag(std::string& label, const CSeq_id& id, int flags)
{
    CSeq_id::E_Choice type = id.Which();
    if (size_t(type) > size_t(CSeq_id::e_Named_annot_track)) {
        return;
    }
    switch (type) {
    case CSeq_id::e_Patent:
        label += id.GetPatent().GetCit().GetId().IsNumber() ? "pat" : "pgp";
        break;
    case CSeq_id::e_General:
        label += (flags & CSeq_id::fLabel_DbAsTypeTag) ? id.GetGeneral().GetDb()
                                                       : std::string("gnl");
        break;
    default:
        label += g_SeqIdFastaTag(type);
        break;
    }
}

void s_AppendObjectId(std::string& label, const CObject_id& oid)
{
    if (oid.IsId()) {
        label += NStr::IntToString(oid.GetId());
    } else if (oid.IsStr()) {
        label += oid.GetStr();
    }
}

// Appends the id without its type tag. The version output, when asked for, starts at 0 and is
// filled only from a text id with a version, whether or not the version is also printed.
void s_AppendSeqIdContent(std::string& label, const CSeq_id& id, int flags, int* version)
{
    if (version) {
        *version = 0;
    }
    CSeq_id::E_Choice type = id.Which();
    if (g_IsTextVariant(type)) {
        const CTextseq_id& tid = *id.GetTextseq_Id();
        // The label may already hold a tag, so the start is remembered to tell whether an
        // accession or name was added. Without one, no version suffix is written.
        size_t start = label.size();
        if (tid.IsSetAccession()) {
            // The accession is upper-cased in a copy, while a name keeps its case: accession
            // ab1234 with version 2 becomes AB1234.2 when versions are asked for.
            std::string acc = tid.GetAccession();
            NStr::ToUpper(acc);
            label += acc;
        } else if (tid.IsSetName()) {
            label += tid.GetName();
        }
        if (tid.IsSetVersion()) {
            if (version) {
                *version = tid.GetVersion();
            }
            if ((flags & CSeq_id::fLabel_WithVersion) && label.size() > start) {
                label += "." + NStr::IntToString(tid.GetVersion());
            }
        }
        return;
    }
    switch (type) {
    case CSeq_id::e_Local:
        s_AppendObjectId(label, id.GetLocal());
        break;
    case CSeq_id::e_Gibbsq:
        label += NStr::IntToString(id.GetGibbsq());
        break;
    case CSeq_id::e_Gibbmt:
        label += NStr::IntToString(id.GetGibbmt());
        break;
    case CSeq_id::e_Gi:
        label += NStr::IntToString(id.GetGi());
        break;
    case CSeq_id::e_Giim:
        label += NStr::IntToString(id.GetGiim().GetId());
        break;
    case CSeq_id::e_Patent: {
        const CPatent_seq_id& pat = id.GetPatent();
        const CId_pat& cit = pat.GetCit();
        label += cit.GetCountry();
        label += cit.GetId().IsNumber() ? cit.GetId().GetNumber() : cit.GetId().GetApp_number();
        // Country and number run together, and the seqid follows an underscore: US, 1234567 and 3
        // give US1234567_3.
        label += "_" + NStr::IntToString(pat.GetSeqid());
        break;
    }
    case CSeq_id::e_General: {
        const CDbtag& dbtag = id.GetGeneral();
        // With fLabel_DbAsTypeTag the database name serves as the type tag, so it is not repeated
        // here. Database ABC with tag 12 gives gnl|ABC:12 as a full label without the flag and
        // ABC|12 with it.
        if (!(flags & CSeq_id::fLabel_DbAsTypeTag)) {
            label += dbtag.GetDb() + ":";
        }
        s_AppendObjectId(label, dbtag.GetTag());
        break;
    }
    case CSeq_id::e_Pdb: {
        const CPDB_seq_id& pdb = id.GetPdb();
        label += pdb.GetMol().Get();
        int chain = pdb.GetChain();
        // Zero and blank chains add nothing. A lower-case chain is written as a doubled capital,
        // so chain a gives _AA and stays distinct from chain A, _A, even where case is ignored.
        if (chain > ' ') {
            label += '_';
            if (std::islower(chain)) {
                label.append(2, char(std::toupper(chain)));
            } else {
                label += char(chain);
            }
        }
        break;
    }
    default:
        break;
    }
}

} // namespace

std::ostream& CTextseq_id::AsFastaString(std::ostream& out, bool allow_version) const
{
    if (IsSetAccession()) {
        out << GetAccession();
        // Version 0 is treated as no version here, whereas the label code prints any version that
        // is set.
        if (allow_version && IsSetVersion() && GetVersion() != 0) {
            out << '.' << GetVersion();
        }
    }
    // The bar is written even when the accession or name is missing, so the name stays in the
    // second field: a lone name FOO gives |FOO.
    out << '|';
    if (IsSetName()) {
        out << GetName();
    }
    return out;
}

std::ostream& CPDB_seq_id::AsFastaString(std::ostream& out) const
{
    out << GetMol().Get() << '|';
    int chain = GetChain();
    // A bar as chain would read as a field separator, so it is spelled VB. Lower case is doubled
    // as in the labels, and chain 0 becomes a blank.
    if (chain == '|') {
        out << "VB";
    } else if (std::islower(chain)) {
        out << char(std::toupper(chain)) << char(std::toupper(chain));
    } else if (chain != 0) {
        out << char(chain);
    } else {
        out << ' ';
    }
    return out;
}

std::ostream& CPatent_seq_id::AsFastaString(std::ostream& out) const
{
    const CId_pat& cit = GetCit();
    const CId_pat::C_Id& pid = cit.GetId();
    out << cit.GetCountry() << '|'
        << (pid.IsNumber() ? pid.GetNumber() : pid.GetApp_number())
        << '|' << GetSeqid();
    return out;
}

void CSeq_id::WriteAsFasta(std::ostream& out) const
{
    E_Choice type = Which();
    if (size_t(type) > size_t(e_Named_annot_track)) {
        out << "???|";
        return;
    }
    // These two cases depend on the content of the id and not on its variant alone. The label tags
    // make the patent distinction too, but not the one for unreviewed swissprot entries.
    if (type == e_Patent && !GetPatent().GetCit().GetId().IsNumber()) {
        out << "pgp|";
    } else if (type == e_Swissprot && GetSwissprot().IsSetRelease() &&
               GetSwissprot().GetRelease() == "unreviewed") {
        out << "tr|";
    } else {
        out << g_SeqIdFastaTag(type) << '|';
    }
    switch (type) {
    case e_Local:
        GetLocal().AsString(out);
        break;
    case e_Gibbsq:
        out << GetGibbsq();
        break;
    case e_Gibbmt:
        out << GetGibbmt();
        break;
    case e_Gi:
        out << GetGi();
        break;
    case e_Giim:
        out << GetGiim().GetId();
        break;
    case e_Patent:
        GetPatent().AsFastaString(out);
        break;
    case e_General:
        out << GetGeneral().GetDb() << '|';
        GetGeneral().GetTag().AsString(out);
        break;
    case e_Pdb:
        GetPdb().AsFastaString(out);
        break;
    case e_not_set:
        break;
    default:
        // The variants not listed above all carry a Textseq-id, so the pointer can be
        // dereferenced.
        GetTextseq_Id()->AsFastaString(out, true);
        break;
    }
}

std::string CSeq_id::AsFastaString(void) const
{
    std::ostringstream out;
    WriteAsFasta(out);
    return out.str();
}

// Text is appended to what the label already holds, except in the Fasta style, where the old text
// is lost. A null label is ignored.
void CSeq_id::GetLabel(std::string* label, ELabelType type, int flags) const
{
    if (!label) {
        return;
    }
    switch (type) {
    case eLabelType_TypeTag:
        s_AppendSeqIdTypeTag(*label, *this, flags);
        break;
    case eLabelType_Content:
        s_AppendSeqIdContent(*label, *this, flags, nullptr);
        break;
    case eLabelType_Both:
        s_AppendSeqIdTypeTag(*label, *this, flags);
        *label += '|';
        s_AppendSeqIdContent(*label, *this, flags, nullptr);
        break;
    case eLabelType_Fasta:
        *label = AsFastaString();
        break;
    default:
        break;
    }
}

// Works as with flags 0, so the version goes to the output argument and not into the text. In the
// TypeTag and Fasta styles the version argument is left untouched.
void CSeq_id::GetLabel(std::string* label, int* version, ELabelType type) const
{
    if (!label) {
        return;
    }
    switch (type) {
    case eLabelType_TypeTag:
        s_AppendSeqIdTypeTag(*label, *this, 0);
        break;
    case eLabelType_Content:
        s_AppendSeqIdContent(*label, *this, 0, version);
        break;
    case eLabelType_Both:
        s_AppendSeqIdTypeTag(*label, *this, 0);
        *label += '|';
        s_AppendSeqIdContent(*label, *this, 0, version);
        break;
    case eLabelType_Fasta:
        *label = AsFastaString();
        break;
    default:
        break;
    }
}

std::string CSeq_id::GetSeqIdString(bool with_version) const
{
    std::string label;
    GetLabel(&label, eLabelType_Content, with_version ? fLabel_WithVersion : 0);
    return label;
}

std::string CSeq_id::GetSeqIdString(int* version) const
{
    std::string label;
    GetLabel(&label, version, eLabelType_Content);
    return label;
}

namespace {

/// The first of the sequence's ids with the lowest rank; none without ids.
const CSeq_id* s_BestId(const CBioseq& bioseq)
{
    if (bioseq.GetId().empty()) {
        return 0;
    }
    // Only the amino acid molecule type uses the protein ranks; any other type is ranked as
    // nucleotide.
    bool aa = bioseq.GetInst().GetMol() == CSeq_inst::eMol_aa;
    const CSeq_id* best = 0;
    int rank = 0;
    for (const CRef<CSeq_id>& id : bioseq.GetId()) {
        int r = aa ? CSeq_id::FastaAARank(id) : CSeq_id::FastaNARank(id);
        // The strict comparison keeps the earlier id on a tie, and the test for no best yet is
        // needed because rank starts at 0.
        if (!best || r < rank) {
            best = id.GetPointer();
            rank = r;
        }
    }
    return best;
}

const CSeq_id* s_FirstGi(const CBioseq& bioseq)
{
    for (const CRef<CSeq_id>& id : bioseq.GetId()) {
        if (id->IsGi()) {
            return id.GetPointer();
        }
    }
    return 0;
}

} // namespace

// Writes the first gi, a bar and then the best id. Without a gi only the best id is written, and
// without ids nothing is.
std::ostream& CSeq_id::WriteAsFasta(std::ostream& out, const CBioseq& bioseq)
{
    const CSeq_id* best = s_BestId(bioseq);
    if (!best) {
        return out;
    }
    if (const CSeq_id* gi = s_FirstGi(bioseq)) {
        gi->WriteAsFasta(out);
        // When the best id is itself a gi, the first gi stands for it, so the output does not
        // carry two.
        if (best->IsGi()) {
            return out;
        }
        out << '|';
    }
    best->WriteAsFasta(out);
    return out;
}

std::string CSeq_id::GetStringDescr(const CBioseq& bioseq, EStringFormat format)
{
    std::ostringstream out;
    switch (format) {
    case eStringFormat_Fasta:
        WriteAsFasta(out, bioseq);
        return out.str();
    case eStringFormat_Gi:
        // A sequence without a gi yields an empty string here, with no fallback to the best id.
        if (const CSeq_id* gi = s_FirstGi(bioseq)) {
            gi->WriteAsFasta(out);
        }
        return out.str();
    case eStringFormat_BestNoVersion:
    case eStringFormat_BestWithVersion: {
        std::string label;
        if (const CSeq_id* best = s_BestId(bioseq)) {
            // The two Best formats use the label style, so a general id has a colon after its
            // database here and not the bar of FASTA.
            best->GetLabel(&label, eLabelType_Both,
                           format == eStringFormat_BestWithVersion ? fLabel_WithVersion : 0);
        }
        return label;
    }
    default:
        return std::string();
    }
}

} // namespace objects
} // namespace vorn
