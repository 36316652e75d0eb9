// Member descriptions: set flags, the functions chosen by the flags and
// what they do with defaults, nil values, missing members and hooks.

#include "serial_test_util.hpp"
#include <serial/objhook.hpp>

using namespace vorn;
using namespace vorn_test;

namespace {

/// Rec ::= SEQUENCE { count INTEGER DEFAULT 7, name VisibleString OPTIONAL,
///                    flag BOOLEAN }, packed set flags
struct SRec
{
    // Starts at 0 and not at the default 7, so a test can tell a default that was applied from a
    // field left alone.
    int         count = 0;
    std::string name;
    bool        flag = false;
    // One word holds the set flags of all three members, two bits each, starting with the lowest
    // bits for the first member.
    Uint4       set[1] = { 0 };
};

// The default is passed by address; CReportingStream reads it back through m_MemberDefault as an
// int.
const int kSeven = 7;

TObjectPtr s_CreateRec(TTypeInfo, CObjectMemoryPool*) { return new SRec; }

// Builds a new description on each call and hands over ownership, so a test may change marks or
// hooks without touching the others. The order of the calls fixes the indexes the tests use: 1 is
// count, 2 is name, 3 is flag.
std::unique_ptr<CClassTypeInfo> s_Rec(void)
{
    std::unique_ptr<CClassTypeInfo> c(new CClassTypeInfo(
        sizeof(SRec), "Rec", static_cast<const void*>(0), &s_CreateRec,
        CClassTypeInfoBase::GetPlaceholderId(), 0));
    // This is an offset in the form of a pointer, not an address to read from. All three members
    // get the same one, and each finds its own two bits through its index.
    const Uint4* words = OffsetAs<Uint4>(offsetof(SRec, set));
    c->AddMember("count", MemberOffset(offsetof(SRec, count)),
                 CTypeRef(CStdTypeInfo<int>::GetTypeInfo()))
        ->SetDefault(&kSeven)->SetSetFlag(words);
    c->AddMember("name", MemberOffset(offsetof(SRec, name)),
                 CTypeRef(CStdTypeInfo<std::string>::GetTypeInfo()))
        ->SetOptional()->SetSetFlag(words);
    c->AddMember("flag", MemberOffset(offsetof(SRec, flag)),
                 CTypeRef(CStdTypeInfo<bool>::GetTypeInfo()))->SetSetFlag(words);
    c->AssignItemsTags();
    return c;
}

// Indexes start at 1, not 0. The description keeps ownership of the member it returns.
CMemberInfo* s_M(CClassTypeInfo& c, TMemberIndex i)
{
    return static_cast<CMemberInfo*>(c.GetItems().GetItemInfo(i));
}

/// Reports what a format reader reports for one value.
class CReportingStream : public CLogIStream
{
public:
    using CLogIStream::CLogIStream;
    // When not 0, the next integer read fails with these flags before it takes a token.
    CObjectIStream::TFailFlags m_Report = 0;
    ESpecialCaseRead m_Used = eReadAsNormal;
    // Plays three outcomes of a format reader: a failure with the chosen flags, a value taken from
    // the member's default, or a plain read of the next token. Only the last needs a token from
    // Add.
    virtual Int4 ReadInt4(void)
    {
        if (m_Report) {
            ThrowError1(DIAG_COMPILE_INFO, m_Report, "reported");
        }
        m_SpecialCaseUsed = m_Used;
        return m_Used == eReadAsDefault
            ? *static_cast<const int*>(m_MemberDefault) : CLogIStream::ReadInt4();
    }
};

// Notes the index of each member about to be read, as decimal text. It runs before the read and
// does not replace it, so the member still gets its value.
class CMarkHook : public CPreReadClassMemberHook
{
public:
    std::vector<std::string> m_Seen;
    virtual void PreReadClassMember(CObjectIStream&, const CObjectInfoMI& member)
    {
        m_Seen.push_back(std::to_string(member.GetMemberIndex()));
    }
};

/// Reads the member and then drops it again.
class CDropHook : public CReadClassMemberHook
{
public:
    // The initial flag lets only optional members be dropped; a test switches it to allow
    // mandatory ones.
    CObjectInfoMI::EEraseFlag m_Flag = CObjectInfoMI::eEraseOptionalOnly;
    virtual void ReadClassMember(CObjectIStream& in, const CObjectInfoMI& member)
    {
        // Reading first takes the member's token from the stream; without it the next member would
        // find a value that is not its own.
        DefaultRead(in, member);
        ResetMember(member, m_Flag);
    }
};

class CCustomWriteHook : public CWriteClassMemberHook
{
public:
    virtual void WriteClassMember(CObjectOStream& out, const CConstObjectInfoMI& member)
    {
        // The hook writes this local in place of the member's value, so the log shows 99 whatever
        // the record holds.
        int other = 99;
        CustomWrite(out, member, &other);
    }
};

} // namespace

TEST(MemberInfo, PackedSetFlagBitsFollowTheIndex)
{
    // At two bits each a 32-bit word serves 16 members, so the 17th is the first to need the
    // second word.
    struct SWide { int v[17]; Uint4 set[2]; };
    std::unique_ptr<CClassTypeInfo> c(new CClassTypeInfo(
        sizeof(SWide), "Wide", static_cast<const void*>(0), &s_CreateRec,
        CClassTypeInfoBase::GetPlaceholderId(), 0));
    for (size_t i = 0;  i < 17;  ++i) {
        c->AddMember(CMemberId("v" + std::to_string(i)),
                     MemberOffset(offsetof(SWide, v) + sizeof(int) * i),
                     CTypeRef(CStdTypeInfo<int>::GetTypeInfo()))
            ->SetSetFlag(OffsetAs<Uint4>(offsetof(SWide, set)));
    }
    SWide w = {};
    // Member 17 starts at bit 2 * 16 = 32, which is bit 0 of the second word; Yes sets both bits,
    // giving 3.
    s_M(*c, 17)->UpdateSetFlagYes(&w);
    EXPECT_EQ(w.set[1], 3u);
    // Member 16 starts at bit 2 * 15 = 30, the top two bits of the first word.
    s_M(*c, 16)->UpdateSetFlagYes(&w);
    EXPECT_EQ(w.set[0], 3u << 30);
    // Maybe is stored as 1, so going down from Yes has to clear the upper bit as well as set the
    // lower.
    s_M(*c, 16)->UpdateSetFlagMaybe(&w);
    EXPECT_EQ(w.set[0], 1u << 30);
    // GetSetFlagYes is true for Maybe too; GetSetFlag has to be asked to tell the two apart.
    EXPECT_TRUE(s_M(*c, 16)->GetSetFlagYes(&w));
    EXPECT_EQ(s_M(*c, 16)->GetSetFlag(&w), CMemberInfo::eSetMaybe);
    // The result says whether the flag changed: true the first time, false once it is already No.
    EXPECT_TRUE(s_M(*c, 16)->UpdateSetFlagNo(&w));
    EXPECT_FALSE(s_M(*c, 16)->UpdateSetFlagNo(&w));
    EXPECT_EQ(w.set[0], 0u);
    // Clearing member 16 must leave its neighbour in the other word alone.
    EXPECT_EQ(w.set[1], 3u);
}

TEST(MemberInfo, WritingFollowsSetFlagsDefaultsAndVerifyMode)
{
    auto c = s_Rec();
    SRec r;
    // The field holds the default value, but its set flag stays No; the flag is what the first
    // writes go by.
    r.count = 7;
    CLogOStream out;
    out.SetVerifyData(eSerialVerifyData_No);
    for (TMemberIndex i = 1;  i <= 3;  ++i) s_M(*c, i)->WriteMember(out, &r);
    // nothing is set: the default and the optional member are omitted, the
    // mandatory one silently too under No
    EXPECT_TRUE(out.m_Log.empty());

    // This stream keeps the default verify mode, under which an unset mandatory member is an
    // error.
    CLogOStream strict;
    try {
        s_M(*c, 3)->WriteMember(strict, &r);
        FAIL();
    } catch (const CUnassignedMember& e) {
        EXPECT_NE(e.GetMsg().find("cannot write unassigned member flag"), std::string::npos);
    }
    CLogOStream def;
    // DefValue writes the current value of the unset member, here false, where No leaves it out
    // and the default mode throws.
    def.SetVerifyData(eSerialVerifyData_DefValue);
    s_M(*c, 3)->WriteMember(def, &r);
    EXPECT_EQ(def.m_Log, std::vector<std::string>{ "WriteBool false" });

    CLogOStream forced;
    // Forces out the unset member with its default, so 7 appears although the first stream omitted
    // it.
    forced.SetWriteDefaults(true);
    s_M(*c, 1)->WriteMember(forced, &r);
    EXPECT_EQ(forced.m_Log, std::vector<std::string>{ "WriteInt4 7" });

    // For an optional member with a set flag, the flag must be Yes before the name is written.
    s_M(*c, 2)->UpdateSetFlagYes(&r);
    r.name = "n";
    CLogOStream set;
    s_M(*c, 2)->WriteMember(set, &r);
    EXPECT_EQ(set.m_Log, std::vector<std::string>{ "WriteString n" });
}

TEST(MemberInfo, MembersWithoutSetFlagsOmitDefaultValues)
{
    // With no flags to consult, the writer has to judge by the values alone.
    struct SPlain { int opt = 0; int def = 0; int nil = 0; };
    std::unique_ptr<CClassTypeInfo> c(new CClassTypeInfo(
        sizeof(SPlain), "Plain", static_cast<const void*>(0), &s_CreateRec,
        CClassTypeInfoBase::GetPlaceholderId(), 0));
    TTypeInfo i4 = CStdTypeInfo<int>::GetTypeInfo();
    c->AddMember("opt", MemberOffset(offsetof(SPlain, opt)), CTypeRef(i4))->SetOptional();
    c->AddMember("def", MemberOffset(offsetof(SPlain, def)), CTypeRef(i4))->SetDefault(&kSeven);
    c->AddMember("nil", MemberOffset(offsetof(SPlain, nil)), CTypeRef(i4))->SetNillable();
    SPlain p;
    p.def = 7;
    CLogOStream out;
    // The optional 0 and the default 7 are both left out. The nillable 0 is written as a special
    // case, logged as 2, the number that stands for nil in this log.
    for (TMemberIndex i = 1;  i <= 3;  ++i) s_M(*c, i)->WriteMember(out, &p);
    EXPECT_EQ(out.m_Log, std::vector<std::string>{ "WriteClassMemberSpecialCase nil 2" });
    // Each value now differs from what would be omitted: 1 from the empty 0, and 2 from the
    // default 7.
    p.opt = 1; p.def = 2;
    out.m_Log.clear();
    s_M(*c, 1)->WriteMember(out, &p);
    s_M(*c, 2)->WriteMember(out, &p);
    EXPECT_EQ(out.m_Log, (std::vector<std::string>{ "WriteInt4 1", "WriteInt4 2" }));
}

TEST(MemberInfo, ReadMarksSetAndMissingValuesFallBackToTheDefault)
{
    auto c = s_Rec();
    SRec r;
    CReportingStream in;
    in.Add("5");
    s_M(*c, 1)->ReadMember(in, &r);
    EXPECT_EQ(r.count, 5);
    EXPECT_EQ(s_M(*c, 1)->GetSetFlag(&r), CMemberInfo::eSetYes);

    // the reader reports a missing value for a member with a default
    in.m_Report = CObjectIStream::fMissingValue;
    // The failure thrown by the reader is handled inside ReadMember: the default 7 replaces the 5
    // read before, the flag goes back to No and the stream's fail flags are cleared.
    s_M(*c, 1)->ReadMember(in, &r);
    EXPECT_EQ(in.GetFailFlags(), 0u);
    EXPECT_EQ(r.count, 7);
    EXPECT_EQ(s_M(*c, 1)->GetSetFlag(&r), CMemberInfo::eSetNo);

    // a mandatory member cannot be missing or null
    struct SCase { CObjectIStream::TFailFlags report; const char* text; };
    const SCase cases[] = {
        { CObjectIStream::fMissingValue, "missing value flag" },
    };
    for (const SCase& k : cases) {
        // The member is called flag but described as the integer at count, because
        // CReportingStream reports failures only from ReadInt4.
        std::unique_ptr<CClassTypeInfo> m(new CClassTypeInfo(
            sizeof(SRec), "Mand", static_cast<const void*>(0), &s_CreateRec,
            CClassTypeInfoBase::GetPlaceholderId(), 0));
        m->AddMember("flag", MemberOffset(offsetof(SRec, count)),
                     CTypeRef(CStdTypeInfo<int>::GetTypeInfo()))
            ->SetSetFlag(OffsetAs<Uint4>(offsetof(SRec, set)));
        in.m_Report = k.report;
        try {
            // With neither a default nor an optional mark there is nothing to fall back on, so the
            // failure comes out as a format error that names the member.
            s_M(*m, 1)->ReadMember(in, &r);
            ADD_FAILURE();
        } catch (const CSerialException& e) {
            EXPECT_EQ(e.GetMsg(), k.text);
            EXPECT_EQ(e.GetErrCode(), CSerialException::eFormatError);
        }
    }
    // a null value of a member with a set flag leaves it unset
    in.m_Report = CObjectIStream::fNullValue;
    // Set to Yes first, so that the No afterwards can only come from the null value.
    s_M(*c, 1)->UpdateSetFlagYes(&r);
    s_M(*c, 1)->ReadMember(in, &r);
    EXPECT_EQ(s_M(*c, 1)->GetSetFlag(&r), CMemberInfo::eSetNo);
}

TEST(MemberInfo, OtherReadFailuresGetANote)
{
    auto c = s_Rec();
    class CFailing : public CLogIStream
    {
    public:
        // Only string reading fails, so the test reads member 2, name, the one string in the
        // record.
        virtual void ReadString(std::string&, EStringType)
        {
            throw CUnassignedMember(DIAG_COMPILE_INFO, 0, CUnassignedMember::eGet, "inner");
        }
    } in;
    SRec r;
    try {
        s_M(*c, 2)->ReadMember(in, &r);
        FAIL();
    } catch (const CUnassignedMember& e) {
        // The outer exception keeps the type of the original and names the member; the original
        // stays reachable as its predecessor.
        EXPECT_EQ(e.GetMsg(), "error while reading name");
        ASSERT_NE(e.GetPredecessor(), nullptr);
        EXPECT_EQ(e.GetPredecessor()->GetMsg(), "inner");
    }
}

TEST(MemberInfo, DefaultAndNilFormsOfNoPrefixMembers)
{
    auto c = s_Rec();
    CMemberInfo* count = s_M(*c, 1);
    count->SetNoPrefix();
    SRec r;
    CReportingStream in(eSerial_Xml);
    // The stream now reports that it used the default: ReadInt4 takes the value through
    // m_MemberDefault and no token is needed.
    in.m_Used = CObjectIStream::eReadAsDefault;
    count->ReadMember(in, &r);
    EXPECT_EQ(r.count, 7);
    // A value that came from the default is marked Maybe, not Yes, and this is what lets the write
    // below use the short form.
    EXPECT_EQ(count->GetSetFlag(&r), CMemberInfo::eSetMaybe);
    // The pointer is set for the length of one read and must not linger for the next member.
    EXPECT_EQ(in.m_MemberDefault, nullptr);
    CLogOStream out(eSerial_Xml);
    // The flag is Maybe and the value still equals the default 7, so the special case 1 is written
    // in place of the number.
    count->WriteMember(out, &r);
    EXPECT_EQ(out.m_Log, std::vector<std::string>{ "WriteClassMemberSpecialCase count 1" });
    // The flag is still Maybe, but 8 is not the default, so the value itself has to be written.
    r.count = 8;
    out.m_Log.clear();
    count->WriteMember(out, &r);
    EXPECT_EQ(out.m_Log, std::vector<std::string>{ "WriteInt4 8" });

    CMemberInfo* flag = s_M(*c, 3);
    flag->SetNoPrefix()->SetNillable();
    class CNilStream : public CLogIStream
    {
    public:
        // The returned false is only a filler; the nil report in m_SpecialCaseUsed is what counts.
        virtual bool ReadBool(void) { m_SpecialCaseUsed = eReadAsNil; return false; }
    } nil;
    // Starting from Yes shows that reading nil clears the flag. The write that follows then gives
    // the nil form, special case 2, where an unset mandatory member would otherwise be an error.
    flag->UpdateSetFlagYes(&r);
    flag->ReadMember(nil, &r);
    EXPECT_EQ(flag->GetSetFlag(&r), CMemberInfo::eSetNo);
    out.m_Log.clear();
    flag->WriteMember(out, &r);
    EXPECT_EQ(out.m_Log, std::vector<std::string>{ "WriteClassMemberSpecialCase flag 2" });
}

TEST(MemberInfo, MissingMembers)
{
    struct SOpt { int value = 0; bool value_set = false; };
    std::unique_ptr<CClassTypeInfo> c(new CClassTypeInfo(
        sizeof(SOpt), "Opt", static_cast<const void*>(0), &s_CreateRec,
        CClassTypeInfoBase::GetPlaceholderId(), 0));
    CMemberInfo* opt = c->AddMember("value", MemberOffset(offsetof(SOpt, value)),
                                    CTypeRef(CStdTypeInfo<int>::GetTypeInfo()));
    // This form of SetOptional also takes the place of the set flag, here a plain bool and not
    // packed bits.
    opt->SetOptional(OffsetAs<bool>(offsetof(SOpt, value_set)));
    SOpt o;
    o.value = 4;
    o.value_set = true;
    CLogIStream in;
    // A missing optional member is reset, value and flag alike, so nothing from an earlier read of
    // the same object remains.
    opt->ReadMissingMember(in, &o);
    EXPECT_FALSE(o.value_set);
    EXPECT_EQ(o.value, 0);

    auto rec = s_Rec();
    SRec r;
    // Set to true so that the reset to false further down is visible.
    r.flag = true;
    try {
        s_M(*rec, 3)->ReadMissingMember(in, &r);
        FAIL();
    } catch (const CSerialException& e) {
        EXPECT_NE(e.GetMsg().find("member flag expected"), std::string::npos);
    }
    // Under No the same call does not throw: it records fMissingValue on the stream and resets the
    // member to false.
    in.SetVerifyData(eSerialVerifyData_No);
    s_M(*rec, 3)->ReadMissingMember(in, &r);
    EXPECT_NE(in.GetFailFlags() & CObjectIStream::fMissingValue, 0u);
    EXPECT_FALSE(r.flag);
}

TEST(MemberInfo, CopyOfAMissingMandatoryMemberMarksTheOutput)
{
    auto rec = s_Rec();
    CLogIStream in;
    in.SetVerifyData(eSerialVerifyData_No);
    CLogOStream out;
    CObjectStreamCopier copier(in, out);
    // The input's mode No lets the copy go on without the member, so the output is marked as
    // holding invalid data.
    s_M(*rec, 3)->CopyMissingMember(copier);
    EXPECT_NE(out.GetFailFlags() & CObjectOStream::fInvalidData, 0u);

    // nothing mandatory inside: the flag is left as it was
    std::unique_ptr<CClassTypeInfo> allOptional(new CClassTypeInfo(
        sizeof(SRec), "AllOptional", static_cast<const void*>(0), &s_CreateRec,
        CClassTypeInfoBase::GetPlaceholderId(), 0));
    allOptional->AddMember("o", MemberOffset(0), CTypeRef(CStdTypeInfo<int>::GetTypeInfo()))
        ->SetOptional();
    std::unique_ptr<CClassTypeInfo> outer(new CClassTypeInfo(
        sizeof(SRec), "Outer", static_cast<const void*>(0), &s_CreateRec,
        CClassTypeInfoBase::GetPlaceholderId(), 0));
    CMemberId notag("inner");
    // Without a tag the member stands for its contents. Those are one optional integer, so its
    // absence is legal and the output flags stay 0.
    notag.SetNotag();
    CMemberInfo* inner = outer->AddMember(notag, MemberOffset(0), CTypeRef(allOptional.get()));
    CLogOStream clean;
    CObjectStreamCopier copier2(in, clean);
    inner->CopyMissingMember(copier2);
    EXPECT_EQ(clean.GetFailFlags(), 0u);
}

TEST(MemberInfo, MemberHooksByScope)
{
    auto c = s_Rec();
    CMemberInfo* count = s_M(*c, 1);
    CRef<CMarkHook> hook(new CMarkHook);
    SRec r;
    CLogIStream a, b;
    // A global hook sits on the member and serves every stream; the local one below is tied to the
    // stream it was set for.
    count->SetGlobalReadHook(hook.GetPointer());
    a.Add("3");
    count->ReadMember(a, &r);
    EXPECT_EQ(r.count, 3);
    EXPECT_EQ(hook->m_Seen, std::vector<std::string>{ "1" });
    count->ResetGlobalReadHook();
    a.Add("4");
    count->ReadMember(a, &r);
    // The count stays at 1 after the reset, although the member was read again.
    EXPECT_EQ(hook->m_Seen.size(), 1u);

    // Only stream a has the hook now: the read from b leaves the count at 1 and the next read from
    // a makes it 2.
    count->SetLocalReadHook(a, hook.GetPointer());
    b.Add("5");
    count->ReadMember(b, &r);
    EXPECT_EQ(hook->m_Seen.size(), 1u);
    a.Add("6");
    count->ReadMember(a, &r);
    EXPECT_EQ(hook->m_Seen.size(), 2u);
    count->ResetLocalReadHook(a);

    CRef<CCustomWriteHook> custom(new CCustomWriteHook);
    CLogOStream out;
    count->SetLocalWriteHook(out, custom.GetPointer());
    // The 1 must not appear in the log; the hook writes its own 99.
    r.count = 1;
    count->WriteMember(out, &r);
    EXPECT_EQ(out.m_Log, std::vector<std::string>{ "WriteInt4 99" });
}

TEST(MemberInfo, ClassGlobalHookOnEveryMember)
{
    auto base = s_Rec();
    std::unique_ptr<CClassTypeInfo> derived(new CClassTypeInfo(
        sizeof(SRec), "DerivedRec", static_cast<const void*>(0), &s_CreateRec,
        CClassTypeInfoBase::GetPlaceholderId(), 0));
    // The parent becomes member 1 of the derived class, which makes extra member 2. The parent is
    // declared first in this test, so it outlives the derived description that refers to it.
    derived->SetParentClass(base.get());
    derived->AddMember("extra", MemberOffset(0), CTypeRef(CStdTypeInfo<int>::GetTypeInfo()));
    CRef<CMarkHook> hook(new CMarkHook);
    derived->SetGlobalHook("*", hook.GetPointer());
    CLogIStream in;
    SRec r;
    // Reading member 1 takes three tokens, one for each of the parent's count, name and flag; the
    // fourth is for extra.
    in.Add("1"); in.Add("n"); in.Add("true"); in.Add("2");
    for (TMemberIndex i = 1;  i <= 2;  ++i) s_M(*derived, i)->ReadMember(in, &r);
    // Two entries and not five: the hook runs for the derived class's own items, the parent
    // counting as one, and not for the members inside the parent.
    EXPECT_EQ(hook->m_Seen, (std::vector<std::string>{ "1", "2" }));
    EXPECT_TRUE(s_M(*derived, 1)->IsParentClass());

    CRef<CMarkHook> named(new CMarkHook);
    // A comma separates member names. The indexes seen, 2 and 3, are those within the base class.
    base->SetGlobalHook("name,flag", named.GetPointer());
    in.Add("x"); in.Add("false");
    s_M(*base, 2)->ReadMember(in, &r);
    s_M(*base, 3)->ReadMember(in, &r);
    EXPECT_EQ(named->m_Seen, (std::vector<std::string>{ "2", "3" }));
}

TEST(MemberInfo, GuardsInstallMemberHooksForTheirBlock)
{
    auto c = s_Rec();
    CObjectTypeInfo info(c.get());
    CRef<CMarkHook> hook(new CMarkHook);
    CLogIStream in, other;
    SRec r;
    {
        // Passing the stream makes the hook local to it, so the read from the other stream is not
        // recorded.
        CObjectHookGuardBase guard(info, "count", *hook, &in);
        in.Add("1");
        s_M(*c, 1)->ReadMember(in, &r);
        other.Add("2");
        s_M(*c, 1)->ReadMember(other, &r);
        EXPECT_EQ(hook->m_Seen.size(), 1u);
        guard.ResetHook(info);
        // A second reset must be harmless, since the guard may be reset by hand before its block
        // ends.
        guard.ResetHook(info);
    }
    in.Add("3");
    s_M(*c, 1)->ReadMember(in, &r);
    EXPECT_EQ(hook->m_Seen.size(), 1u);
    // A member name that does not exist is refused when the guard is built, and the message names
    // it.
    EXPECT_SERIAL_ERROR(CObjectHookGuardBase(info, "nosuch", *hook), "nosuch");
}

TEST(MemberInfo, ReadHookResetsTheMemberItRead)
{
    auto c = s_Rec();
    CRef<CDropHook> hook(new CDropHook);
    s_M(*c, 2)->SetGlobalReadHook(hook.GetPointer());
    SRec r;
    CLogIStream in;
    in.Add("text");
    s_M(*c, 2)->ReadMember(in, &r);
    // The token is gone although the member ends up empty: the hook read it before dropping the
    // value.
    EXPECT_TRUE(in.m_Tokens.empty());
    EXPECT_EQ(r.name, "");
    EXPECT_FALSE(s_M(*c, 2)->GetSetFlagYes(&r));
    s_M(*c, 2)->ResetGlobalReadHook();

    // a mandatory member resets only when the flag says so
    s_M(*c, 3)->SetGlobalReadHook(hook.GetPointer());
    in.Add("true");
    // The read inside the hook has already taken the token when the reset is refused, so the
    // second attempt needs another "true".
    EXPECT_SERIAL_ERROR(s_M(*c, 3)->ReadMember(in, &r), "cannot reset non OPTIONAL member");
    hook->m_Flag = CObjectInfoMI::eEraseMandatoryToo;
    in.Add("true");
    s_M(*c, 3)->ReadMember(in, &r);
    EXPECT_FALSE(r.flag);
    EXPECT_FALSE(s_M(*c, 3)->GetSetFlagYes(&r));
    s_M(*c, 3)->ResetGlobalReadHook();
}
