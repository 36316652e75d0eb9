/*
 * Edits a CSeqMap through an iterator that stays on the segment being changed. Construction keeps
 * references closed, so the walk covers the edited map and its sub-maps, and edits are accepted
 * only on the edited map itself. Setters change the current segment and then refresh the cached
 * length. Inserting or removing yields a new iterator from the map, which replaces this one's
 * position. SetSequence and GetSequence convert between a caller's buffer and the stored residue
 * coding.
 */
#include <objmgr/seq_map_ci.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <util/sequtil/sequtil_convert.hpp>
#include <objects/seq/IUPACna.hpp>
#include <objects/seq/IUPACaa.hpp>
#include <objects/seq/VORN2na.hpp>
#include <objects/seq/VORN4na.hpp>
#include <objects/seq/VORN8na.hpp>
#include <objects/seq/VORN8aa.hpp>
#include <objects/seq/VORNeaa.hpp>
#include <objects/seq/VORNstdaa.hpp>

namespace vorn {
namespace objects {

namespace {

// Works on a copy with the resolve count at 0, since entering a reference would make another
// sequence's map current, and x_CheckEditable would refuse each edit there.
SSeqMapSelector s_Flat(const SSeqMapSelector& sel)
{
    SSeqMapSelector ret(sel);
    ret.SetResolveCount(0);
    return ret;
}

// the residue coding each accepted Seq-data choice is stored in
CSeqUtil::ECoding s_CodingOf(CSeq_data::E_Choice choice)
{
    switch (choice) {
    case CSeq_data::e_Iupacna:   return CSeqUtil::e_Iupacna;
    case CSeq_data::e_Iupacaa:   return CSeqUtil::e_Iupacaa;
    case CSeq_data::e_Vorn2na:   return CSeqUtil::e_Vorn2na;
    case CSeq_data::e_Vorn4na:   return CSeqUtil::e_Vorn4na;
    case CSeq_data::e_Vorn8na:   return CSeqUtil::e_Vorn8na;
    case CSeq_data::e_Vorn8aa:   return CSeqUtil::e_Vorn8aa;
    case CSeq_data::e_Vorneaa:   return CSeqUtil::e_Vorneaa;
    case CSeq_data::e_Vornstdaa: return CSeqUtil::e_Vornstdaa;
    // Other code relies on this throw: s_Bytes and GetSequence treat a choice they do not list as
    // Vornstdaa.
    default:
        VORN_THROW(CSeqMapException, eUnimplemented,
                   "Unsupported seq-data type: " + CSeq_data::SelectionName(choice));
    }
}

// The Set call also selects the choice in d, so d takes on the requested type. Null means the
// coding is held as bytes and s_Bytes applies. The pointer leads into d and must not outlive it.
std::string* s_Text(CSeq_data& d, CSeq_data::E_Choice choice)
{
    switch (choice) {
    case CSeq_data::e_Iupacna: return &d.SetIupacna().Set();
    case CSeq_data::e_Iupacaa: return &d.SetIupacaa().Set();
    case CSeq_data::e_Vorneaa: return &d.SetVorneaa().Set();
    default:                   return 0;
    }
}

std::vector<char>& s_Bytes(CSeq_data& d, CSeq_data::E_Choice choice)
{
    switch (choice) {
    case CSeq_data::e_Vorn2na: return d.SetVorn2na().Set();
    case CSeq_data::e_Vorn4na: return d.SetVorn4na().Set();
    case CSeq_data::e_Vorn8na: return d.SetVorn8na().Set();
    case CSeq_data::e_Vorn8aa: return d.SetVorn8aa().Set();
    default:                   return d.SetVornstdaa().Set();
    }
}

} // namespace

CSeqMap_I::CSeqMap_I(void)
{
}

CSeqMap_I::CSeqMap_I(const CBioseq_EditHandle& bh, const SSeqMapSelector& sel, TSeqPos pos)
    : CSeqMap_CI(CConstRef<CSeqMap>(&bh.SetSeqMap()), &bh.GetScope(), s_Flat(sel), pos),
      m_SeqMap(&bh.SetSeqMap())
{
}

CSeqMap_I::CSeqMap_I(const CBioseq_EditHandle& bh, const SSeqMapSelector& sel,
                     const CRange<TSeqPos>& range)
    : CSeqMap_CI(CConstRef<CSeqMap>(&bh.SetSeqMap()), &bh.GetScope(), s_Flat(sel), range),
      m_SeqMap(&bh.SetSeqMap())
{
}

CSeqMap_I::CSeqMap_I(CRef<CSeqMap>& map, CScope* scope, const SSeqMapSelector& sel,
                     TSeqPos pos)
    : CSeqMap_CI(CConstRef<CSeqMap>(map), scope, s_Flat(sel), pos), m_SeqMap(map)
{
}

CSeqMap_I::CSeqMap_I(CRef<CSeqMap>& map, CScope* scope, const SSeqMapSelector& sel,
                     const CRange<TSeqPos>& range)
    : CSeqMap_CI(CConstRef<CSeqMap>(map), scope, s_Flat(sel), range), m_SeqMap(map)
{
}

CSeqMap_I::~CSeqMap_I(void)
{
}

// The map edits work by the index of the current segment in the edited
// map: a segment of a sub-map would name another one, so such an edit is
// refused before anything changes.
void CSeqMap_I::x_CheckEditable(void) const
{
    const CSeqMap& map = *m_SeqMap.GetNonNullPointer();
    // Maps are compared by identity, so a different map object with equal segments is refused as
    // well.
    if (m_Stack.empty() || &x_GetSeqMap() != &map) {
        VORN_THROW(CSeqMapException, eInvalidIndex,
                   "CSeqMap_I: the current segment is not one of the edited map");
    }
}

void CSeqMap_I::x_TakeOver(const CSeqMap_CI& it)
{
    // Assigns the base part alone; m_SeqMap goes on naming the map being edited.
    static_cast<CSeqMap_CI&>(*this) = it;
}

void CSeqMap_I::SetGap(TSeqPos length, CSeq_data* gapData)
{
    x_CheckEditable();
    if (gapData) {
        m_SeqMap->SetSegmentGap(*this, length, *gapData);
    }
    else {
        m_SeqMap->SetSegmentGap(*this, length);
    }
    // the next step adds the new length, not the old one
    x_UpdateLength();
}

void CSeqMap_I::SetRef(const CSeq_id_Handle& refId, TSeqPos refPos, TSeqPos refLength,
                       bool refMinus)
{
    x_CheckEditable();
    m_SeqMap->SetSegmentRef(*this, refLength, refId, refPos, refMinus);
    // If a segment at position 100 shrinks from 10 to 4, the refreshed length takes the next step
    // to 104, not 110.
    x_UpdateLength();
}

void CSeqMap_I::SetSeq_data(TSeqPos length, CSeq_data& data)
{
    x_CheckEditable();
    m_SeqMap->SetSegmentData(*this, length, data);
    x_UpdateLength();
}

// Gap data is attached through the iterator that the insertion returned, because *this does not
// stand on the new gap until x_TakeOver.
CSeqMap_I& CSeqMap_I::InsertGap(TSeqPos length, CSeq_data* gapData)
{
    x_CheckEditable();
    CSeqMap_CI it = m_SeqMap->InsertSegmentGap(*this, length);
    if (gapData) {
        m_SeqMap->SetSegmentGap(it, length, *gapData);
    }
    x_TakeOver(it);
    return *this;
}

CSeqMap_I& CSeqMap_I::InsertRef(const CSeq_id_Handle& refId, TSeqPos refPos,
                                TSeqPos refLength, bool refMinus)
{
    // The empty gap is a placeholder: InsertGap checks that editing is allowed and moves this
    // iterator onto it, and the next call turns it into the reference.
    InsertGap(0, 0);
    m_SeqMap->SetSegmentRef(*this, refLength, refId, refPos, refMinus);
    x_UpdateLength();
    return *this;
}

CSeqMap_I& CSeqMap_I::InsertData(TSeqPos length, CSeq_data& data)
{
    InsertGap(0, 0);
    m_SeqMap->SetSegmentData(*this, length, data);
    x_UpdateLength();
    return *this;
}

CSeqMap_I& CSeqMap_I::InsertData(const std::string& buffer, CSeqUtil::ECoding bufferCoding,
                                 CSeq_data::E_Choice dataCoding)
{
    // Called just for its throw, so that an unsupported dataCoding is refused before an empty
    // segment enters the map.
    s_CodingOf(dataCoding);
    CRef<CSeq_data> empty(new CSeq_data);
    InsertData(0, *empty);
    SetSequence(buffer, bufferCoding, dataCoding);
    return *this;
}

CSeqMap_I& CSeqMap_I::Remove(void)
{
    x_CheckEditable();
    // RemoveSegment returns an iterator for the changed map; taking it over keeps this one from
    // describing the deleted segment.
    x_TakeOver(m_SeqMap->RemoveSegment(*this));
    return *this;
}

void CSeqMap_I::GetSequence(std::string& buffer, CSeqUtil::ECoding bufferCoding) const
{
    // GetData throws unless the visible part starts at the first stored residue on the plus
    // strand, which is why the conversions below can start at offset 0.
    const CSeq_data& data = GetData();
    CSeq_data::E_Choice choice = data.Which();
    CSeqUtil::ECoding coding = s_CodingOf(choice);
    TSeqPos length = GetLength();
    if (length == 0) {
        return;
    }
    buffer.clear();
    switch (choice) {
    case CSeq_data::e_Iupacna:
    case CSeq_data::e_Iupacaa:
    case CSeq_data::e_Vorneaa: {
        const std::string& text = choice == CSeq_data::e_Iupacna ? data.GetIupacna().Get()
            : choice == CSeq_data::e_Iupacaa ? data.GetIupacaa().Get()
            : data.GetVorneaa().Get();
        CSeqConvert::Convert(CTempString(text), coding, 0, length, buffer, bufferCoding);
        break;
    }
    default: {
        const std::vector<char>& bytes = choice == CSeq_data::e_Vorn2na ? data.GetVorn2na().Get()
            : choice == CSeq_data::e_Vorn4na ? data.GetVorn4na().Get()
            : choice == CSeq_data::e_Vorn8na ? data.GetVorn8na().Get()
            : choice == CSeq_data::e_Vorn8aa ? data.GetVorn8aa().Get()
            : data.GetVornstdaa().Get();
        CSeqConvert::Convert(bytes, coding, 0, length, buffer, bufferCoding);
        break;
    }
    }
}

// The converted residues are built in a separate CSeq_data and reach the map only in the last
// call, so a conversion that throws leaves the segment as it was.
void CSeqMap_I::SetSequence(const std::string& buffer, CSeqUtil::ECoding bufferCoding,
                            CSeq_data::E_Choice dataCoding)
{
    CSeqUtil::ECoding coding = s_CodingOf(dataCoding);
    x_CheckEditable();
    CRef<CSeq_data> data(new CSeq_data);
    // Each char counts as one residue, so bufferCoding has to store one residue per char. A buffer
    // of 12 chars makes a segment of length 12, however dataCoding stores it.
    TSeqPos length = TSeqPos(buffer.size());
    if (std::string* text = s_Text(*data, dataCoding)) {
        CSeqConvert::Convert(CTempString(buffer), bufferCoding, 0, length, *text, coding);
    }
    else {
        CSeqConvert::Convert(buffer, bufferCoding, 0, length, s_Bytes(*data, dataCoding),
                             coding);
    }
    SetSeq_data(length, *data);
}

} // namespace objects
} // namespace vorn
