// The id a report shows for a sequence: the choice among synonyms by
// request, the gi and accession conversions through a scope, and the walk
// along replacement histories.

#include "loc_test_util.hpp"
#include "../../../corelib/test/diag_test_util.hpp"

#include <corelib/vorn_param.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seqset/Seq_entry.hpp>

#include <cstdlib>

// Declared here so that SSeqIdSetting can name the two parameter types and reset them; the value
// type and names have to agree with the definition they refer to.
VORN_PARAM_DECL(std::string, SeqId, AvoidGi);
VORN_PARAM_DECL(std::string, SeqId, PreferAccessionOverGi);

namespace vorn {
namespace objects {
namespace {

using namespace testing;
using vorn_test::CDiagCapture;

CRef<CSeq_id> s_AsnId(const std::string& text)
{
    // The text reader wants the type name in front of the value, so callers pass the value alone.
    // That lets the same text also stand inside the id list of a whole sequence.
    std::string asn = "Seq-id ::= " + text;
    CRef<CSeq_id> id(new CSeq_id);
    // The stream reads from the buffer of `asn`, which is declared earlier and so is destroyed
    // after it.
    std::unique_ptr<CObjectIStream> in(
        CObjectIStream::CreateFromBuffer(eSerial_AsnText, asn.data(), asn.size()));
    in->Read(id.GetPointer(), id->GetThisTypeInfo());
    return id;
}

std::list<CRef<CSeq_id>> s_Ids(std::initializer_list<const char*> texts)
{
    std::list<CRef<CSeq_id>> ids;
    for (const char* t : texts) {
        // The order of the texts is kept; the expected results below are positions in this list.
        ids.push_back(s_AsnId(t));
    }
    return ids;
}

/// The position of the chosen id in the list, -1 for none.
int s_Chosen(const std::list<CRef<CSeq_id>>& ids, sequence::EGetIdType type)
{
    CSeq_id_Handle chosen = sequence::GetId(ids, type);
    if (!chosen) {
        return -1;
    }
    int pos = 0;
    for (const CRef<CSeq_id>& id : ids) {
        // Compared by handle, so the id is found by value and not by object. If an id occurs
        // twice, the first position is returned.
        if (CSeq_id_Handle::GetHandle(*id) == chosen) {
            return pos;
        }
        ++pos;
    }
    // Something was chosen that is not in the list. The separate value keeps this from passing as
    // "none", which is -1.
    return -2;
}

template<class TCall>
void s_ExpectNotFound(TCall call, const std::string& msg)
{
    // Only this exception type is caught, so another one leaves the function and fails the test
    // under its own name. The message is compared in full, because several functions share the one
    // error code.
    try {
        call();
        ADD_FAILURE() << "no throw, expected " << msg;
    }
    catch (const sequence::CSeqIdFromHandleException& e) {
        EXPECT_EQ(sequence::CSeqIdFromHandleException::eRequestedIdNotFound, e.GetErrCode());
        EXPECT_STREQ("eRequestedIdNotFound", e.GetErrCodeString());
        EXPECT_EQ(msg, e.GetMsg());
        EXPECT_EQ(eDiag_Error, e.GetSeverity());
    }
}

/// Sets one of the two settings for the life of the object.
struct SSeqIdSetting
{
    explicit SSeqIdSetting(const char* var)
    {
        // The variable has to be set before the reset, as the parameter takes its value from the
        // environment again after it.
        setenv(var, "1", 1);
        Reset();
    }
    ~SSeqIdSetting(void)
    {
        // Clears both variables, whichever the constructor set, so two of these objects must not
        // overlap in life: the first to go would switch the other's setting off.
        unsetenv("SEQ_ID_AVOID_GI");
        unsetenv("SEQ_ID_PREFER_ACCESSION_OVER_GI");
        Reset();
    }
    static void Reset(void)
    {
        // Without this a value read earlier in the process would stay in force and the change of
        // the environment would go unnoticed.
        VORN_PARAM_TYPE(SeqId, AvoidGi)::ResetDefault();
        VORN_PARAM_TYPE(SeqId, PreferAccessionOverGi)::ResetDefault();
    }
};

// Bare ASN.1 values without the type name, usable with s_AsnId and within the id list of a
// sequence in SIdScope.
const char* const kGi = "gi 12345";
const char* const kOtherAcc = "other { accession \"NP_000001\", version 1 }";

TEST(SeqIdChoice, RankingFunctions)
{
    CSeq_id_Handle gi = CSeq_id_Handle::GetHandle(*s_AsnId(kGi));
    CSeq_id_Handle other = CSeq_id_Handle::GetHandle(*s_AsnId(kOtherAcc));
    // Lower ranks win, and the functions disagree on purpose of use: by score the accession (82)
    // beats the gi (200), by best rank the gi (510) beats the accession (652). Several expected
    // choices in the tests below follow from these numbers.
    EXPECT_EQ(200, sequence::Score_SeqIdHandle(gi));
    EXPECT_EQ(200, sequence::WorstRank_SeqIdHandle(gi));
    EXPECT_EQ(510, sequence::BestRank_SeqIdHandle(gi));
    EXPECT_EQ(1200, sequence::FastaAARank_SeqIdHandle(gi));
    EXPECT_EQ(82, sequence::Score_SeqIdHandle(other));
    EXPECT_EQ(652, sequence::BestRank_SeqIdHandle(other));
    EXPECT_EQ(152, sequence::FastaAARank_SeqIdHandle(other));
    EXPECT_EQ(152, sequence::FastaNARank_SeqIdHandle(other));
    // an empty handle is never chosen
    EXPECT_EQ(2147483647, sequence::Score_SeqIdHandle(CSeq_id_Handle()));
    // The largest int, so an empty handle loses against each real rank shown above.
    EXPECT_EQ(2147483647, sequence::FastaNARank_SeqIdHandle(CSeq_id_Handle()));
}

TEST(SeqIdChoice, FromAList)
{
    using namespace sequence;
    struct SCase {
        std::list<CRef<CSeq_id>> ids;
        // Has to accept plain integers, since the rows give the unknown kind 9 and combined flags
        // without a cast.
        EGetIdType type;
        int chosen;
    };
    // The gi stands at 0 and the accession at 1. Canonical picks 0 (510 against 652), while best,
    // with 82 against 200, picks 1.
    const std::list<CRef<CSeq_id>> gi_other = s_Ids({kGi, kOtherAcc});
    const std::list<CRef<CSeq_id>> local = s_Ids({"local str \"x\""});
    const std::list<CRef<CSeq_id>> pir_zorph =
        s_Ids({"pir { name \"PIRNAME\" }", "zorph { accession \"Z00001\" }"});
    const SCase cases[] = {
        { gi_other, eGetId_Best, 1 },
        { gi_other, eGetId_TextScore, 1 },
        { gi_other, eGetId_WorstRank, 1 },
        { gi_other, eGetId_Canonical, 0 },
        { gi_other, eGetId_FastaAARank, 1 },
        { gi_other, eGetId_Gi, 0 },
        { gi_other, eGetId_AccVer, 1 },
        { gi_other, eGetId_NoChoice, -1 },
        { gi_other, 9, -1 },
        { gi_other, eGetId_Best | eGetId_Verify, 1 },
        // equal scores: the earlier wins
        { s_Ids({"local str \"a\"", "local str \"b\""}), eGetId_Best, 0 },
        { s_Ids({"local str \"b\"", "local str \"a\""}), eGetId_Best, 0 },
        { local, eGetId_Best, 0 },
        { local, eGetId_Gi, -1 },
        { local, eGetId_AccVer, -1 },
        // the best id has no accession; the zorph's is not looked at
        { pir_zorph, eGetId_Best, 0 },
        { pir_zorph, eGetId_AccVer, -1 },
        { std::list<CRef<CSeq_id>>(), eGetId_Best, -1 },
        { std::list<CRef<CSeq_id>>(), eGetId_Gi | eGetId_ThrowOnError, -1 },
    };
    int row = 0;
    // The last row asks an empty list for a gi with the throw flag and still expects a plain
    // "none"; a filled list without a gi throws, as the next test shows. Rows have no names, so
    // the counter identifies a failing one.
    for (const SCase& c : cases) {
        EXPECT_EQ(c.chosen, s_Chosen(c.ids, c.type)) << "row " << row;
        ++row;
    }
}

TEST(SeqIdChoice, FailedChoicesThrowOnlyWhenAsked)
{
    using namespace sequence;
    const std::list<CRef<CSeq_id>> local = s_Ids({"local str \"x\""});
    const std::list<CRef<CSeq_id>> pir_zorph =
        s_Ids({"pir { name \"PIRNAME\" }", "zorph { accession \"Z00001\" }"});
    s_ExpectNotFound([&] { GetId(local, eGetId_Gi | eGetId_ThrowOnError); },
                     "sequence::GetId(): gi seq-id not found in the list");
    // The pir is the best id and has no accession, so the request fails even though the zorph in
    // the list has one.
    s_ExpectNotFound([&] { GetId(pir_zorph, eGetId_AccVer | eGetId_ThrowOnError); },
                     "sequence::GetId(): text seq-id not found in the list");
    // Asking for no choice is not a failure in the list form, so the throw flag has no effect.
    EXPECT_FALSE(GetId(local, eGetId_NoChoice | eGetId_ThrowOnError));
    std::list<CRef<CSeq_id>> with_null = local;
    // A null entry in the list raises a core exception even though the throw flag is not given.
    with_null.push_back(CRef<CSeq_id>());
    EXPECT_THROW(GetId(with_null, eGetId_Best), CCoreException);

    // the bioseq form adds its own failure for choices that do not throw
    SLocScope s;
    s.Add("local str \"x\"", "aa", 10);
    CBioseq_Handle bh = s.scope->GetBioseqHandle(*SeqId("lcl|x"));
    EXPECT_EQ(CSeq_id_Handle::GetHandle(*SeqId("lcl|x")), GetId(bh, eGetId_Best));
    EXPECT_FALSE(GetId(bh, eGetId_NoChoice));
    // Unlike the list form above, the handle form treats an empty result as a failure once the
    // throw flag is set.
    s_ExpectNotFound([&] { GetId(bh, eGetId_NoChoice | eGetId_ThrowOnError); },
                     "Unable to get Seq-id from handle");
    // The list form throws first here, so its message arrives and not the handle form's own.
    s_ExpectNotFound([&] { GetId(bh, eGetId_Gi | eGetId_ThrowOnError); },
                     "sequence::GetId(): gi seq-id not found in the list");
    EXPECT_EQ(CSeq_id_Handle::GetHandle(*SeqId("lcl|x")),
              GetId(*bh.GetCompleteBioseq(), eGetId_Best));
}

TEST(SeqIdChoice, SettingsChangeTheChoice)
{
    using namespace sequence;
    // The local id stands at 0 and the gi at 1.
    const std::list<CRef<CSeq_id>> local_gi = s_Ids({"local str \"x\"", kGi});
    EXPECT_EQ(1, s_Chosen(local_gi, eGetId_Canonical));   // gi 510, local 800
    EXPECT_EQ(1, s_Chosen(local_gi, eGetId_Gi));
    {
        // The preference changes the canonical choice from gi to local id, but a direct request
        // for the gi is still met.
        SSeqIdSetting prefer("SEQ_ID_PREFER_ACCESSION_OVER_GI");
        EXPECT_EQ(0, s_Chosen(local_gi, eGetId_Canonical));
        EXPECT_EQ(1, s_Chosen(local_gi, eGetId_Gi));
    }
    {
        // Avoiding is stronger: the gi is also withheld from a direct request, which then fails as
        // if the list had none.
        SSeqIdSetting avoid("SEQ_ID_AVOID_GI");
        EXPECT_EQ(0, s_Chosen(local_gi, eGetId_Canonical));
        EXPECT_EQ(-1, s_Chosen(local_gi, eGetId_Gi));
        s_ExpectNotFound([&] { GetId(local_gi, eGetId_Gi | eGetId_ThrowOnError); },
                         "sequence::GetId(): gi seq-id not found in the list");
    }
    // Both settings went out of scope with their blocks, so the first result must be back; this
    // also checks that the destructor restores the defaults.
    EXPECT_EQ(1, s_Chosen(local_gi, eGetId_Canonical));
}

/// lcl|L1 = gi 12345 = NP_000001.1; lcl|L2 without gi or accession.
struct SIdScope : SLocScope
{
    SIdScope(void)
    {
        // Each call adds one sequence whose ids are synonyms of each other. The general id and gi
        // 777 share one that has no accession, which the conversion test uses for a failure.
        Add(std::string("local str \"L1\", ") + kGi + ", " + kOtherAcc, "aa", 10);
        Add("local str \"L2\"", "aa", 10);
        Add("general { db \"Halvo\", tag id 7 }, gi 777", "aa", 10);
    }
    CSeq_id_Handle H(const std::string& asn) { return CSeq_id_Handle::GetHandle(*s_AsnId(asn)); }
};

TEST(SeqIdChoice, ThroughTheScope)
{
    using namespace sequence;
    SIdScope s;
    CScope& scope = *s.scope;
    const CSeq_id_Handle l1 = s.H("local str \"L1\"");
    const CSeq_id_Handle gi = s.H(kGi);
    const CSeq_id_Handle other = s.H(kOtherAcc);

    // Asked by its local name, the sequence answers with its best synonym; the score 82 of the
    // accession decides.
    EXPECT_EQ(other, GetId(l1, scope, eGetId_Best));
    EXPECT_EQ(gi, GetId(l1, scope, eGetId_Gi));
    EXPECT_EQ(other, GetId(l1, scope, eGetId_AccVer));
    EXPECT_EQ(gi, GetId(l1, scope, eGetId_Canonical));
    EXPECT_EQ(other, GetId(*s_AsnId("local str \"L1\""), scope, eGetId_Best));

    // a gi asked for as gi is not looked up unless verified
    const CSeq_id_Handle unknown_gi = s.H("gi 99");
    EXPECT_EQ(unknown_gi, GetId(unknown_gi, scope, eGetId_Gi));
    // Verifying forces the lookup, which finds no such sequence, so the id returned unchecked
    // above is now refused.
    EXPECT_FALSE(GetId(unknown_gi, scope, eGetId_Gi | eGetId_Verify));
    s_ExpectNotFound([&] { GetId(unknown_gi, scope, eGetId_Gi | eGetId_Verify |
                                 eGetId_ThrowOnError); },
                     "sequence::GetId(): seq-id not found in the scope");

    // the canonical id: gi and the self-standing general ids as given,
    // an id the scope does not know as given
    const CSeq_id_Handle halvo = s.H("general { db \"Halvo\", tag id 7 }");
    // Returned as given although its sequence also has a gi, which the next line gets by asking
    // for it.
    EXPECT_EQ(halvo, GetId(halvo, scope, eGetId_Canonical));
    EXPECT_EQ(s.H("gi 777"), GetId(halvo, scope, eGetId_Gi));
    EXPECT_EQ(halvo, GetId(halvo, scope, eGetId_Best));   // general 150, gi 200
    const CSeq_id_Handle stranger = s.H("local str \"nowhere\"");
    EXPECT_EQ(stranger, GetId(stranger, scope, eGetId_Canonical));
    EXPECT_EQ(unknown_gi, GetId(unknown_gi, scope, eGetId_Canonical));
    {
        SSeqIdSetting prefer("SEQ_ID_PREFER_ACCESSION_OVER_GI");
        // With the preference on, even a gi is looked up and replaced: its canonical id becomes
        // the accession, 652 notwithstanding.
        EXPECT_EQ(other, GetId(gi, scope, eGetId_Canonical));
    }
    EXPECT_EQ(gi, GetId(gi, scope, eGetId_Canonical));

    // The canonical request gave this unknown id back; the best id needs the synonyms from the
    // scope and so comes out empty.
    EXPECT_FALSE(GetId(stranger, scope, eGetId_Best));
    // An empty handle gives an empty handle, and the throw flag does not turn that into an
    // exception.
    EXPECT_FALSE(GetId(CSeq_id_Handle(), scope, eGetId_Best | eGetId_ThrowOnError));
    EXPECT_FALSE(GetId(s.H("local str \"L2\""), scope, eGetId_AccVer));
}

TEST(SeqIdChoice, ScopeFailuresArePosted)
{
    using namespace sequence;
    CRef<CObjectManager> om = CObjectManager::GetInstance();
    // Registered with the shared object manager under a name of its own, so it does not meet
    // loaders of other tests, and it is revoked at the end.
    CRef<CTestDataLoader> loader(new CTestDataLoader("seq_id_choice_failing"));
    const CSeq_id_Handle bad = CSeq_id_Handle::GetHandle(*SeqId("lcl|bad"));
    loader->SetFailure(bad, CTestDataLoader::eNotFound);
    om->AcquireDataLoader(*loader);
    {
        // Lives in an inner block so that the scope has released the loader before it is revoked
        // below.
        CRef<CScope> scope(new CScope(*om));
        scope->AddDataLoader(loader->GetName());
        {
            CDiagCapture diag;
            // Without the throw flag the loader's exception stops here: the caller sees an empty
            // handle, and the cause is kept in the posted error.
            EXPECT_FALSE(GetId(bad, *scope, eGetId_Best));
            const std::vector<vorn_test::SCaptured> posts = diag.Posts();
            const vorn_test::SCaptured* post =
                vorn_test::FindPost(posts, "sequence::GetId(): exception: ");
            ASSERT_TRUE(post);
            EXPECT_EQ(eDiag_Error, post->severity);
            EXPECT_NE(std::string::npos, post->text.find("test: not found"));
        }
        CDiagCapture diag;
        // With the flag the loader's own exception type reaches the caller, not the "not found"
        // one, and the error is posted as well.
        EXPECT_THROW(GetId(bad, *scope, eGetId_Best | eGetId_ThrowOnError), CLoaderException);
        const std::vector<vorn_test::SCaptured> posts = diag.Posts();
        EXPECT_TRUE(vorn_test::FindPost(posts, "sequence::GetId(): exception: "));
    }
    om->RevokeDataLoader(loader->GetName());
}

TEST(SeqIdChoice, GiAndAccessionConversions)
{
    using namespace sequence;
    SIdScope s;
    CScope& scope = *s.scope;
    const CRef<CSeq_id> l1 = s_AsnId("local str \"L1\"");
    const CRef<CSeq_id> l2 = s_AsnId("local str \"L2\"");

    EXPECT_EQ(12345, GetGiForId(*l1, scope));
    // 0 stands for "no gi". With the flag the same call throws, and its message speaks of the
    // scope although the sequence is there and merely lacks a gi.
    EXPECT_EQ(0, GetGiForId(*l2, scope));
    s_ExpectNotFound([&] { GetGiForId(*l2, scope, eGetId_ThrowOnError); },
                     "sequence::GetGiForId(): seq-id not found in the scope");

    EXPECT_EQ("NP_000001.1", GetAccessionForId(*s_AsnId(kGi), scope, eWithVersion));
    EXPECT_EQ("NP_000001", GetAccessionForId(*s_AsnId(kGi), scope, eWithoutVersion));
    // The empty string stands for "no accession".
    EXPECT_EQ("", GetAccessionForId(*l2, scope));
    s_ExpectNotFound([&] { GetAccessionForId(*l2, scope, eWithVersion, eGetId_ThrowOnError); },
                     "sequence::GetAccessionForId(): seq-id not found in the scope");

    EXPECT_EQ("NP_000001.1", GetAccessionForGi(12345, scope));
    EXPECT_EQ("NP_000001", GetAccessionForGi(12345, scope, eWithoutVersion));
    // gi 777 is in the scope, but its sequence has just a general id besides, so there is no
    // accession to return.
    s_ExpectNotFound([&] { GetAccessionForGi(777, scope, eWithVersion, eGetId_ThrowOnError); },
                     "sequence::GetAccessionForGi(): seq-id not found in the scope");

    EXPECT_EQ(12345, GetGiForAccession("NP_000001.1", scope));
    // a plain number parses as a gi, which is no accession
    EXPECT_EQ(0, GetGiForAccession("12345", scope));
    s_ExpectNotFound([&] { GetGiForAccession("12345", scope, eGetId_ThrowOnError); },
                     "sequence::GetGiForAccession(): invalid seq-id type");
    // A well-formed accession that the scope does not hold ends in the same message as the wrong
    // id type above.
    s_ExpectNotFound([&] { GetGiForAccession("XP_999999.1", scope, eGetId_ThrowOnError); },
                     "sequence::GetGiForAccession(): invalid seq-id type");
    // Text that is no id gives 0 without the flag. With it an exception is expected, but its type
    // is left open.
    EXPECT_EQ(0, GetGiForAccession("", scope));
    EXPECT_ANY_THROW(GetGiForAccession("", scope, eGetId_ThrowOnError));

    // Stays in force to the end of the test. Functions that return a gi then give 0 without
    // throwing, despite the flag, while one that takes a gi as input still finds the accession.
    SSeqIdSetting avoid("SEQ_ID_AVOID_GI");
    EXPECT_EQ(0, GetGiForId(*l1, scope, eGetId_ThrowOnError));
    EXPECT_EQ(0, GetGiForAccession("NP_000001.1", scope, eGetId_ThrowOnError));
    EXPECT_EQ("NP_000001.1", GetAccessionForGi(12345, scope));
}

std::string s_HistEntry(const std::string& id, const std::string& replaced_by,
                        int year = 0)
{
    std::string hist;
    // An empty `replaced_by` leaves the history out, which marks the sequence as the end of its
    // chain.
    if (!replaced_by.empty()) {
        hist = ", hist { replaced-by { ";
        // Year 0 means an undated replacement; otherwise the date is January 1 of that year.
        if (year) {
            hist += "date std { year " + std::to_string(year) + ", month 1, day 1 }, ";
        }
        hist += "ids { local str \"" + replaced_by + "\" } } }";
    }
    return "Seq-entry ::= seq { id { local str \"" + id +
        "\" }, inst { repr raw, mol aa, length 4" + hist + " } }";
}

TEST(SeqIdChoice, ReplacementHistory)
{
    using namespace sequence;
    // A scope of its own, because lcl|A and lcl|B are also names in the SLocScope fixture and must
    // here be the sequences with histories.
    CRef<CScope> fresh(new CScope(*CObjectManager::GetInstance()));
    CScope& scope = *fresh;
    const char* const entries[][2] = {
        { "X", "Y" }, { "Y", "Z" }, { "Z", "" },       // a chain
        { "A", "B" }, { "B", "A" },                    // a cycle
        { "C", "D" },                                  // D is nowhere
    };
    for (const auto& e : entries) {
        scope.AddTopLevelSeqEntry(*ReadEntry(s_HistEntry(e[0], e[1])));
    }
    // The one dated link, 2020-01-01, against which the time limits below are set.
    scope.AddTopLevelSeqEntry(*ReadEntry(s_HistEntry("E", "F", 2020)));
    scope.AddTopLevelSeqEntry(*ReadEntry(s_HistEntry("F", "")));
    auto h = [](const char* id) { return CSeq_id_Handle::GetHandle(*SeqId(std::string("lcl|") + id)); };

    // A null `latest` means that the walk finds nothing.
    struct SCase { const char* from; const char* latest; };
    // X is followed through Y to Z, and a sequence without a replacement is its own latest. The
    // cycle of A and B must end with nothing instead of running on, and C ends with nothing
    // because its replacement D cannot be loaded.
    const SCase cases[] = {
        { "X", "Z" }, { "Y", "Z" }, { "Z", "Z" }, { "F", "F" },
        { "A", nullptr }, { "C", nullptr }, { "nowhere", nullptr }, { "E", "F" },
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(c.latest ? h(c.latest) : CSeq_id_Handle(), FindLatestSequence(h(c.from), scope))
            << c.from;
        // the id forms report the end of a walk that finds nothing as null
        CConstRef<CSeq_id> id = FindLatestSequence(*SeqId(std::string("lcl|") + c.from), scope);
        EXPECT_EQ(c.latest != nullptr, id.NotNull()) << c.from;
        // The expectation before this does not stop the test, so the id is checked again before it
        // is dereferenced.
        if (c.latest && id) {
            EXPECT_EQ(h(c.latest), CSeq_id_Handle::GetHandle(*id));
        }
    }
    // a replacement later than the limit is not followed
    EXPECT_EQ(h("E"), FindLatestSequence(h("E"), scope, CTime(2019, 6, 1)));
    // The limit now lies after the replacement of 2020-01-01, so the step to F is taken.
    EXPECT_EQ(h("F"), FindLatestSequence(h("E"), scope, CTime(2021, 6, 1)));
    // The links of this chain carry no date, so the limit does not hold them back.
    EXPECT_EQ(h("Z"), FindLatestSequence(h("X"), scope, CTime(2019, 6, 1)));
    // The id form must tell the two endings apart: a walk stopped by the limit still yields an id,
    // while the cycle yields null with or without a limit.
    EXPECT_TRUE(FindLatestSequence(*SeqId("lcl|E"), scope, CTime(2019, 6, 1)).NotNull());
    EXPECT_TRUE(FindLatestSequence(*SeqId("lcl|A"), scope, CTime(2019, 6, 1)).IsNull());
}

} // namespace
} // namespace objects
} // namespace vorn
