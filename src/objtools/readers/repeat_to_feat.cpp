/// @file repeat_to_feat.cpp
/// Repeat records, repeat libraries and repeat-region features.

#include <objtools/readers/rm_reader.hpp>

#include <corelib/vorndiag.hpp>
#include <corelib/vornstr.hpp>
#include <corelib/vornstre.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seqfeat/Imp_feat.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqfeat/SeqFeatXref.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqfeat/Vb_qual.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_loc.hpp>

#include <cstdio>
#include <sstream>

namespace vorn {
namespace objects {

// Joins class and family in the slash form: "SINE" with "Alu" gives "SINE/Alu". Without a family
// the class stands alone, so no trailing slash appears.
std::string IRawRepeatRegion::GetRptClassFamily(void) const
{
    const std::string family = GetRptFamily();
    return family.empty() ? GetRptClass() : GetRptClass() + "/" + family;
}


// Turns a missing location into an exception, so the coordinate and strand methods below can use
// the result without a null check of their own.
static const CSeq_loc& s_Location(const IRepeatRegion& region)
{
    CConstRef<CSeq_loc> loc = region.GetLocation();
    if (!loc) {
        VORN_THROW(CCoreException, eNullPtr, "Repeat region without a location");
    }
    // The region keeps its own reference, so the object outlives this call.
    return *loc;
}

// Unlike the methods that go through s_Location, this one accepts a missing location and resets
// the output, so old contents of out do not survive.
void IRepeatRegion::GetLocation(CSeq_loc& out) const
{
    CConstRef<CSeq_loc> loc = GetLocation();
    if (loc) {
        out.Assign(*loc);
    } else {
        out.Reset();
    }
}

std::string IRepeatRegion::GetSeqIdString(void) const
{
    // GetId gives null when the location has no single id to offer; the caller then gets an empty
    // string, not an exception.
    const CSeq_id* id = s_Location(*this).GetId();
    return id ? id->AsFastaString() : std::string();
}

// Locations count from 0 and repeat records from 1, hence the added 1: a start of 99 is reported
// as 100. The positional extreme is the lowest coordinate on either strand, so begin does not
// exceed end for a reverse-strand repeat.
std::uint32_t IRepeatRegion::GetSeqPosBegin(void) const
{
    return s_Location(*this).GetStart(eExtreme_Positional) + 1;
}

std::uint32_t IRepeatRegion::GetSeqPosEnd(void) const
{
    // The stop is the last base itself, not one past it, so it needs the same shift as the start:
    // 99 to 199 becomes 100 to 200, which is 101 bases.
    return s_Location(*this).GetStop(eExtreme_Positional) + 1;
}

bool IRepeatRegion::IsReverseStrand(void) const
{
    const ENa_strand strand = s_Location(*this).GetStrand();
    return strand == eNa_strand_minus || strand == eNa_strand_both_rev;
}


// The full repeat length is the end of the match plus what remains after it: end 290 and 21 left
// give 311. If either part is unknown the result is unknown too, because adding the marker value
// would yield an ordinary-looking but meaningless number.
std::uint32_t SRepeatRegion::GetRptLength(void) const
{
    if (GetRptPosEnd() == kInvalidLength || GetRptLeft() == kInvalidLength) {
        return kInvalidLength;
    }
    return GetRptPosEnd() + GetRptLeft();
}

std::string SRepeatRegion::GetSeqIdString(void) const
{
    // A stored id string takes precedence. The fallback derives one from the location, and so
    // throws if there is no location either.
    return m_SeqIdString.empty() ? IRepeatRegion::GetSeqIdString() : m_SeqIdString;
}

CConstRef<CSeq_loc> SRepeatRegion::GetLocation(void) const
{
    // The result shares the stored object and is null if no location was set; the methods built on
    // s_Location then throw.
    return CConstRef<CSeq_loc>(m_Location.GetPointerOrNull());
}

CConstRef<CFeat_id> SRepeatRegion::GetId(void) const
{
    // A new id object is built on each call, so compare ids by value and not by pointer.
    CRef<CFeat_id> id(new CFeat_id);
    id->SetLocal().SetId(static_cast<int>(GetRptId()));
    return CConstRef<CFeat_id>(id.GetPointer());
}


// Reads two-letter line codes with values from the sixth column on, collecting them in one entry
// until a "//" line stores it. Entries are added to those already held, so several streams can be
// read in turn; a repeated name replaces the earlier entry.
void CRepeatLibrary::Read(std::istream& in)
{
    // Each entry starts afresh: a field a later entry leaves out must not
    // carry over from the one before.
    SRepeat entry;
    std::string line;
    while (in && !in.eof()) {
        VornGetlineEOL(in, line);
        // Skips blank lines and ensures that the two-character comparison below has two characters
        // to look at.
        if (line.size() <= 1) {
            continue;
        }
        if (line.compare(0, 2, "//") == 0) {
            // This test waits for the end of the entry because it needs class, family and
            // specificity together, whatever order their lines came in. Such an entry describes a
            // pattern without a fixed extent, so its stated length is replaced by the unknown
            // marker, and the converter then works out a length from the match.
            if ((entry.m_RptClass == "Simple_repeat" || entry.m_RptClass == "Low_complexity") &&
                entry.m_RptSpecificityName == "universal" && entry.m_RptFamily.empty()) {
                entry.m_RptLength = IRepeat::kInvalidLength;
            }
            m_Repeats[entry.m_RptName] = entry;
            entry = SRepeat();
            continue;
        }
        // The size test comes first, so that substr(5) below has at least one character to take.
        // Lines without three blanks after the code are ignored.
        if (line.size() <= 5 || line.compare(2, 3, "   ") != 0) {
            continue;
        }
        const std::string code = line.substr(0, 2);
        const std::string value = NStr::TruncateSpaces(line.substr(5));
        if (code == "ID") {
            // Without a blank, find returns npos and substr takes the whole value as the name.
            entry.m_RptName = value.substr(0, value.find(' '));
            // The length is the first word after the last semicolon. For "AluY  repeatmasker; DNA;
            // 311 BP." the name is "AluY", the remainder after trimming is "311 BP.", and cutting
            // at the blank leaves "311".
            const size_t semi = value.rfind(';');
            std::string length =
                NStr::TruncateSpaces(semi == std::string::npos ? value : value.substr(semi + 1));
            length = length.substr(0, length.find(' '));
            entry.m_RptLength = NStr::StringToUInt(length, NStr::fS2N_TrailingAny, 10);
        } else if (code == "DE") {
            if (value.size() >= 10 && value.compare(0, 10, "RepbaseID:") == 0) {
                entry.m_RptRepbaseId = NStr::TruncateSpaces(value.substr(10));
            }
        } else if (code == "CC") {
            if (NStr::MatchesMask(value, "RELEASE *;*")) {
                // The 8 is the length of "RELEASE " with its blank. In "RELEASE 42;" the semicolon
                // is at index 10, so two characters are taken and the result is "42". The mask has
                // already ensured that a semicolon exists.
                m_Release = value.substr(8, value.find(';') - 8);
            } else if (value.size() > 4 && value.compare(0, 5, "Type:") == 0) {
                entry.m_RptClass = NStr::TruncateSpaces(value.substr(5));
            } else if (value.compare(0, 8, "SubType:") == 0) {
                entry.m_RptFamily = NStr::TruncateSpaces(value.substr(8));
            } else if (value.compare(0, 8, "Species:") == 0) {
                entry.m_RptSpecificityName = NStr::TruncateSpaces(value.substr(8));
                const std::string& species = entry.m_RptSpecificityName;
                // Without a taxonomy the species name is still kept, but the numeric specificity
                // stays as the entry had it.
                if (m_Taxonomy && !species.empty()) {
                    auto found = m_TaxIdCache.find(species);
                    // Many entries can name the same species, so a lookup is done once per name. A
                    // failed lookup is cached as 0 as well, which also limits the log message to
                    // one per name in a read.
                    if (found == m_TaxIdCache.end()) {
                        const std::uint32_t taxid = m_Taxonomy->LookupTaxId(species);
                        if (taxid == 0) {
                            LOG_POST("RepeatMasker library species failed lookup "
                                     "to taxonomy: "
                                     << species);
                        }
                        found = m_TaxIdCache.emplace(species, taxid).first;
                    }
                    entry.m_RptSpecificity = found->second;
                }
            }
        }
    }
    // The cache lasts for one read, so a later read asks the taxonomy again.
    m_TaxIdCache.clear();
}

// On a miss, out is left untouched and not cleared, so the caller should pass a fresh record.
bool CRepeatLibrary::Get(const std::string& name, SRepeat& out) const
{
    auto found = m_Repeats.find(name);
    if (found == m_Repeats.end()) {
        return false;
    }
    out = found->second;
    return true;
}

bool CRepeatLibrary::TestSpecificityMatchesName(std::uint32_t taxid,
                                                const std::string& name) const
{
    // Without a taxonomy the answer is false, which the converter treats as "not shown to match"
    // and so keeps the specificity text.
    return m_Taxonomy && m_Taxonomy->LookupSpeciesName(taxid) == name;
}


namespace {

// "%g", the form both the qualifiers and the comment use.
std::string Real(double value)
{
    // "%g" keeps six significant digits and drops trailing zeros: 7.0 becomes "7" and 12.50
    // becomes "12.5". That text fits easily in 64 characters.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", value);
    return buf;
}

void s_AddQualifier(CSeq_feat::TQual& quals, const std::string& name, const std::string& value)
{
    CRef<CVb_qual> qual(new CVb_qual);
    qual->SetQual(name);
    qual->SetVal(value);
    quals.push_back(qual);
}

void s_AddQualifier(CSeq_feat::TQual& quals, const std::string& name, std::uint32_t value)
{
    s_AddQualifier(quals, name, NStr::ULongToString(value));
}

void s_AddQualifier(CSeq_feat::TQual& quals, const std::string& name, double value)
{
    s_AddQualifier(quals, name, Real(value));
}

// The class-specific qualifiers; false for a class outside the table.
bool AddClassQualifiers(CSeq_feat::TQual& quals, const IRepeatRegion& repeat)
{
    // Class names are compared without regard to case, but the values written keep the spelling of
    // the record. A false return means that nothing was added, so the caller can fall back to the
    // general qualifiers without producing duplicates.
    const std::string cls = repeat.GetRptClass();
    const std::string family = repeat.GetRptFamily();
    const std::string name = repeat.GetRptName();
    if (NStr::EqualNocase(cls, "Satellite")) {
        s_AddQualifier(quals, "satellite", "satellite:" + family + " " + name);
        if (!family.empty()) {
            s_AddQualifier(quals, "rpt_family", family);
        }
        return true;
    }
    if (NStr::EqualNocase(cls, "Simple_repeat")) {
        s_AddQualifier(quals, "rpt_family", cls);
        s_AddQualifier(quals, "rpt_unit", name);
        return true;
    }
    if (NStr::EqualNocase(cls, "SINE") || NStr::EqualNocase(cls, "LINE") ||
        NStr::EqualNocase(cls, "LTR")) {
        // Class and name form one value: class "LINE" and name "L1HS" give "LINE:L1HS". The name
        // is thus already recorded, and the caller adds no standard_name beside it.
        s_AddQualifier(quals, "mobile_element", cls + ":" + name);
        if (!family.empty()) {
            s_AddQualifier(quals, "rpt_family", family);
        }
        return true;
    }
    return false;
}

// One detail value, as a qualifier or as a user-object field.
class CDetails
{
public:
    // The choice of target is made once here: a null user object sends the values to the
    // qualifiers. Both targets are borrowed, so they must outlive this helper.
    CDetails(CSeq_feat::TQual& quals, CUser_object* user) : m_Quals(quals), m_User(user) {}
    void Add(const std::string& name, double value)
    {
        if (m_User) {
            m_User->AddField(name, value);
        } else {
            s_AddQualifier(m_Quals, name, value);
        }
    }
    void Add(const std::string& name, std::uint32_t value)
    {
        if (m_User) {
            m_User->AddField(name, static_cast<Int8>(value));
        } else {
            s_AddQualifier(m_Quals, name, value);
        }
    }
    // Has its own name because a 64-bit argument would match the double and 32-bit forms of Add
    // equally well and not compile. The user object gets a double, exact for integers up to 2 to
    // the power 53, while the qualifier keeps all the digits.
    void AddScore(std::uint64_t value)
    {
        if (m_User) {
            m_User->AddField("sw_score", static_cast<double>(value));
        } else {
            s_AddQualifier(m_Quals, "sw_score", NStr::ULongToString(value));
        }
    }
    void AddTrue(const std::string& name)
    {
        if (m_User) {
            m_User->AddField(name, true);
        } else {
            s_AddQualifier(m_Quals, name, NStr::BoolToString(true));
        }
    }
    void AddText(const std::string& name, const std::string& value)
    {
        if (m_User) {
            m_User->AddField(name, value);
        } else {
            s_AddQualifier(m_Quals, name, value);
        }
    }

private:
    CSeq_feat::TQual& m_Quals;
    CUser_object*     m_User;
};

} // namespace


CRepeatToFeat::CRepeatToFeat(TFlags flags, CConstRef<CRepeatLibrary> lib, TIdGenerator& ids)
    : m_Flags(flags), m_Library(lib), m_IdGenerator(&ids)
{
}

void CRepeatToFeat::SetRepeatLibrary(const CRepeatLibrary& lib)
{
    // Shares the caller's library instead of copying it, so entries read into it later are seen by
    // later conversions.
    m_Library.Reset(&lib);
}

void CRepeatToFeat::ResetRepeatLibrary(void)
{
    m_Library.Reset();
}

void CRepeatToFeat::SetIdGenerator(TIdGenerator& generator)
{
    m_IdGenerator.Reset(&generator);
}

void CRepeatToFeat::ResetIdGenerator(void)
{
    // Installs a new ordinal generator instead of leaving a null, so conversion keeps working
    // after a reset.
    m_IdGenerator.Reset(new COrdinalFeatIdGenerator);
}

void CRepeatToFeat::AssertReferencesResolved(void)
{
    // Forgets which feature came first for each repeat id. No check takes place: after this call a
    // repeat with an id seen before is treated as the first of its group and gets no
    // cross-reference. Call it between inputs whose repeat ids are unrelated.
    m_FeatIds.clear();
}

// Builds the feature in layers: id, cross-reference and location first, then qualifiers, details
// and the comment as the flags ask. The result depends on earlier calls, since fragments of one
// repeat are linked through their shared repeat id.
CRef<CSeq_feat> CRepeatToFeat::operator()(const IRepeatRegion& repeat)
{
    CRef<CSeq_feat> feat(new CSeq_feat);
    feat->SetData().SetImp().SetKey("repeat_region");

    if (!m_IdGenerator) {
        VORN_THROW(CCoreException, eNullPtr, "Repeat conversion without an id generator");
    }
    CRef<CFeat_id> id = m_IdGenerator->GenerateId();
    if (!id) {
        VORN_THROW(CCoreException, eNullPtr, "The id generator made no id");
    }
    feat->SetId(*id);

    // The first feature with a given repeat id is remembered, and later ones point back to it.
    // Three fragments with id 7 give two cross-references, both to the first; the first itself is
    // not changed afterwards.
    auto first = m_FeatIds.find(repeat.GetRptId());
    if (first != m_FeatIds.end()) {
        CRef<CSeqFeatXref> xref(new CSeqFeatXref);
        xref->SetId().Assign(*first->second);
        feat->SetXref().push_back(xref);
    } else {
        m_FeatIds[repeat.GetRptId()] = CConstRef<CFeat_id>(&feat->GetId());
    }

    repeat.GetLocation(feat->SetLocation());
    // With no flags the feature is complete here. This comes after the linking step, so a plain
    // conversion still records ids for later fragments.
    if (m_Flags == 0) {
        return feat;
    }

    SRepeat lib;
    if (m_Library) {
        // The return value can be ignored because a miss leaves lib as it was constructed; the
        // steps below test its individual fields.
        m_Library->Get(repeat.GetRptName(), lib);
    }

    CSeq_feat::TQual& quals = feat->SetQual();
    if (m_Flags & fRmFamily) {
        // The general family qualifier is the fallback when class qualifiers are not wanted or the
        // class is not in the table. If they were added, this whole block is skipped,
        // standard_name included. The order of the && matters, since AddClassQualifiers writes as
        // it tests.
        if (!((m_Flags & fRmClassQualifiers) && AddClassQualifiers(quals, repeat))) {
            s_AddQualifier(quals, "rpt_family", repeat.GetRptClassFamily());
            if (m_Flags & fRmRepeatName) {
                s_AddQualifier(quals, "standard_name", repeat.GetRptName());
            }
        }
    } else if (m_Flags & fRmRepeatName) {
        s_AddQualifier(quals, "standard_name", repeat.GetRptName());
    }
    if (m_Flags & fRmUnitRange) {
        s_AddQualifier(quals, "rpt_unit_range",
                     NStr::ULongToString(repeat.GetRptPosBegin()) + ".." +
                         NStr::ULongToString(repeat.GetRptPosEnd()));
    }

    bool specificity = false;
    if (m_Flags & fRmSpecificity) {
        specificity = !lib.GetRptSpecificityName().empty();
        if (lib.GetRptSpecificity() != 0) {
            CRef<CDbtag> tag(new CDbtag);
            tag->SetDb("taxon");
            tag->SetTag().SetId(static_cast<int>(lib.GetRptSpecificity()));
            feat->SetDbxref().push_back(tag);
            if (m_Library && m_Library->TestSpecificityMatchesName(
                                 lib.GetRptSpecificity(), lib.GetRptSpecificityName())) {
                // The taxon reference already identifies the species when its taxonomy name equals
                // the library's, so the separate text would say the same thing twice.
                specificity = false;
            }
        }
    }

    const std::uint32_t derived_length = repeat.GetRptPosEnd() + repeat.GetRptLeft();
    // The library's length wins when known; otherwise the one derived from the match is used.
    const std::uint32_t length =
        lib.GetRptLength() != IRepeat::kInvalidLength ? lib.GetRptLength() : derived_length;
    bool show_left = (m_Flags & fRmScores) != 0;
    // The remainder can be left out when a reader can recover it as length minus end. With end 290
    // and 21 left, a library length of 311 agrees and rpt_left is dropped; with 320 it does not
    // agree, so rpt_left stays.
    if ((m_Flags & fRmOmitDerived) && (m_Flags & fRmRepeatLength) && derived_length == length) {
        show_left = false;
    }

    CRef<CUser_object> user;
    if (!(m_Flags & fRmAsQualifiers)) {
        user.Reset(new CUser_object);
        user->SetType().SetStr("RepeatMasker");
        // The object is attached while still empty and filled through the shared reference; the
        // check after the details removes it again if nothing was added.
        feat->SetExts().push_back(user);
    }
    CDetails details(quals, user.GetPointerOrNull());
    if (m_Flags & fRmScores) {
        details.AddScore(repeat.GetSwScore());
        details.Add("perc_div", repeat.GetPercDiv());
        details.Add("perc_del", repeat.GetPercDel());
        details.Add("perc_ins", repeat.GetPercIns());
        if (show_left) {
            details.Add("rpt_left", repeat.GetRptLeft());
        }
    }
    // The query length is the sum of the end position and the remainder, so it counts as derived
    // and is left out on request. The overlap mark cannot be recovered that way and is not
    // affected.
    if ((m_Flags & fRmQueryInfo) && !(m_Flags & fRmOmitDerived)) {
        details.Add("query_length", repeat.GetSeqPosEnd() + repeat.GetSeqLeft());
    }
    if ((m_Flags & fRmQueryInfo) && repeat.IsOverlapped()) {
        details.AddTrue("overlapped");
    }
    if (m_Flags & fRmRepeatId) {
        details.Add("rpt_id", repeat.GetRptId());
    }
    if (m_Flags & fRmRepeatLength) {
        details.Add("rpt_length", length);
    }
    if (specificity) {
        details.AddText("specificity", lib.GetRptSpecificityName());
    }
    if (user && (!user->IsSetData() || user->GetData().empty())) {
        feat->ResetExts();
    }
    // SetQual above creates the list even if no qualifier follows, so an empty one is removed.
    // This must come after the last use of quals and details, both of which write to that list.
    if (quals.empty()) {
        feat->ResetQual();
    }

    // Added as a database reference and not as a detail, so it is independent of the choice
    // between qualifiers and user object.
    if ((m_Flags & fRmRepbaseId) && !lib.GetRptRepbaseId().empty()) {
        CRef<CDbtag> tag(new CDbtag);
        tag->SetDb("REPBASE");
        tag->SetTag().SetStr(lib.GetRptRepbaseId());
        feat->SetDbxref().push_back(tag);
    }

    if (m_Flags & fRmComment) {
        std::ostringstream comment;
        comment << "source=RepeatMasker";
        if (m_Flags & fRmRepeatName) {
            comment << " rpt_name=" << repeat.GetRptName();
        }
        if (m_Flags & fRmScores) {
            // The comment states rpt_left even where the details omit it as derived, since
            // show_left is not consulted here. The stream's default number format matches the "%g"
            // form of the qualifiers.
            comment << " sw_score=" << repeat.GetSwScore() << " perc_div=" << repeat.GetPercDiv()
                    << " perc_del=" << repeat.GetPercDel()
                    << " perc_ins=" << repeat.GetPercIns() << " rpt_left=" << repeat.GetRptLeft();
        }
        if (m_Flags & fRmQueryInfo) {
            comment << " query=" << repeat.GetSeqIdString() << " query_range=";
            const bool reverse = repeat.IsReverseStrand();
            // The coordinates stay in ascending order on both strands, and the wrapper carries the
            // direction: a reverse-strand repeat reads "complement(100..200)".
            if (reverse) {
                comment << "complement(";
            }
            comment << repeat.GetSeqPosBegin() << ".." << repeat.GetSeqPosEnd();
            if (reverse) {
                comment << ")";
            }
            comment << " query_left=" << repeat.GetSeqLeft();
        }
        if (m_Flags & fRmRepeatId) {
            comment << " ID=" << repeat.GetRptId();
        }
        if ((m_Flags & fRmQueryInfo) && repeat.IsOverlapped()) {
            comment << " *";
        }
        if (!lib.GetRptSpecificityName().empty()) {
            comment << " specificity=" << lib.GetRptSpecificityName();
        }
        // Uses the library's own length only; a length derived from the match is not written here,
        // unlike in the details.
        if (lib.GetRptLength() != IRepeat::kInvalidLength) {
            comment << " rpt_length=" << lib.GetRptLength();
        }
        feat->SetComment(comment.str());
    }
    return feat;
}

} // namespace objects
} // namespace vorn
