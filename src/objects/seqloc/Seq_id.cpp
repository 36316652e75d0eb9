// Seq-ids built from text, from fields, from a number and from a database
// tag; copying; accession ranges.

#include <objects/seqloc/Seq_id.hpp>
#include "seq_id_util.hpp"
#include <objects/seqloc/Textseq_id.hpp>
#include <objects/seqloc/Giimport_id.hpp>
#include <objects/seqloc/PDB_seq_id.hpp>
#include <objects/seqloc/Patent_seq_id.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Date.hpp>
#include <objects/biblio/Id_pat.hpp>
#include <corelib/vornstr.hpp>
#include <corelib/vorndiag.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>

namespace vorn {
namespace objects {

namespace {

// Indexed by the numeric value of E_Choice, so the entries must stay in the order of the
// enumeration, with the unset variant first.
const char* const kFastaTags[] = {
    "???", "lcl", "bbs", "bbm", "gim", "vb", "emb", "pir", "sp", "pat", "qrb",
    "gnl", "gi", "dbj", "prf", "pdb", "tpg", "tpe", "tpd", "zph", "nat"
};

// Several names may lead to one type: "sp", "swissprot" and "tr" all mean Swissprot.
struct STagEntry
{
    const char*       name;
    CSeq_id::E_Choice type;
};

// Sorted ignoring case for the binary search.
const STagEntry kInverseTags[] = {
    { "???",               CSeq_id::e_not_set },
    { "bbm",               CSeq_id::e_Gibbmt },
    { "bbs",               CSeq_id::e_Gibbsq },
    { "dbj",               CSeq_id::e_Ddbj },
    { "ddbj",              CSeq_id::e_Ddbj },
    { "emb",               CSeq_id::e_Embl },
    { "embl",              CSeq_id::e_Embl },
    { "general",           CSeq_id::e_General },
    { "gi",                CSeq_id::e_Gi },
    { "gibbmt",            CSeq_id::e_Gibbmt },
    { "gibbsq",            CSeq_id::e_Gibbsq },
    { "giim",              CSeq_id::e_Giim },
    { "gim",               CSeq_id::e_Giim },
    { "gnl",               CSeq_id::e_General },
    { "lcl",               CSeq_id::e_Local },
    { "local",             CSeq_id::e_Local },
    { "named_annot_track", CSeq_id::e_Named_annot_track },
    { "nat",               CSeq_id::e_Named_annot_track },
    { "not_set",           CSeq_id::e_not_set },
    { "oth",               CSeq_id::e_Other },
    { "other",             CSeq_id::e_Other },
    { "pat",               CSeq_id::e_Patent },
    { "patent",            CSeq_id::e_Patent },
    { "pdb",               CSeq_id::e_Pdb },
    { "pgp",               CSeq_id::e_Patent },
    { "pir",               CSeq_id::e_Pir },
    { "prf",               CSeq_id::e_Prf },
    { "qrb",               CSeq_id::e_Other },
    { "sp",                CSeq_id::e_Swissprot },
    { "swissprot",         CSeq_id::e_Swissprot },
    { "tpd",               CSeq_id::e_Tpd },
    { "tpe",               CSeq_id::e_Tpe },
    { "tpg",               CSeq_id::e_Tpg },
    { "tr",                CSeq_id::e_Swissprot },
    { "vb",                CSeq_id::e_Velbrin },
    { "velbrin",           CSeq_id::e_Velbrin },
    { "zorph",             CSeq_id::e_Zorph },
    { "zph",               CSeq_id::e_Zorph },
};

// The attribute tells the compiler that no path continues after a failure, so callers need no
// return or dummy value behind the call.
[[noreturn]] void s_Fail(const std::string& message)
{
    throw CSeqIdException(DIAG_COMPILE_INFO, 0, CSeqIdException::eFormat, message);
}

/// A whole text of decimal digits, optionally after "+", within 32 bits;
/// false for anything else.
bool s_ParseInt(const CTempString& text, int& value)
{
    // A negative result stands for text that could not be read, and the caller's value is then
    // left as it was.
    int v = NStr::StringToNonNegativeInt(text);
    if (v < 0) {
        return false;
    }
    value = v;
    return true;
}

std::string s_TypeName(CSeq_id::E_Choice type)
{
    return CSeq_id::SelectionName(type);
}

/// Splits "acc.version" at the first dot; a version after it must be a
/// positive integer.
void s_SplitVersion(const CTempString& text, CTempString& acc, int& version)
{
    // Cuts at the first dot, whereas CTextseq_id::Set looks for the last one. "X12345.2" gives
    // "X12345" and 2. Both pieces are views, so the text must outlive them.
    size_t dot = text.find('.');
    version = 0;
    if (dot == CTempString::npos) {
        acc = text;
        return;
    }
    acc = text.substr(0, dot);
    CTempString ver = text.substr(dot + 1);
    // Nothing after the dot is accepted and leaves version 0, meaning none, so "X12345." passes
    // while "X12345.0" and "X12345.a" fail.
    if (!ver.empty() && (!s_ParseInt(ver, version) || version <= 0)) {
        s_Fail("Version embedded in accession " + std::string(text) +
               " is not a positive integer");
    }
}

/// The tag of a 2- or 3-character piece, else not set.
CSeq_id::E_Choice s_ShortTag(const CTempString& piece)
{
    // Longer names such as "general" are in the table too, but x_Init must not take a field with
    // such content for the tag of the next id.
    if (piece.size() != 2 && piece.size() != 3) {
        return CSeq_id::e_not_set;
    }
    return CSeq_id::WhichInverseSeqId(piece);
}

void s_AssignObjectId(CObject_id& dst, const CObject_id& src)
{
    switch (src.Which()) {
    case CObject_id::e_not_set:
        dst.Reset();
        break;
    case CObject_id::e_Id:
        dst.SetId(src.GetId());
        break;
    case CObject_id::e_Str:
        dst.SetStr(src.GetStr());
        break;
    default:
        s_Fail("invalid Object-id variant");
    }
}

void s_AssignTextseq(CTextseq_id& dst, const CTextseq_id& src)
{
    // Members absent in the source are reset and not skipped, because the target may still hold
    // values of an earlier id.
    if (src.IsSetName()) dst.SetName(src.GetName()); else dst.ResetName();
    if (src.IsSetAccession()) dst.SetAccession(src.GetAccession()); else dst.ResetAccession();
    if (src.IsSetRelease()) dst.SetRelease(src.GetRelease()); else dst.ResetRelease();
    if (src.IsSetVersion()) dst.SetVersion(src.GetVersion()); else dst.ResetVersion();
}

} // namespace

const char* CSeqIdException::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eUnknownType: return "eUnknownType";
    case eFormat:      return "eFormat";
    default:           return CException::GetErrCodeString();
    }
}

// The FASTA tag of a variant, for the output unit.
const char* g_SeqIdFastaTag(CSeq_id::E_Choice type)
{
    return size_t(type) < sizeof(kFastaTags) / sizeof(kFastaTags[0])
        ? kFastaTags[type] : kFastaTags[0];
}

CSeq_id::CSeq_id(void)
{
}

// The id starts without a variant and Set does the checking. If Set throws, the construction
// fails, so no half-filled id comes out of it.
CSeq_id::CSeq_id(const CTempString& text, TParseFlags flags)
{
    Set(text, flags);
}

CSeq_id::CSeq_id(E_Choice the_type, const CTempString& acc, const CTempString& name,
                 int version, const CTempString& release)
{
    Set(the_type, acc, name, version, release);
}

CSeq_id::CSeq_id(E_Choice the_type, TIntId int_seq_id)
{
    Set(the_type, int_seq_id);
}

CSeq_id::CSeq_id(const CDbtag& tag, bool set_as_general)
{
    Set(tag, set_as_general);
}

CSeq_id::~CSeq_id(void)
{
}

CSeq_id::E_Choice CSeq_id::WhichInverseSeqId(const CTempString& tag)
{
    const STagEntry* end = kInverseTags + sizeof(kInverseTags) / sizeof(kInverseTags[0]);
    const STagEntry* p = std::lower_bound(kInverseTags, end, tag,
        [](const STagEntry& e, const CTempString& key) {
            return NStr::CompareNocase(e.name, key) < 0;
        });
    if (p != end && NStr::EqualNocase(p->name, tag)) {
        return p->type;
    }
    return e_not_set;
}

bool CSeq_id::IsValidLocalID(const CTempString& text)
{
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        unsigned char u = (unsigned char) c;
        // Refuses blanks, control characters and bytes beyond ASCII, as well as the bar that
        // separates the fields of a FASTA id.
        if (u <= 0x20 || u >= 0x80 || c == '|' || c == '=' || c == '"') {
            return false;
        }
    }
    return true;
}

// Gives the text id inside this object, still owned by it, or null for variants built differently.
// Assign relies on this list: a new text variant missing here would make its default branch
// dereference null.
const CTextseq_id* CSeq_id::GetTextseq_Id(void) const
{
    switch (Which()) {
    case e_Velbrin:           return &GetVelbrin();
    case e_Embl:              return &GetEmbl();
    case e_Pir:               return &GetPir();
    case e_Swissprot:         return &GetSwissprot();
    case e_Other:             return &GetOther();
    case e_Ddbj:              return &GetDdbj();
    case e_Prf:               return &GetPrf();
    case e_Tpg:               return &GetTpg();
    case e_Tpe:               return &GetTpe();
    case e_Tpd:               return &GetTpd();
    case e_Zorph:             return &GetZorph();
    case e_Named_annot_track: return &GetNamed_annot_track();
    default:                  return nullptr;
    }
}

CSeq_id& CSeq_id::Set(const CTempString& text_in, TParseFlags flags)
{
    CTempString text = NStr::TruncateSpaces_Unsafe(text_in, NStr::eTrunc_LeadingAndTrailing);
    if (!(flags & fParse_NoFastaTag)) {
        CTempString tag;
        // A tag has two or three characters, then a bar and at least one more character: "gi|5"
        // yields "gi", but "gi|" alone yields none and goes on as bare text.
        if (text.size() > 3 && text[2] == '|') {
            tag = text.substr(0, 2);
        } else if (text.size() > 4 && text[3] == '|') {
            tag = text.substr(0, 3);
        }
        E_Choice type = tag.empty() ? e_not_set : WhichInverseSeqId(tag);
        if (type != e_not_set) {
            std::list<CTempString> pieces;
            NStr::Split(text, "|", pieces, 0);
            CRef<CSeq_id> id(new CSeq_id);
            // The pieces are consumed as they are read, so what remains afterwards is text beyond
            // one id. Empty pieces from trailing bars are ignored. "gi|5|emb|X1" leaves "emb" and
            // "X1", which is an error unless the lenient flag is given; ParseIDs is the method
            // that reads such chains.
            id->x_Init(pieces, type);
            for (const CTempString& p : pieces) {
                if (p.empty()) {
                    continue;
                }
                if (!(flags & fParse_Lenient)) {
                    s_Fail("FASTA-style ID " + std::string(text) + " has too many parts.");
                }
                ERR_POST_XX(1306, 10, Warning
                            << "Ignoring extra parts (synonyms?) in FASTA-style ID "
                            << std::string(text));
            }
            // a failed parse leaves this id as it was
            Assign(*id);
            return *this;
        }
    }
    if (text.empty()) {
        s_Fail("Empty bare accession supplied");
    }
    // Remembered because it also decides, further down, how a local id is stored.
    bool classified = (flags & (fParse_BareAccession | fParse_BareGi)) != 0;
    if (classified) {
        EAccessionInfo info = IdentifyAccession(text, flags);
        E_Choice type = E_Choice(info & eAccInfo_TypeMask);
        switch (type) {
        // The text looks like no known accession, so the local id is tried below.
        case e_not_set:
            break;
        case e_Gi:
            return Set(e_Gi, text);
        case e_Prf:
            // The text goes in as the name here, and the accession stays empty.
            return Set(e_Prf, CTempString(), text);
        case e_Pdb: {
            // The first four characters are the molecule. A fifth one is the chain if it ends the
            // text; in longer text it is a separator and the chain follows it. "1ABCX" gives chain
            // "X", "1ABC|A" gives "A", and "1ABC|" gives no chain.
            CTempString mol = text.substr(0, std::min<size_t>(4, text.size()));
            CTempString chain;
            if (text.size() > 5) {
                chain = text.substr(5);
            } else if (text.size() == 5 && text[4] != '|') {
                chain = text.substr(4, 1);
            }
            return Set(e_Pdb, mol, chain);
        }
        default: {
            CTempString acc;
            int version;
            s_SplitVersion(text, acc, version);
            return Set(type, acc, CTempString(), version);
        }
        }
    }
    // fParse_LocalAnyText only lifts the character check; without fParse_LocalIfValid it has no
    // effect and the text is refused.
    if (!(flags & fParse_LocalIfValid) ||
        (!(flags & fParse_LocalAnyText) && !IsValidLocalID(text))) {
        s_Fail("Malformatted ID " + std::string(text));
    }
    // After a classification attempt the text stays a string, so "123" is stored as "123".
    // Otherwise Set with e_Local would turn it into the number 123.
    if (classified) {
        SetLocal().SetStr(text);
        return *this;
    }
    return Set(e_Local, text);
}

// Takes one id off the front of the list, tag first, and fills this object from it. The list must
// not be empty. The return value is the type of the following id if the search for the end of this
// one already revealed it, else e_not_set; the caller passes it back in on the next round to spare
// the lookup.
CSeq_id::E_Choice CSeq_id::x_Init(std::list<CTempString>& pieces, E_Choice type)
{
    CTempString tag = pieces.front();
    pieces.pop_front();
    if (type == e_not_set) {
        tag = NStr::TruncateSpaces_Unsafe(tag, NStr::eTrunc_LeadingAndTrailing);
        type = WhichInverseSeqId(tag);
        if (type == e_not_set) {
            s_Fail("Unsupported ID type " + std::string(tag));
        }
    }
    // The lookup table also knows long names, but only tags of up to three characters are accepted
    // in this notation.
    if (tag.size() > 3) {
        s_Fail("Unsupported ID type " + std::string(tag));
    }
    size_t min_fields, max_fields;
    // Fields between the minimum and the maximum are optional. The text types need the first and
    // may have a second, the name.
    switch (type) {
    case e_Local: case e_Gibbsq: case e_Gibbmt: case e_Giim: case e_Gi:
        min_fields = max_fields = 1;
        break;
    case e_Patent:
        min_fields = max_fields = 3;
        break;
    case e_General:
        min_fields = max_fields = 2;
        break;
    default:
        min_fields = 1;
        max_fields = 2;
        break;
    }
    std::string fields[3];
    E_Choice next = e_not_set;
    for (size_t i = 0; i < max_fields; ++i) {
        if (pieces.empty()) {
            if (i >= min_fields) {
                break;
            }
            s_Fail("Not enough fields for ID of type " + std::string(tag));
        }
        // An optional field might already be the tag of the next id. In "emb|X1|gi|5" the piece
        // after "X1" is a tag and "5" is not, so the id ends without a name and Gi is handed on.
        if (i >= min_fields && pieces.size() >= 2) {
            auto it = pieces.begin();
            E_Choice t1 = s_ShortTag(*it);
            E_Choice t2 = s_ShortTag(*++it);
            if (t1 != e_not_set && t2 == e_not_set) {
                next = t1;
                break;
            }
            // With two tags in a row the first is taken as this id's field and the second as the
            // next tag: "emb|X1|sp|gi|5" gets the name "sp" and is followed by a gi.
            if (t1 != e_not_set && t2 != e_not_set) {
                next = t2;
            }
        }
        fields[i] = pieces.front();
        pieces.pop_front();
    }
    int version = 0;
    // Tags of this database may contain bars themselves, so everything left belongs to the tag:
    // "gnl|MOVASC|a|b|c" keeps "a|b|c". No other id can follow it in the same text.
    if (type == e_General && NStr::EqualNocase(fields[0], "movasc") && !pieces.empty()) {
        std::string rest = NStr::Join(pieces, "|");
        fields[1] += "|" + rest;
        pieces.clear();
    } else {
        // Bars without content after the last field would otherwise look like the start of another
        // id.
        while (!pieces.empty() && pieces.front().empty()) {
            pieces.pop_front();
        }
    }
    switch (type) {
    case e_Patent:
        // The third field of a patent is its sequence number, which travels to Set in the version
        // argument.
        if (!s_ParseInt(fields[2], version) || version <= 0) {
            s_Fail("Bad sequence number " + fields[2] + " for " + fields[0] +
                   " patent " + fields[1]);
        }
        // The slot is free now and carries the tag, from which Set tells applications from
        // patents: "pgp|US|123|4" stores 123 as the application number and 4 as the sequence.
        fields[2] = tag;
        break;
    case e_Pdb:
        // Molecule and chain written as one field are split here, "1ABCX" as well as "1ABC_X",
        // both giving "1ABC" and "X". The chain has to be copied before the field is cut to four
        // characters.
        if (fields[1].empty() && fields[0].size() >= 5) {
            fields[1] = fields[0].size() == 5 ? fields[0].substr(4) : fields[0].substr(5);
            fields[0].resize(4);
        }
        break;
    case e_Swissprot:
        // Both tags lead to the same variant, so the release is where the difference between them
        // is kept.
        fields[2] = NStr::EqualNocase(tag, "tr") ? "unreviewed" : "reviewed";
        break;
    default:
        break;
    }
    Set(type, fields[0], fields[1], version, fields[2]);
    return next;
}

CSeq_id& CSeq_id::Set(E_Choice the_type, const CTempString& acc_in, const CTempString& name_in,
                      int version, const CTempString& release_in)
{
    // The named annotation track is the last variant, so the bound has to move if the enumeration
    // grows. The cast makes negative values fail as well.
    if (size_t(the_type) > size_t(e_Named_annot_track)) {
        s_Fail("Unsupported Seq-id type " + s_TypeName(the_type));
    }
    CTempString acc = NStr::TruncateSpaces_Unsafe(acc_in, NStr::eTrunc_LeadingAndTrailing);
    switch (the_type) {
    // Nothing is changed here; the id is not cleared.
    case e_not_set:
        break;
    case e_Local: {
        int n;
        // Only a number that would be written back the same way is stored as one. "0", "007" and
        // "+5" stay strings, since a number would lose the zeros or the sign, and so do digits too
        // long for an int.
        if (!acc.empty() && acc[0] >= '1' && acc[0] <= '9' && s_ParseInt(acc, n) && n > 0) {
            SetLocal().SetId(n);
        } else {
            SetLocal().SetStr(acc);
        }
        break;
    }
    case e_Gibbsq: case e_Gibbmt: case e_Giim: case e_Gi: {
        int n;
        // This refuses signs and letters; zero gets through and is refused by the numeric overload
        // called below.
        if (!s_ParseInt(acc, n)) {
            s_Fail("Negative, excessively large, or non-numeric " + s_TypeName(the_type) +
                   " ID " + std::string(acc));
        }
        Set(the_type, TIntId(n));
        break;
    }
    case e_Patent: {
        CTempString name = NStr::TruncateSpaces_Unsafe(name_in, NStr::eTrunc_LeadingAndTrailing);
        CTempString release = NStr::TruncateSpaces_Unsafe(release_in, NStr::eTrunc_LeadingAndTrailing);
        CPatent_seq_id& pat = SetPatent();
        CId_pat& cit = pat.SetCit();
        cit.SetCountry(acc);
        // The release argument is used as the tag here, not stored: "pgp" selects the application
        // number and anything else the patent number.
        if (NStr::EqualNocase(release, "pgp")) {
            cit.SetId().SetApp_number(name);
        } else {
            cit.SetId().SetNumber(name);
        }
        // The citation may come from an earlier value of this id, so the optional member is
        // cleared.
        cit.ResetDoc_type();
        pat.SetSeqid(version);
        break;
    }
    case e_General: {
        CTempString name = NStr::TruncateSpaces_Unsafe(name_in, NStr::eTrunc_LeadingAndTrailing);
        CDbtag& dbtag = SetGeneral();
        dbtag.SetDb(acc);
        // A type worked out from the previous database name must not outlive the change of name.
        dbtag.InvalidateType();
        int n;
        // The same rule as for local ids: "12" becomes a number, while "012" keeps its zero as a
        // string.
        if (!name.empty() && name[0] >= '1' && name[0] <= '9' && s_ParseInt(name, n) && n > 0) {
            dbtag.SetTag().SetId(n);
        } else {
            dbtag.SetTag().SetStr(name);
        }
        break;
    }
    case e_Pdb: {
        CTempString name = NStr::TruncateSpaces_Unsafe(name_in, NStr::eTrunc_LeadingAndTrailing);
        int chain;
        // The untrimmed name is tested first, so that a missing chain (-1) differs from a blank
        // one (' '). A single character stands for itself, and "VB" stands for the bar, which
        // would otherwise end the field. A doubled character means lower case, so "AA" becomes
        // 'a'. Anything else fails before the id is touched.
        if (name_in.empty()) {
            chain = -1;
        } else if (name.empty()) {
            chain = ' ';
        } else if (name.size() == 1) {
            chain = (unsigned char) name[0];
        } else if (NStr::EqualNocase(name, "VB")) {
            chain = '|';
        } else if (name.size() == 2 && name[0] == name[1]) {
            chain = std::tolower((unsigned char) name[0]);
        } else {
            s_Fail("Unexpected PDB chain id " + std::string(name) + " for " + std::string(acc));
        }
        CPDB_seq_id& pdb = SetPdb();
        pdb.SetMol().Set(std::string(acc));
        pdb.ResetRel();
        if (chain < 0) {
            pdb.ResetChain();
        } else {
            pdb.SetChain(chain);
        }
        break;
    }
    default: {
        // the text variants: fill a fresh id first, so that a failure
        // leaves this one as it was
        CRef<CTextseq_id> tid(new CTextseq_id);
        // The last argument turns off the search for a version in PIR and PRF accessions, where a
        // dot stays part of the accession.
        tid->Set(acc, name_in, version, release_in,
                 the_type != e_Pir && the_type != e_Prf);
        switch (the_type) {
        case e_Velbrin:   SetVelbrin(*tid); break;
        case e_Embl:      SetEmbl(*tid); break;
        case e_Pir:       SetPir(*tid); break;
        case e_Swissprot: SetSwissprot(*tid); break;
        case e_Other:     SetOther(*tid); break;
        case e_Ddbj:      SetDdbj(*tid); break;
        case e_Prf:       SetPrf(*tid); break;
        case e_Tpg:       SetTpg(*tid); break;
        case e_Tpe:       SetTpe(*tid); break;
        case e_Tpd:       SetTpd(*tid); break;
        case e_Zorph:     SetZorph(*tid); break;
        default:          SetNamed_annot_track(*tid); break;
        }
        break;
    }
    }
    return *this;
}

CSeq_id& CSeq_id::Set(E_Choice the_type, TIntId int_seq_id)
{
    // Applies to all numeric types, local ids included, so neither zero nor a negative number can
    // be set this way.
    if (int_seq_id < 1) {
        s_Fail("Non-positive numeric ID " + NStr::IntToString(int_seq_id));
    }
    switch (the_type) {
    case e_Local:
        SetLocal().SetId(int_seq_id);
        break;
    case e_Gibbsq:
        SetGibbsq(int_seq_id);
        break;
    case e_Gibbmt:
        SetGibbmt(int_seq_id);
        break;
    case e_Gi:
        SetGi(int_seq_id);
        break;
    case e_Giim: {
        CGiimport_id& giim = SetGiim();
        giim.SetId(int_seq_id);
        // Only the number is given, so the optional members are cleared and cannot linger from an
        // earlier id.
        giim.ResetDb();
        giim.ResetRelease();
        break;
    }
    default:
        s_Fail("Invalid numeric ID type " + s_TypeName(the_type));
    }
    return *this;
}

// Turns a database tag into the matching id type. EMBL and DDBJ tags become accessions, so "X1.2"
// ends up as accession X1 with version 2; the database GI gives a gi; any other is copied as a
// general id if the caller allows it and refused if not.
CSeq_id& CSeq_id::Set(const CDbtag& tag, bool set_as_general)
{
    const CObject_id& oid = tag.GetTag();
    std::string text;
    switch (oid.Which()) {
    case CObject_id::e_Id:
        text = NStr::IntToString(oid.GetId());
        break;
    case CObject_id::e_Str: {
        text = oid.GetStr();
        CTempString acc;
        int version;
        // The split results are not used; the call is there for its exception. A string tag with a
        // bad version, such as "X1.z", is refused whatever the database.
        s_SplitVersion(text, acc, version);
        break;
    }
    default:
        s_Fail("Bad CDbtag tag type " + CObject_id::SelectionName(oid.Which()));
    }
    switch (tag.GetType()) {
    case CDbtag::eDbtagType_EMBL:
        return Set(e_Embl, text);
    case CDbtag::eDbtagType_DDBJ:
        return Set(e_Ddbj, text);
    default:
        break;
    }
    // The database "GI" is in no approved list; its numeric tag is checked
    // like any other gi, so gi 0 or a negative gi never gets in.
    if (tag.GetDb() == "GI") {
        return oid.IsId() ? Set(e_Gi, TIntId(oid.GetId())) : Set(e_Gi, text);
    }
    if (!set_as_general) {
        s_Fail("Unrecognized Dbtag DB " + tag.GetDb());
    }
    SetGeneral().Assign(tag);
    return *this;
}

// Appends the ids found to the list and returns how many were added; blank text adds none and is
// no error. In strict mode an exception leaves the ids read before it in the caller's list.
SIZE_TYPE CSeq_id::ParseIDs(std::list<CRef<CSeq_id>>& ids, const CTempString& text_in,
                         TParseFlags flags)
{
    CTempString text = NStr::TruncateSpaces_Unsafe(text_in, NStr::eTrunc_LeadingAndTrailing);
    if (text.empty()) {
        return 0;
    }
    if ((text.size() > 3 && text[2] == '|') || (text.size() > 4 && text[3] == '|')) {
        std::list<CTempString> pieces;
        NStr::Split(text, "|", pieces, 0);
        // An unknown first tag is taken as a database name: "abc|x" is read as "gnl|abc|x", a
        // general id with database "abc" and tag "x".
        if (WhichInverseSeqId(pieces.front()) == e_not_set) {
            pieces.push_front("gnl");
        }
        SIZE_TYPE count = 0;
        E_Choice type = e_not_set;
        while (!pieces.empty()) {
            CRef<CSeq_id> id(new CSeq_id);
            try {
                // The type found by looking ahead in one round enters the next, so "emb|X1|gi|5"
                // gives two ids. x_Init removes the tag before it can fail, so the list shrinks
                // each time and the loop ends even when lenient parsing skips errors.
                type = id->x_Init(pieces, type);
                ids.push_back(id);
                ++count;
            } catch (const CSeqIdException& e) {
                if (!(flags & fParse_Lenient)) {
                    throw;
                }
                ERR_POST_XX(1306, 7, Warning << e.GetMsg());
            }
        }
        return count;
    }
    // The test above found no bar where a tag would end, so the whole text is parsed as one bare
    // id.
    ids.push_back(CRef<CSeq_id>(new CSeq_id(text, flags | fParse_NoFastaTag)));
    return 1;
}

SIZE_TYPE CSeq_id::ParseFastaIds(std::list<CRef<CSeq_id>>& ids, const CTempString& text,
                              bool allow_partial_failure)
{
    // The two values differ in the lowest bit alone, so the argument switches a single flag.
    return ParseIDs(ids, text, allow_partial_failure ? 0x1b : 0x1a);
}

bool CSeq_id::IsValid(const CSeq_id& id, TParseFlags flags)
{
    if (id.Which() == e_not_set) {
        return false;
    }
    try {
        // An id is valid if its FASTA form, parsed with the given flags, gives back an equal id. A
        // failure on either way counts as invalid and does not reach the caller.
        CSeq_id back(id.AsFastaString(), flags);
        return back.Equals(id);
    } catch (const CException&) {
        return false;
    }
}

bool CSeq_id::IsValid(const std::list<CRef<CSeq_id>>& ids, TParseFlags flags)
{
    // A null reference makes the list invalid, and so does having no ids at all, although the loop
    // then finds nothing wrong.
    for (const CRef<CSeq_id>& id : ids) {
        if (!id || !IsValid(*id, flags)) {
            return false;
        }
    }
    return !ids.empty();
}

void CSeq_id::Assign(const CSerialObject& source, ESerialRecursionMode how)
{
    // Sources of another type go to the general copy, the one path here that uses the recursion
    // mode. Ids are copied member by member below, so the two share no objects through the parts
    // copied there.
    if (source.GetThisTypeInfo() != GetTypeInfo()) {
        CSerialObject::Assign(source, how);
        return;
    }
    const CSeq_id& src = static_cast<const CSeq_id&>(source);
    // Without this test, the setters below could change the source while it is being read.
    if (&src == this) {
        return;
    }
    switch (src.Which()) {
    case e_not_set:
        Reset();
        break;
    case e_Local:
        s_AssignObjectId(SetLocal(), src.GetLocal());
        break;
    case e_Gibbsq:
        SetGibbsq(src.GetGibbsq());
        break;
    case e_Gibbmt:
        SetGibbmt(src.GetGibbmt());
        break;
    case e_Gi:
        SetGi(src.GetGi());
        break;
    case e_Giim: {
        const CGiimport_id& s = src.GetGiim();
        CGiimport_id& d = SetGiim();
        d.SetId(s.GetId());
        // Optional members are either copied or reset, because an id that already had this variant
        // may hold old ones.
        if (s.IsSetDb()) d.SetDb(s.GetDb()); else d.ResetDb();
        if (s.IsSetRelease()) d.SetRelease(s.GetRelease()); else d.ResetRelease();
        break;
    }
    case e_Patent: {
        const CPatent_seq_id& s = src.GetPatent();
        CPatent_seq_id& d = SetPatent();
        d.SetSeqid(s.GetSeqid());
        d.SetCit().Assign(s.GetCit());
        break;
    }
    case e_General: {
        const CDbtag& s = src.GetGeneral();
        CDbtag& d = SetGeneral();
        d.SetDb(s.GetDb());
        // As in Set, the type must be worked out anew once the database name has changed.
        d.InvalidateType();
        s_AssignObjectId(d.SetTag(), s.GetTag());
        break;
    }
    case e_Pdb: {
        const CPDB_seq_id& s = src.GetPdb();
        CPDB_seq_id& d = SetPdb();
        d.SetMol().Set(s.GetMol().Get());
        if (s.IsSetChain()) d.SetChain(s.GetChain()); else d.ResetChain();
        if (s.IsSetRel()) d.SetRel().Assign(s.GetRel()); else d.ResetRel();
        if (s.IsSetChain_id()) d.SetChain_id(s.GetChain_id()); else d.ResetChain_id();
        break;
    }
    default: {
        const CTextseq_id& s = *src.GetTextseq_Id();
        // An id that already has the right variant keeps it and gets its members replaced, with no
        // new selection.
        if (Which() != src.Which()) {
            Select(src.Which());
        }
        // GetTextseq_Id is const only as a method; this object is not, so writing through the
        // result is allowed. It cannot be null here, as the variants without a text id are handled
        // above.
        s_AssignTextseq(const_cast<CTextseq_id&>(*GetTextseq_Id()), s);
        break;
    }
    }
}

// Fills the id from its parts. Version 0 means none, and either the accession or the name must be
// given. With allow_dot_version, a version may also be embedded in the accession.
CTextseq_id& CTextseq_id::Set(const CTempString& acc_in, const CTempString& name_in,
                              int version, const CTempString& release_in,
                              bool allow_dot_version)
{
    if (version < 0) {
        s_Fail("Unexpected negative version " + NStr::IntToString(version) +
               " for accession " + std::string(acc_in));
    }
    CTempString acc = NStr::TruncateSpaces_Unsafe(acc_in, NStr::eTrunc_LeadingAndTrailing);
    CTempString name = NStr::TruncateSpaces_Unsafe(name_in, NStr::eTrunc_LeadingAndTrailing);
    CTempString release = NStr::TruncateSpaces_Unsafe(release_in, NStr::eTrunc_LeadingAndTrailing);
    if (acc.empty() && name.empty()) {
        s_Fail("Accession and name missing for Textseq-id (but got version " +
               NStr::IntToString(version) + ", release " + std::string(release) + ")");
    }
    // checked before anything changes, so a failure leaves the id as it was
    std::string accession(acc);
    int ver = version;
    // The last dot counts, so "AB.12.3" gives accession "AB.12" and version 3.
    size_t dot = allow_dot_version ? accession.rfind('.') : std::string::npos;
    if (!acc.empty() && dot != std::string::npos) {
        int embedded;
        if (!s_ParseInt(CTempString(accession).substr(dot + 1), embedded) || embedded <= 0) {
            s_Fail("Version embedded in accession " + accession +
                   " is not a positive integer");
        }
        // A separate version may repeat the embedded one but not contradict it: "X1.2" goes with 0
        // or 2 and fails with 3.
        if (version > 0 && version != embedded) {
            s_Fail("Incompatible version " + NStr::IntToString(version) +
                   " supplied for accession " + accession);
        }
        accession.resize(dot);
        ver = embedded;
    }
    // From here on each member is either set or reset, so nothing of an earlier id survives.
    if (acc.empty()) {
        ResetAccession();
    } else {
        SetAccession(accession);
    }
    if (ver != 0) {
        SetVersion(ver);
    } else {
        ResetVersion();
    }
    if (name.empty()) ResetName(); else SetName(name);
    if (release.empty()) ResetRelease(); else SetRelease(release);
    return *this;
}

/////////////////////////////////////////////////////////////////////////////
// Accession ranges

namespace {

bool s_IsPrefixChar(char c, SSeqIdRange::TFlags flags)
{
    return std::isalpha((unsigned char) c) ||
        (c == '_' && (flags & SSeqIdRange::fRange_AllowUnderscores));
}

} // namespace

// Reads "AB001-AB005" or the shorter "AB001-005" as prefix "AB", start 1, stop 5 and digits 3. A
// lone accession becomes a range of one. An acc_info of 0 means that the range has not been
// classified yet; GetID does that on first use.
SSeqIdRange::SSeqIdRange(const CTempString& text, TFlags flags)
    : start(0), stop(0), digits(0), acc_info(CSeq_id::EAccessionInfo(0))
{
    size_t i = 0;
    while (i < text.size() && s_IsPrefixChar(text[i], flags)) {
        ++i;
    }
    prefix = text.substr(0, i);
    size_t d = i;
    while (i < text.size() && std::isdigit((unsigned char) text[i])) {
        ++i;
    }
    // The width is kept because the numbers alone lose their leading zeros, which x_SetAccession
    // has to put back.
    digits = int(i - d);
    if (digits == 0 || !s_ParseInt(text.substr(d, i - d), start)) {
        s_Fail("Expected hyphen in range " + std::string(text));
    }
    if (i == text.size()) {
        stop = start;
        return;
    }
    if (text[i] != '-') {
        s_Fail("Expected hyphen in range " + std::string(text));
    }
    ++i;
    size_t p = i;
    while (i < text.size() && s_IsPrefixChar(text[i], flags)) {
        ++i;
    }
    // The prefix may be left out after the hyphen, but if it is there it must be the same,
    // including its case.
    if (i > p && text.substr(p, i - p) != CTempString(prefix)) {
        s_Fail("Mismatched prefixes in range " + std::string(text));
    }
    CTempString rest = text.substr(i);
    // The digits are checked one by one because s_ParseInt would also accept a plus sign, and
    // "+05" has the same length as "001".
    bool all_digits = !rest.empty() && std::all_of(rest.begin(), rest.end(),
        [](char c) { return std::isdigit((unsigned char) c) != 0; });
    if (!all_digits || int(rest.size()) != digits || !s_ParseInt(rest, stop)) {
        s_Fail("Mismatched digit counts in range " + std::string(text));
    }
}

const std::string& SSeqIdRange::const_iterator::x_SetAccession(void) const
{
    // The text is built on demand and kept. An empty string means that it has to be built, so
    // whatever moves m_Number must also clear it. Number 7 with prefix "AB" and three digits gives
    // "AB007".
    if (m_Accession.empty()) {
        std::string number = NStr::IntToString(m_Number);
        m_Accession = m_Range->prefix;
        if (int(number.size()) < m_Range->digits) {
            m_Accession.append(m_Range->digits - number.size(), '0');
        }
        m_Accession += number;
    }
    return m_Accession;
}

CRef<CSeq_id> SSeqIdRange::const_iterator::GetID(void) const
{
    const std::string& acc = x_SetAccession();
    // The classification is stored in the range, so the other accessions of the same range reuse
    // it and are not identified again.
    if (m_Range->acc_info == 0) {
        m_Range->acc_info = CSeq_id::IdentifyAccession(acc, 0x06);
    }
    // Ranges of more than one accession with five digits override the classification for certain
    // prefixes, in either case: N, C or D alone count as unreserved nucleotide, and three letters
    // starting with C or D as unreserved protein. A single accession keeps what was identified
    // above.
    if (m_Range->stop > m_Range->start && m_Range->digits == 5) {
        const std::string& p = m_Range->prefix;
        char c = p.empty() ? 0 : char(std::toupper((unsigned char) p[0]));
        if (p.size() == 1 && (c == 'N' || c == 'C' || c == 'D')) {
            m_Range->acc_info = CSeq_id::eAccInfo_unreserved_nuc;
        } else if (p.size() == 3 && (c == 'C' || c == 'D')) {
            m_Range->acc_info = CSeq_id::eAccInfo_unreserved_prot;
        }
    }
    CSeq_id::E_Choice type = CSeq_id::E_Choice(m_Range->acc_info & CSeq_id::eAccInfo_TypeMask);
    // A known type builds the id directly. If none was recognized, the text is parsed with the
    // same flags used for identifying it, and that may throw.
    if (type != CSeq_id::e_not_set) {
        return CRef<CSeq_id>(new CSeq_id(type, acc));
    }
    return CRef<CSeq_id>(new CSeq_id(acc, 0x06));
}

} // namespace objects
} // namespace vorn
