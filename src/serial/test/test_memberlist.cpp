// Member ids, automatic tags and the lookups of item lists.

#include "serial_test_util.hpp"
#include <serial/impl/ptrinfo.hpp>
#include <serial/impl/stltypes.hpp>

#include <atomic>
#include <thread>

using namespace vorn;
using namespace vorn_test;

namespace {

// Plain target for the descriptions below. The tests reach its fields by offset, and the position
// of each field in a description comes from the order of the AddMember calls, not from the struct.
struct SThree
{
    int a, b, c;
};

TObjectPtr s_CreateThree(TTypeInfo, CObjectMemoryPool*) { return new SThree; }

/// A fresh class of three int members "a", "b", "c", tagged as given
/// (-1: untagged); the description lives for the test only.
std::unique_ptr<CClassTypeInfo> s_Three(const char* name, int ta, int tb, int tc,
                                        const char* nb = "b")
{
    // The description comes back by unique_ptr, so whatever a test takes from it, such as an item
    // list reference, must not be used after the test's own pointer is gone.
    std::unique_ptr<CClassTypeInfo> c(new CClassTypeInfo(
        sizeof(SThree), name, static_cast<const void*>(0), &s_CreateThree,
        CClassTypeInfoBase::GetPlaceholderId(), 0));
    CTypeRef intType(CStdTypeInfo<int>::GetTypeInfo());
    // Item indexes start at 1 in the order of these calls, so "a" is 1, the second member 2 and
    // "c" 3. AssignItemsTags is left to the caller, because some tests need members that are still
    // untagged.
    c->AddMember(CMemberId("a", ta), MemberOffset(offsetof(SThree, a)), intType);
    c->AddMember(CMemberId(nb, tb), MemberOffset(offsetof(SThree, b)), intType);
    c->AddMember(CMemberId("c", tc), MemberOffset(offsetof(SThree, c)), intType);
    return c;
}

int s_Tag(const CClassTypeInfo& c, TMemberIndex i)
{
    return c.GetItems().GetItemInfo(i)->GetId().GetTag();
}

/// A test description of the choice family over some member types.
class CTestChoice : public CClassTypeInfoBase
{
public:
    // The tests use only the item list of this description and make no object of it, so the
    // overrides below return fixed answers or do nothing.
    CTestChoice(void)
        : CClassTypeInfoBase(eTypeFamilyChoice, 8, "TestChoice",
                             static_cast<const void*>(0), &CVoidTypeFunctions::Create,
                             CClassTypeInfoBase::GetPlaceholderId()) {}
    virtual bool IsDefault(TConstObjectPtr) const { return false; }
    virtual bool Equals(TConstObjectPtr, TConstObjectPtr, ESerialRecursionMode) const
    { return false; }
    virtual void SetDefault(TObjectPtr) const {}
    virtual void Assign(TObjectPtr, TConstObjectPtr, ESerialRecursionMode) const {}
};

} // namespace

TEST(MemberId, ToStringAndDefaults)
{
    EXPECT_EQ(CMemberId("data").ToString(), "data");
    // Without a name the tag stands in, in brackets. An id built from nothing prints as [-1], the
    // untagged value.
    EXPECT_EQ(CMemberId(7).ToString(), "[7]");
    EXPECT_EQ(CMemberId().ToString(), "[-1]");
    CMemberId id("x", 3, true);
    EXPECT_EQ(id.GetTagClass(), CAsnBinaryDefs::eContextSpecific);
    EXPECT_EQ(id.GetTagType(), CAsnBinaryDefs::eAutomatic);
    EXPECT_EQ(id.GetTagConstructed(), CAsnBinaryDefs::eConstructed);
    // Marking the id as a parent tag replaces its tag: the 3 given above becomes 30.
    id.SetParentTag();
    EXPECT_TRUE(id.IsParentTag());
    EXPECT_EQ(id.GetTag(), 30);
}

TEST(ItemsInfo, AutomaticTagsNumberUntaggedItems)
{
    // The first three numbers are the tags given to the members, the last three those expected
    // after numbering. In the second row 4 is kept and the next two count on to 5 and 6. In the
    // last row counting starts at 0 and resumes at 8 after the explicit 7.
    struct SCase { int ta, tb, tc; int ea, eb, ec; };
    const SCase cases[] = {
        { -1, -1, -1,   0,  1,  2 },   // all untagged
        {  4, -1, -1,   4,  5,  6 },   // continue after an explicit tag
        { 30, -1, -1,  30,  0,  1 },   // the parent tag does not count
        { -1,  7, -1,   0,  7,  8 },
    };
    for (const SCase& k : cases) {
        auto c = s_Three("Three", k.ta, k.tb, k.tc);
        if (k.ta == 30) {
            // The mark must be in place before AssignItemsTags runs, since it makes the numbering
            // of the following members start at 0 instead of 31.
            c->GetItems().GetItemInfo(1)->GetId().SetParentTag();
        }
        c->AssignItemsTags();
        EXPECT_EQ(s_Tag(*c, 1), k.ea);
        EXPECT_EQ(s_Tag(*c, 2), k.eb);
        EXPECT_EQ(s_Tag(*c, 3), k.ec);
    }
}

TEST(ItemsInfo, ConsecutiveTagsUseTheOffsetAndOthersTheMap)
{
    auto fast = s_Three("Fast", -1, -1, -1);
    fast->AssignItemsTags();
    const CItemsInfo& items = fast->GetItems();
    // Tags 0, 1, 2 sit on items 1, 2, 3, so the index is the tag plus this 1. Tag 5 would give 6,
    // which is past the last item and so is not found.
    EXPECT_EQ(items.GetItemsByTagInfo().first, 1u);
    EXPECT_EQ(items.Find(1, CAsnBinaryDefs::eContextSpecific), 2u);
    EXPECT_EQ(items.Find(5, CAsnBinaryDefs::eContextSpecific), kNoItemIndex);
    // The third argument is the first index that may be returned. Tag 2 leads to item 3 and
    // passes, while tag 0 leads to item 1, which lies before the start 2.
    EXPECT_EQ(items.Find(2, CAsnBinaryDefs::eContextSpecific, 3), 3u);
    EXPECT_EQ(items.Find(0, CAsnBinaryDefs::eContextSpecific, 2), kNoItemIndex);

    // starting at [1] the offset would be 0: the map answers
    auto one = s_Three("One", 1, 2, 3);
    const CItemsInfo& map_items = one->GetItems();
    // The pair holds either an offset or a map. Here the offset half is kNoItemIndex, so lookups
    // go through the second half.
    EXPECT_EQ(map_items.GetItemsByTagInfo().first, kNoItemIndex);
    ASSERT_NE(map_items.GetItemsByTagInfo().second, nullptr);
    EXPECT_EQ(map_items.Find(1, CAsnBinaryDefs::eContextSpecific), 1u);
    EXPECT_EQ(map_items.Find(3, CAsnBinaryDefs::eContextSpecific), 3u);
    // The tag class is part of the key, so number 3 in another class finds nothing although item 3
    // carries it as context specific.
    EXPECT_EQ(map_items.Find(3, CAsnBinaryDefs::eApplication), kNoItemIndex);
}

TEST(ItemsInfo, UnmatchedTagStartsAnUntaggedMandatoryMember)
{
    // AssignItemsTags must not be called here, as it would number the second member and remove the
    // case under test.
    auto c = s_Three("Gap", 1, -1, 5);
    const CItemsInfo& items = c->GetItems();
    // [9] matches nothing; member 2 is untagged and mandatory
    EXPECT_EQ(items.Find(9, CAsnBinaryDefs::eContextSpecific, 2), 2u);
    // The reference taken above sees this change. Once member 2 may be absent, the unmatched tag
    // can no longer be taken as its start, so the same lookup now fails.
    static_cast<CMemberInfo*>(c->GetItems().GetItemInfo(2))->SetOptional();
    EXPECT_EQ(items.Find(9, CAsnBinaryDefs::eContextSpecific, 2), kNoItemIndex);
}

TEST(ItemsInfo, DuplicatesFailOnFirstLookup)
{
    auto dup = s_Three("Dup", -1, -1, -1, "a");
    EXPECT_SERIAL_ERROR(dup->GetItems().Find("a"), "duplicate member name: a");
    // Asking for the unique name "c" fails as well, and with the same message, because the check
    // covers the whole list and not just the name looked for. The earlier failure does not let
    // this lookup through.
    EXPECT_SERIAL_ERROR(dup->GetItems().Find("c"), "duplicate member name: a");

    auto unnamed = s_Three("Unnamed", -1, -1, -1, "");
    unnamed->GetItems().GetItemInfo(1);
    EXPECT_EQ(unnamed->GetItems().Find("c"), 3u);

    // The first two members share tag 2. Creating the description goes through, and the clash is
    // reported by the first lookup by tag.
    auto tags = s_Three("Tags", 2, 2, 3);
    EXPECT_SERIAL_ERROR(tags->GetItems().Find(2, CAsnBinaryDefs::eContextSpecific),
                        "duplicate member tag");

    std::unique_ptr<CClassTypeInfo> off(new CClassTypeInfo(
        8, "Off", static_cast<const void*>(0), &s_CreateThree,
        CClassTypeInfoBase::GetPlaceholderId(), 0));
    // Both members start at offset 0, so an index by offset could not tell them apart. Adding them
    // is accepted, and the error comes when that index is asked for.
    off->AddMember("p", MemberOffset(0), CTypeRef(CStdTypeInfo<int>::GetTypeInfo()));
    off->AddMember("q", MemberOffset(0), CTypeRef(CStdTypeInfo<int>::GetTypeInfo()));
    EXPECT_SERIAL_ERROR(off->GetItems().GetItemsByOffset(), "conflict member offset");
}

TEST(ItemsInfo, FindByNameAndPosition)
{
    auto c = s_Three("Names", -1, -1, -1);
    const CItemsInfo& items = c->GetItems();
    EXPECT_EQ(items.Find("b"), 2u);
    EXPECT_EQ(items.Find("zz"), kNoItemIndex);
    // The second argument is again the first index allowed. "a" is item 1 and lies before 2, "c"
    // is item 3 and passes, and a start of 4 is past the end, which gives no item instead of an
    // error.
    EXPECT_EQ(items.Find("a", 2), kNoItemIndex);
    EXPECT_EQ(items.Find("c", 2), 3u);
    EXPECT_EQ(items.Find("c", 4), kNoItemIndex);
    // adding an item drops the built indexes
    c->AddMember("d", MemberOffset(0), CTypeRef(CStdTypeInfo<int>::GetTypeInfo()));
    // The lookups above ran when the list had three items. Finding "d" at 4 shows that the name
    // index was made anew. Its offset equals that of "a", which plays no part here as nothing
    // looks up by offset.
    EXPECT_EQ(c->GetItems().Find("d"), 4u);
}

TEST(ItemsInfo, UntaggedItemsTakeTheTagOfTheirTypeThroughPointers)
{
    // Declared before the class that refers to it by plain pointer, so that it is destroyed after
    // that class.
    std::unique_ptr<CPointerTypeInfo> ptr(
        new CPointerTypeInfo(CStdTypeInfo<bool>::GetTypeInfo()));
    std::unique_ptr<CClassTypeInfo> c(new CClassTypeInfo(
        16, "Ptrs", static_cast<const void*>(0), &s_CreateThree,
        CClassTypeInfoBase::GetPlaceholderId(), 0));
    c->AddMember("p", MemberOffset(0), CTypeRef(ptr.get()));
    c->AddMember("v", MemberOffset(8), CTypeRef(CStdTypeInfo<int>::GetTypeInfo()));
    CItemsInfo::CIterator i(c->GetItems());
    // The first item has no tag of its own, so the pointer is followed to bool, whose universal
    // tag is 1. The int member likewise answers to universal tag 2.
    EXPECT_EQ(c->GetItems().GetTagAndClass(i),
              CItemsInfo::TTagAndClass(1, CAsnBinaryDefs::eUniversal));
    EXPECT_EQ(c->GetItems().Find(2, CAsnBinaryDefs::eUniversal), 2u);
}

TEST(ItemsInfo, FindNextMandatoryOfClassesAndChoices)
{
    // first member optional: the second one must appear
    auto c = s_Three("Mand", -1, -1, -1);
    static_cast<CMemberInfo*>(c->GetItems().GetItemInfo(1))->SetOptional();
    // The result is the item's description itself, not its index, so it is compared by address.
    EXPECT_EQ(CItemsInfo::FindNextMandatory(c.get()), c->GetItems().GetItemInfo(2));

    // a choice of a mandatory item and a possibly empty list
    CTestChoice choice;
    choice.AddMember("first", MemberOffset(0), CTypeRef(CStdTypeInfo<int>::GetTypeInfo()));
    choice.AddMember("list", MemberOffset(0),
                     CTypeRef(CStlClassInfo_list<int>::GetTypeInfo(
                                  CStdTypeInfo<int>::GetTypeInfo())));
    // For a choice the mandatory variant is returned, while FindEmpty gives the index of the
    // variant whose content may be empty. A primitive type has no items and gives null.
    EXPECT_EQ(CItemsInfo::FindNextMandatory(&choice), choice.GetItems().GetItemInfo(1));
    EXPECT_EQ(choice.GetItems().FindEmpty(), 2u);
    EXPECT_EQ(CItemsInfo::FindNextMandatory(CStdTypeInfo<int>::GetTypeInfo()), nullptr);
}

TEST(ItemsInfo, FindDeepLooksIntoNoTagMembers)
{
    std::unique_ptr<CClassTypeInfo> outer(new CClassTypeInfo(
        sizeof(SPoint), "Outer", static_cast<const void*>(0), &s_CreatePoint,
        CClassTypeInfoBase::GetPlaceholderId(), 0));
    CMemberId inner("inner");
    inner.SetNotag();
    outer->AddMember(inner, MemberOffset(0), CTypeRef(GetPointTypeInfo()));
    const CClassTypeInfoBase* where = 0;
    // "y" is not a member of the outer class, so the search enters "inner". The returned 1 is the
    // place of "inner" in the outer list, and the last argument receives the class that holds "y".
    EXPECT_EQ(outer->GetItems().FindDeep("y", false, &where), 1u);
    EXPECT_EQ(where, GetPointTypeInfo());
    EXPECT_EQ(outer->GetItems().FindDeep("nothing"), kNoItemIndex);
}

TEST(ItemsInfo, ConcurrentFirstLookupsBuildTheIndexesOnce)
{
    // The gaps between 1, 5 and 9 rule out a fixed offset, so the tag lookup needs its map. No
    // lookup is made before the threads start, which leaves the building of the name, tag and
    // offset indexes to them.
    auto c = s_Three("Shared", 1, 5, 9);
    std::atomic<int> wrong(0);
    std::vector<std::thread> threads;
    for (int t = 0;  t < 6;  ++t) {
        // The lambda captures the description and the counter by reference, so the threads must be
        // joined before either goes out of scope.
        threads.emplace_back([&] {
            const CItemsInfo& items = c->GetItems();
            if (items.Find("c") != 3) ++wrong;
            if (items.Find(5, CAsnBinaryDefs::eContextSpecific) != 2) ++wrong;
            if (items.GetItemsByOffset().size() != 3) ++wrong;
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong, 0);
}
