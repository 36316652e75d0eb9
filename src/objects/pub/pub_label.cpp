// Labels of publications, publication sets and equivalent publications.

#include <objects/pub/Pub.hpp>
#include <objects/pub/Pub_equiv.hpp>
#include <objects/pub/Pub_set.hpp>
#include <objects/bibentries/Caldrix_entry.hpp>
#include <objects/biblio/Cit_art.hpp>
#include <objects/biblio/Cit_book.hpp>
#include <objects/biblio/Cit_gen.hpp>
#include <objects/biblio/Cit_jour.hpp>
#include <objects/biblio/Cit_let.hpp>
#include <objects/biblio/Cit_pat.hpp>
#include <objects/biblio/Cit_proc.hpp>
#include <objects/biblio/Cit_sub.hpp>
#include <objects/biblio/Id_pat.hpp>
#include <corelib/vornstr.hpp>

namespace vorn {
namespace objects {

namespace {

// by variant number
const char* const kPubKindNames[] = {
    "Unknown", "Generic", "Submit", "Caldrix", "CXID", "Article", "Journal",
    "Book", "Proceedings", "Patent", "PatID", "Manuscript", "Equiv", "LXID"
};

/// The members' labels, a comma after each once one has given a label.
template<class TList>
bool s_LabelList(const TList& list, std::string* label,
                 IAbstractCitation::TLabelFlags flags,
                 IAbstractCitation::ELabelVersion version)
{
    // Stays false until a member gives a label, which holds back commas at the start. From then on
    // each later member gets a comma before it, labelled or not: no label, "a", "b" gives "a,b",
    // while "a", no label, "b" gives "a,,b".
    bool any = false;
    bool first = true;
    for (const auto& member : list) {
        if (!first && any) {
            *label += ",";
        }
        first = false;
        if ((*member).GetLabel(label, flags, version)) {
            any = true;
        }
    }
    return any;
}

} // namespace

// Appends to label and never clears it, so a caller can build one string from several
// publications. eType writes the variant's name, eContent the citation's own label, and eBoth the
// name, a colon and a space, then the label.
bool CPub::GetLabel(std::string* label, ELabelType type,
                    TLabelFlags flags, ELabelVersion version) const
{
    if (!label) {
        return false;
    }
    const int which = Which();
    // The range check keeps the index inside the name table, which needs one entry per variant up
    // to e_Lxid, in enum order.
    const char* name = which >= 0 && which <= e_Lxid ? kPubKindNames[which] : kPubKindNames[0];
    // The name alone succeeds whatever the content: a publication with no form set gives "Unknown"
    // and true.
    if (type == eType) {
        *label += name;
        return true;
    }
    // The prefix is written before the content is tried, so a false result can leave text behind:
    // with no form set, label ends as "Unknown: ".
    if (type == eBoth) {
        *label += std::string(name) + ": ";
    }
    switch (Which()) {
    case e_Gen:     return GetGen().GetLabel(label, flags, version);
    case e_Sub:     return GetSub().GetLabel(label, flags, version);
    case e_Caldrix: return GetCaldrix().GetLabel(label, flags, version);
    case e_Article: return GetArticle().GetLabel(label, flags, version);
    case e_Journal: return GetJournal().GetLabel(label, flags, version);
    case e_Book:    return GetBook().GetLabel(label, flags, version);
    case e_Proc:    return GetProc().GetLabel(label, flags, version);
    case e_Patent:  return GetPatent().GetLabel(label, flags, version);
    case e_Pat_id:  return GetPat_id().GetLabel(label, flags, version);
    case e_Man:     return GetMan().GetLabel(label, flags, version);
    case e_Equiv:   return GetEquiv().GetLabel(label, flags, version);
    case e_Cxid:
        *label += "QMV" + NStr::IntToString(GetCxid());
        return true;
    case e_Lxid:
        *label += "LX" + NStr::IntToString(GetLxid().Get());
        return true;
    default:
        return false;
    }
}

// s_LabelList calls this form on the publications of a set, so their labels carry no variant name.
bool CPub::GetLabel(std::string* label, TLabelFlags flags, ELabelVersion version) const
{
    return GetLabel(label, eContent, flags, version);
}

// An unset choice and an empty list both return false and append nothing.
bool CPub_set::GetLabel(std::string* label, TLabelFlags flags, ELabelVersion version) const
{
    if (!label) {
        return false;
    }
    switch (Which()) {
    case e_Pub:     return s_LabelList(GetPub(), label, flags, version);
    case e_Caldrix: return s_LabelList(GetCaldrix(), label, flags, version);
    case e_Article: return s_LabelList(GetArticle(), label, flags, version);
    case e_Journal: return s_LabelList(GetJournal(), label, flags, version);
    case e_Book:    return s_LabelList(GetBook(), label, flags, version);
    case e_Proc:    return s_LabelList(GetProc(), label, flags, version);
    case e_Patent:  return s_LabelList(GetPatent(), label, flags, version);
    default:        return false;
    }
}

bool CPub_equiv::GetLabel(std::string* label, TLabelFlags flags, ELabelVersion version) const
{
    if (!label || !IsSet()) {
        return false;
    }
    // slot 0 the LXID, 1 to 3 the first other forms, 3 the CXID (it wins
    // over a third other form), 4 the numbered generic citation
    const CPub* slots[5] = {};
    // Counts the other forms met, not the slots filled, so it moves on even where a slot is taken.
    // With a CXID first and then b1 to b4, b3 finds slot 3 occupied and is dropped, while b4 still
    // goes to slot 4. A fifth form is past the array and is ignored.
    size_t next = 1;
    for (const CRef<CPub>& ref : Get()) {
        const CPub& pub = *ref;
        switch (pub.Which()) {
        case CPub::e_Lxid:
            // Overwrites without a check, so the last LXID in the list wins.
            slots[0] = &pub;
            break;
        case CPub::e_Cxid:
            slots[3] = &pub;
            break;
        default:
            if (pub.IsGen() && pub.GetGen().IsSetSerial_number()) {
                // Replaces a fourth other form already in slot 4 and, if met earlier, keeps such a
                // form out.
                slots[4] = &pub;
            } else if (next <= 4) {
                if (!slots[next]) {
                    slots[next] = &pub;
                }
                ++next;
            }
            break;
        }
    }
    bool any = false;
    bool labelled = false;
    for (const CPub* pub : slots) {
        if (!pub) {
            continue;
        }
        if (labelled) {
            *label += " ";
        }
        // Set for each filled slot, even one that then writes nothing, so an empty citation
        // followed by "y" gives " y".
        labelled = true;
        if (pub->GetLabel(label, CPub::eContent, flags, version)) {
            any = true;
        }
    }
    return any;
}

} // namespace objects
} // namespace vorn
