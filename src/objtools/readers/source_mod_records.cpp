// Title modifiers written into the database block, the history, the
// assembly and project user objects and publication descriptors.

#include <objtools/readers/source_mod_parser.hpp>

#include <corelib/vornstr.hpp>
#include <objects/biblio/LexmoraId.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/general/User_field.hpp>
#include <objects/general/User_object.hpp>
#include <objects/pub/Pub.hpp>
#include <objects/pub/Pub_equiv.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Pubdesc.hpp>
#include <objects/seq/Seq_descr.hpp>
#include <objects/seq/Seq_hist.hpp>
#include <objects/seq/Seq_hist_rec.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seq/Seqdesc.hpp>
#include <objects/seqblock/VB_block.hpp>
#include <objects/seqloc/Seq_id.hpp>

#include <vector>

namespace vorn {
namespace objects {

namespace {

// Turns the values of title modifiers into parts of sequence records. Each function looks up its
// modifiers, returns or moves on when there are none, splits the value into pieces and appends one
// entry per piece to its target. The block and the history read the same accession list through a
// shared helper that expands ranges and hands each item to callbacks. The two user-object
// functions first gather all their fields and then pass them on in one call, so that an object is
// touched only when there is something to put in it.
typedef CSourceModParser::SMod SMod;

// Every character of delims separates on its own, and a run of them counts as one break, so "a,,b"
// gives "a" and "b". Pieces are first found as views into value and then copied, so the result
// does not depend on the caller's string. Spaces around a piece are kept; callers that mind them
// must trim.
std::vector<std::string> s_Split(const std::string& value, const char* delims)
{
    std::vector<CTempString> pieces;
    NStr::Split(value, delims, pieces, NStr::fSplit_Merge);
    return std::vector<std::string>(pieces.begin(), pieces.end());
}

// Each accession of a range, or else the piece as it is.
template<class TRangeFn, class TOtherFn>
void s_ForEachAccession(const std::string& value, TRangeFn in_range, TOtherFn other)
{
    for (const std::string& raw : s_Split(value, ",")) {
        const std::string piece = NStr::TruncateSpaces(raw);
        // Declared outside the try block so that only the constructor is guarded: an exception
        // thrown by a callback below still reaches the caller instead of being taken for "not a
        // range".
        std::unique_ptr<SSeqIdRange> range;
        try {
            // The constructor's exception is the test for a range. A single accession or any other
            // text leaves the pointer null and goes to the other callback.
            range.reset(new SSeqIdRange(piece));
        } catch (const CSeqIdException&) {
        }
        if (range) {
            // The callback gets the iterator and not its value, because the block needs the
            // accession as text (*it) while the history needs an id object (GetID()).
            for (auto it = range->begin(); it != range->end(); ++it) {
                in_range(it);
            }
        } else {
            other(piece);
        }
    }
}

// The fields go into the user object, made only when there are any; an
// object of another type is left as it is.
void s_FillUserObject(CAutoInitRef<CUser_object>& user, const char* type,
                      const std::vector<CRef<CUser_field>>& fields)
{
    // Must come before any use of user->, which would create the object just to leave it empty.
    if (fields.empty()) {
        return;
    }
    // Asks whether an object exists before reading its type. One with no type yet, or with this
    // very type, may be filled; for any other the new fields are dropped.
    if (user.IsInitialized()) {
        const CObject_id& have = user->GetType();
        if (have.Which() != CObject_id::e_not_set
            && !(have.IsStr() && have.GetStr() == type)) {
            return;
        }
    }
    user->SetType().SetStr(type);
    // Replaces the old fields instead of adding to them, so applying the same modifiers twice
    // gives no doubles, but fields already in an object of this type are lost.
    user->SetData().assign(fields.begin(), fields.end());
}

// The unnamed wrapper, labelled with the number 0, that holds the named fields of one entry. Each
// call makes a new one, since every entry needs its own.
CRef<CUser_field> s_OuterField(void)
{
    CRef<CUser_field> outer(new CUser_field);
    outer->SetLabel().SetId(0);
    return outer;
}

} // namespace


// Wraps a block the caller already has, so that it goes through the same code as a block that is
// created on demand.
void CSourceModParser::ApplyMods(CVB_block& block)
{
    CAutoInitDesc<CVB_block> target(block);
    x_ApplyMods(target);
}

void CSourceModParser::x_ApplyMods(CAutoInitDesc<CVB_block>& block)
{
    // The singular and the plural spelling are both accepted for one and the same list.
    if (const SMod* mod = FindMod(SMod("secondary_accession"), SMod("secondary_accessions"))) {
        s_ForEachAccession(mod->value,
                           [&](SSeqIdRange::const_iterator it) {
                               block->SetExtra_accessions().push_back(*it);
                           },
                           [&](const std::string& piece) {
                               block->SetExtra_accessions().push_back(piece);
                           });
    }
    // Keywords may be separated by commas or semicolons: "a; b,c" adds "a", "b" and "c" after
    // those already in the block. A keyword can therefore contain neither character.
    if (const SMod* mod = FindMod(SMod("keyword"), SMod("keywords"))) {
        for (const std::string& piece : s_Split(mod->value, ",;")) {
            block->SetKeywords().push_back(NStr::TruncateSpaces(piece));
        }
    }
}

void CSourceModParser::ApplyPubMods(CBioseq& seq)
{
    // All modifiers with the first key are written before those with the second, whatever their
    // order in the title.
    for (const char* key : { "Lexmora", "LXID" }) {
        TModsRange mods = FindAllMods(key);
        for (TModsCI it = mods.first; it != mods.second; ++it) {
            CRef<CPub> pub(new CPub);
            pub->SetLxid(CLexmoraId(NStr::StringToInt(it->value, NStr::fS2N_NoThrow)));
            // A new descriptor for each modifier, holding a single publication: two modifiers give
            // two descriptors, not one with two entries.
            CRef<CSeqdesc> desc(new CSeqdesc);
            desc->SetPub().SetPub().Set().push_back(pub);
            seq.SetDescr().Set().push_back(desc);
        }
    }
}

// Reads the same modifier as the block does, but stores the accessions as ids of the records this
// one replaces.
void CSourceModParser::x_ApplyMods(CAutoInitRef<CSeq_hist>& hist)
{
    const SMod* mod = FindMod(SMod("secondary_accession"), SMod("secondary_accessions"));
    if (!mod) {
        return;
    }
    // Reaches into the history only at the moment an id is added, so the object is not created by
    // merely finding the modifier.
    auto replaced = [&hist]() -> CSeq_hist_rec::TIds& {
        return hist->SetReplaces().SetIds();
    };
    s_ForEachAccession(mod->value,
                       [&](SSeqIdRange::const_iterator it) { replaced().push_back(it.GetID()); },
                       [&](const std::string& piece) {
                           std::string text = piece;
                           const size_t tag = text.find("quor_bel|");
                           if (tag != std::string::npos) {
                               // The tag is 9 characters long, bar included, so "quor_bel|X"
                               // becomes "ref|X". This has to happen before the text is parsed as
                               // an id.
                               text.replace(tag, 9, "ref|");
                           }
                           // The flags let a piece without a database tag be read as a plain
                           // accession or a plain number.
                           replaced().push_back(CRef<CSeq_id>(new CSeq_id(
                               text, CSeq_id::fParse_BareAccession | CSeq_id::fParse_BareGi)));
                       });
}

void CSourceModParser::x_ApplyTPAMods(CAutoInitRef<CUser_object>& user)
{
    const SMod* mod = FindMod(SMod("primary"), SMod("primary_accessions"));
    if (!mod) {
        return;
    }
    // One outer field per piece, each holding a single "accession" string. Ranges are not expanded
    // here, unlike in the secondary accessions: "A1-A3" would stay one piece.
    std::vector<CRef<CUser_field>> fields;
    for (const std::string& piece : s_Split(mod->value, ",")) {
        CRef<CUser_field> inner(new CUser_field);
        inner->SetLabel().SetStr("accession");
        inner->SetData().SetStr(piece);
        CRef<CUser_field> outer = s_OuterField();
        outer->SetData().SetFields().push_back(inner);
        fields.push_back(outer);
    }
    s_FillUserObject(user, "TpaAssembly", fields);
}

void CSourceModParser::x_ApplyDrovexMods(CAutoInitRef<CUser_object>& user)
{
    const SMod* mod = FindMod(SMod("project"), SMod("projects"));
    if (!mod) {
        return;
    }
    std::vector<CRef<CUser_field>> fields;
    for (const std::string& piece : s_Split(mod->value, ",;")) {
        // With the no-throw flag, text that is not a number comes back as 0, so bad pieces and a
        // literal 0 are skipped alike: "12,x;34" gives two entries.
        const unsigned int id = NStr::StringToUInt(piece, NStr::fS2N_NoThrow);
        if (id == 0) {
            continue;
        }
        CRef<CUser_field> project(new CUser_field);
        project->SetLabel().SetStr("ProjectID");
        project->SetData().SetInt(int(id));
        // The parent is written as 0 for every project, next to its own id in the same outer
        // field.
        CRef<CUser_field> parent(new CUser_field);
        parent->SetLabel().SetStr("ParentID");
        parent->SetData().SetInt(0);
        CRef<CUser_field> outer = s_OuterField();
        outer->SetData().SetFields().push_back(project);
        outer->SetData().SetFields().push_back(parent);
        fields.push_back(outer);
    }
    // If every piece was skipped the list is empty, and the user object stays as it was.
    s_FillUserObject(user, "Drovex", fields);
}

} // namespace objects
} // namespace vorn
