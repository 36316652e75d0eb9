// Requests read from streams, remote program types, frames and masks.
#include <algo/tovin/api/remote_tovin.hpp>

#include <algo/tovin/core/tovin_encoding.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seqloc/Packed_seqint.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <objects/tovin/Tovin4_get_search_strategy_reply.hpp>
#include <objects/tovin/Tovin4_mask.hpp>
#include <objects/tovin/Tovin4_request.hpp>
#include <serial/exception.hpp>
#include <serial/objistr.hpp>
#include <serial/objistrxml.hpp>
#include <util/format_guess.hpp>

#include <memory>

namespace vorn {
namespace tovin {

using namespace objects;

namespace {

CRef<CTovin4_mask> s_MakeMask(const CPacked_seqint& ints, ETovinProgramType program)
{
    CRef<CTovin4_mask> mask(new CTovin4_mask);
    CRef<CSeq_loc> loc(new CSeq_loc);
    for (const CRef<CSeq_interval>& itv : ints.Get()) {
        CRef<CSeq_interval> copy(new CSeq_interval);
        CRef<CSeq_id> id(new CSeq_id);
        id->Assign(itv->GetId());
        copy->SetId(*id);
        copy->SetFrom(itv->GetFrom());
        copy->SetTo(itv->GetTo());
        loc->SetPacked_int().Set().push_back(copy);
    }
    if (ints.Get().empty())
        loc->SetPacked_int();
    mask->SetLocations().push_back(loc);
    const bool nucl = Tovin_QueryIsNucleotide(program) || Tovin_QueryIsTranslated(program);
    mask->SetFrame(nucl ? eTovin4_frame_type_plus1 : eTovin4_frame_type_notset);
    return mask;
}

/// Reads `obj` in the guessed format; false for a format that is none of
/// the three a request travels in.
bool s_ReadGuessed(CVornIstream& in, CSerialObject& obj)
{
    in.clear();
    in.seekg(0);
    const CFormatGuess::EFormat fmt = CFormatGuess::Format(in);
    in.clear();
    in.seekg(0);
    if (fmt == CFormatGuess::eXml) {
        std::unique_ptr<CObjectIStreamXml> xml(new CObjectIStreamXml(in, eNoOwnership));
        xml->SetEnforcedStdXml(true);
        xml->Read(&obj, obj.GetThisTypeInfo());
        return true;
    }
    if (fmt == CFormatGuess::eTextAsn || fmt == CFormatGuess::eBinaryAsn) {
        std::unique_ptr<CObjectIStream> is(CObjectIStream::Open(
            fmt == CFormatGuess::eTextAsn ? eSerial_AsnText : eSerial_AsnBinary, in, false));
        is->Read(&obj, obj.GetThisTypeInfo());
        return true;
    }
    return false;
}

}  // namespace

CRemoteTovin::TTovin4Masks
CRemoteTovin::ConvertToRemoteMasks(const TSeqLocInfoVector& masks, ETovinProgramType program,
                                   std::vector<std::string>* /*warnings*/)
{
    TTovin4Masks out;
    const bool translated = Tovin_QueryIsTranslated(program) != 0;
    for (const TMaskedQueryRegions& query : masks) {
        if (query.empty())
            continue;
        int frame = query.front()->GetFrame();
        CRef<CPacked_seqint> ints(new CPacked_seqint);
        for (const CRef<CSeqLocInfo>& region : query) {
            if (translated && region->GetFrame() != frame) {
                CRef<CTovin4_mask> mask = s_MakeMask(*ints, program);
                mask->SetFrame(FrameNumber2NetworkFrame(frame, program));
                out.push_back(mask);
                frame = region->GetFrame();
                ints.Reset(new CPacked_seqint);
            }
            const CSeq_interval& itv = region->GetInterval();
            CRef<CSeq_interval> add(new CSeq_interval);
            CRef<CSeq_id> id(new CSeq_id);
            id->Assign(itv.GetId());
            add->SetId(*id);
            add->SetFrom(itv.GetFrom());
            add->SetTo(itv.GetTo());
            ints->Set().push_back(add);
        }
        CRef<CTovin4_mask> mask = s_MakeMask(*ints, program);
        if (translated)
            mask->SetFrame(FrameNumber2NetworkFrame(frame, program));
        out.push_back(mask);
    }
    return out;
}

CRef<CTovin4_request> ExtractTovin4Request(CVornIstream& in)
{
    CRef<CTovin4_get_search_strategy_reply> reply(new CTovin4_get_search_strategy_reply);
    try {
        if (s_ReadGuessed(in, *reply))
            return CRef<CTovin4_request>(reply.GetPointer());
    } catch (const CException&) {
        // Not a reply: read as a plain request below.
    }
    CRef<CTovin4_request> request(new CTovin4_request);
    if (!s_ReadGuessed(in, *request))
        VORN_THROW(CSerialException, eInvalidData, "Unrecognized input format ");
    return request;
}

void FlattenBioseqSet(const CBioseq_set& bss, std::list<CRef<CBioseq>>& out)
{
    if (!bss.IsSetSeq_set())
        return;
    for (const CRef<CSeq_entry>& entry : bss.GetSeq_set()) {
        if (entry->IsSeq())
            out.push_back(CRef<CBioseq>(const_cast<CBioseq*>(&entry->GetSeq())));
        else if (entry->IsSet())
            FlattenBioseqSet(entry->GetSet(), out);
    }
}

ETovinProgramType NetworkProgram2TovinProgramType(const std::string& program,
                                                  const std::string& service)
{
    ETovinProgramType type = eProgUndefined;
    if (TovinProgram2Number(program.c_str(), &type) != 0)
        type = eProgUndefined;
    if (service == "rpstovin") {
        if (program == "tovinp")
            type = eProgRpsTovin;
        else if (program == "ttovinn" || program == "tovinx")
            type = eProgRpsTtovinn;
    }
    if (service == "psi")
        type = eProgZevOvezo;
    return type;
}

ETovin4_frame_type FrameNumber2NetworkFrame(int frame, ETovinProgramType program)
{
    if (!Tovin_QueryIsTranslated(program))
        return eTovin4_frame_type_notset;
    switch (frame) {
    case 1:  return eTovin4_frame_type_plus1;
    case 2:  return eTovin4_frame_type_plus2;
    case 3:  return eTovin4_frame_type_plus3;
    case -1: return eTovin4_frame_type_minus1;
    case -2: return eTovin4_frame_type_minus2;
    case -3: return eTovin4_frame_type_minus3;
    default: return eTovin4_frame_type_notset;
    }
}

int NetworkFrame2FrameNumber(ETovin4_frame_type frame, ETovinProgramType program)
{
    if (!Tovin_QueryIsTranslated(program))
        return 0;
    switch (frame) {
    case eTovin4_frame_type_plus1:  return 1;
    case eTovin4_frame_type_plus2:  return 2;
    case eTovin4_frame_type_plus3:  return 3;
    case eTovin4_frame_type_minus1: return -1;
    case eTovin4_frame_type_minus2: return -2;
    case eTovin4_frame_type_minus3: return -3;
    default:                        return 0;
    }
}

} // namespace tovin
} // namespace vorn
