// Aliases: a second name for a type, with every value operation forwarded.

#include "serial_test_util.hpp"
#include <serial/impl/aliasinfo.hpp>
#include <memory>

using namespace vorn;
using namespace vorn_test;

namespace {
// Checks that an alias description forwards reading, writing, skipping, comparing, assigning and
// resetting to the type it refers to, and that writing announces the alias's own name first.
// s_Alias builds the description, while the logging streams supply tokens and record the calls
// made on them. The last test works without a description and exercises the value wrappers alone.
class CCount : public CStdAliasBase<int> {};

std::unique_ptr<CAliasTypeInfo> s_Alias(const char* name, TTypeInfo type)
{
    // The guard is held until the description is constructed and is released on return, so callers
    // use the alias without holding the lock.
    CMutexGuard guard(GetTypeInfoMutex());
    return std::unique_ptr<CAliasTypeInfo>(new CAliasTypeInfo(name, type));
}
} // namespace

TEST(AliasTypeInfo, ReadsAndWritesTheReferencedTypeUnderItsName)
{
    auto alias = s_Alias("Count", CStdTypeInfo<int>::GetTypeInfo());
    EXPECT_EQ(alias->GetSize(), sizeof(int));
    CCount value;
    EXPECT_EQ(value.Get(), 0);
    CLogIStream in;
    in.Add("17");
    in.Add("5");
    alias->ReadData(in, &value);
    EXPECT_EQ(value.Get(), 17);
    // ReadData took 17, so the skip has to consume the remaining 5 for the queue to end empty.
    alias->SkipData(in);
    EXPECT_TRUE(in.m_Tokens.empty());

    CLogOStream out;
    alias->WriteData(out, &value);
    EXPECT_EQ(out.m_Log, (std::vector<std::string>{"WriteNamedType Count",
                                                   "WriteInt4 17"}));
    EXPECT_EQ(alias->GetRealTypeInfo(&value), alias.get());
}

TEST(AliasTypeInfo, ValueOperationsAreThoseOfTheReferencedClass)
{
    auto alias = s_Alias("Place", GetPointTypeInfo());
    SPoint a, b;
    a.x = 1;
    EXPECT_FALSE(alias->Equals(&a, &b));
    EXPECT_EQ(alias->Equals(&a, &b), GetPointTypeInfo()->Equals(&a, &b));
    alias->Assign(&b, &a);
    EXPECT_EQ(b.x, 1);
    EXPECT_TRUE(alias->Equals(&a, &b));
    EXPECT_EQ(alias->IsDefault(&a), GetPointTypeInfo()->IsDefault(&a));
    alias->SetDefault(&b);
    EXPECT_EQ(b.x, 0);
}

TEST(AliasBase, Values)
{
    CStringAliasBase<std::vector<char> > bytes(std::vector<char>{'a', 'b'});
    bytes.Set(bytes.Get());
    EXPECT_EQ(bytes.Get(), (std::vector<char>{'a', 'b'}));
    CStringAliasBase<std::string> text;
    EXPECT_TRUE(text.Get().empty());
    *text = "x";
    EXPECT_EQ(std::string(text), "x");
    // The data pointer equals the wrapper's own address, so code given a pointer to the wrapper
    // can treat it as a pointer to the string.
    EXPECT_EQ(CAliasBase<std::string>::GetDataPtr(&text), static_cast<const void*>(&text));
}
