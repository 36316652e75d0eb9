// What every format's reader and copier does with hostile data: nesting
// far deeper than real data, records that end in the middle, and lengths
// that announce more than arrives.

#include "asnb_test_util.hpp"

#include <serial/objcopy.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>
#include <serial/impl/stltypes.hpp>

#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

using namespace vorn;
using namespace vorn_test;

namespace {

/// Expr ::= CHOICE { leaf INTEGER, neg Expr }, `neg` held through a pointer.
struct SExpr
{
    TMemberIndex which = 0;
    int          leaf = 0;
    SExpr*       neg = nullptr;
    ~SExpr() { delete neg; }
};

TTypeInfo GetExprType(void);

TMemberIndex s_ExprWhich(const CChoiceTypeInfo*, TConstObjectPtr c)
{
    return static_cast<const SExpr*>(c)->which;
}

void s_ExprReset(const CChoiceTypeInfo*, TObjectPtr c)
{
    SExpr* e = static_cast<SExpr*>(c);
    delete e->neg;
    e->neg = nullptr;
    e->leaf = 0;
    e->which = 0;
}

void s_ExprSelect(const CChoiceTypeInfo* type, TObjectPtr c, TMemberIndex index,
                  CObjectMemoryPool*)
{
    SExpr* e = static_cast<SExpr*>(c);
    if (e->which == index) return;
    s_ExprReset(type, c);
    if (index == 2) e->neg = new SExpr;
    e->which = index;
}

TTypeInfo GetExprType(void)
{
    static TTypeInfo info = [] {
        CMutexGuard guard(GetTypeInfoMutex());
        CChoiceTypeInfo* c = new CChoiceTypeInfo(
            sizeof(SExpr), "Expr", static_cast<const void*>(0),
            [](TTypeInfo, CObjectMemoryPool*) -> TObjectPtr { return new SExpr; },
            typeid(SExpr), &s_ExprWhich, &s_ExprSelect, &s_ExprReset);
        c->AddVariant("leaf", MemberOffset(offsetof(SExpr, leaf)),
                      CTypeRef(CStdTypeInfo<int>::GetTypeInfo()));
        c->AddVariant("neg", MemberOffset(offsetof(SExpr, neg)),
                      CTypeRef(&GetExprType))->SetPointer();
        c->AssignItemsTags();
        return c;
    }();
    return info;
}

/// Blob ::= SEQUENCE { data OCTET STRING }
struct SBlob
{
    std::vector<char> data;
};

TTypeInfo GetBlobType(void)
{
    static TTypeInfo info = [] {
        CMutexGuard guard(GetTypeInfoMutex());
        CClassTypeInfo* c = new CClassTypeInfo(
            sizeof(SBlob), "Blob", static_cast<const void*>(0),
            [](TTypeInfo, CObjectMemoryPool*) -> TObjectPtr { return new SBlob; },
            typeid(SBlob), 0);
        c->AddMember("data", MemberOffsetOf(&SBlob::data),
                     CTypeRef(CStdTypeInfo<std::vector<char> >::GetTypeInfo()));
        c->AssignItemsTags();
        return c;
    }();
    return info;
}

std::string s_Repeat(const std::string& piece, size_t count)
{
    std::string s;
    s.reserve(piece.size() * count);
    for (size_t i = 0;  i < count;  ++i) s += piece;
    return s;
}

/// One format's encodings of an Expr and a Tree nested `depth` levels.
struct SFormat
{
    ESerialDataFormat format;
    const char*       name;
    const char*       tooDeep;    // what its reader says of deep data
    const char*       variantOpen;   // what names the outer Expr's variant
    size_t            variantTail;   // what follows the variant's end
    std::string (*expr)(size_t depth);
    std::string (*tree)(size_t depth);
};

const SFormat kFormats[] = {
    { eSerial_AsnText, "ASN.1 text", "data nested too deeply", "neg ", 0,
      [](size_t d) { return "Expr ::= " + s_Repeat("neg ", d) + "leaf 5"; },
      [](size_t d) { return "Tree ::= " + s_Repeat("{ kids { ", d) + "{ kids { } }" +
                            s_Repeat(" } }", d); } },
    { eSerial_AsnBinary, "ASN.1 binary", "nesting too deep", "\xA1\x80", 0,
      [](size_t d) { return s_Repeat(Bytes("A1 80 "), d) + Bytes("A0 80 02 01 05 00 00 ") +
                            s_Repeat(Bytes("00 00 "), d); },
      [](size_t d) { return s_Repeat(Bytes("30 80 A0 80 30 80 "), d + 1) +
                            s_Repeat(Bytes("00 00 00 00 00 00 "), d + 1); } },
    { eSerial_Xml, "XML", "nesting too deep", "<Expr_neg>", 7,
      [](size_t d) { return "<Expr>" + s_Repeat("<Expr_neg><Expr>", d) +
                            "<Expr_leaf>5</Expr_leaf>" + s_Repeat("</Expr></Expr_neg>", d) +
                            "</Expr>"; },
      [](size_t d) { return "<Tree>" + s_Repeat("<Tree_kids><Tree>", d) +
                            "<Tree_kids></Tree_kids>" + s_Repeat("</Tree></Tree_kids>", d) +
                            "</Tree>"; } },
    { eSerial_Json, "JSON", "nesting too deep", "\"neg\":{", 2,
      [](size_t d) { return "{\"Expr\":" + s_Repeat("{\"neg\":", d) + "{\"leaf\":5}" +
                            s_Repeat("}", d) + "}"; },
      [](size_t d) { return "{\"Tree\":" + s_Repeat("{\"kids\":[", d) + "{\"kids\":[]}" +
                            s_Repeat("]}", d) + "}"; } },
};

std::unique_ptr<CObjectIStream> s_In(const SFormat& f, const std::string& data)
{
    return std::unique_ptr<CObjectIStream>(
        CObjectIStream::CreateFromBuffer(f.format, data.data(), data.size()));
}

/// Copies the data into the same format; the copy's text is dropped.
void s_Copy(const SFormat& f, const std::string& data, TTypeInfo type)
{
    std::unique_ptr<CObjectIStream> in(s_In(f, data));
    std::ostringstream text;
    std::unique_ptr<CObjectOStream> out(CObjectOStream::Open(f.format, text));
    CObjectStreamCopier copier(*in, *out);
    copier.Copy(type);
}

/// The serial failure of `body`: its message, or what else happened.
std::string s_Failure(const std::function<void()>& body,
                      CSerialException::EErrCode* code = 0)
{
    try {
        body();
    } catch (CSerialException& e) {
        if (code) *code = e.GetErrCode();
        return e.what();
    } catch (CEofException& e) {
        return "plain end of data: " + std::string(e.what());
    } catch (std::exception& e) {
        return "other: " + std::string(e.what());
    }
    return "no failure";
}

bool s_Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

TEST(UntrustedInput, ModestNestingReadsAndCopies)
{
    for (const SFormat& f : kFormats) {
        SExpr e;
        s_In(f, f.expr(100))->Read(&e, GetExprType());
        size_t depth = 0;
        for (const SExpr* p = &e;  p->which == 2;  p = p->neg) ++depth;
        EXPECT_EQ(depth, 100u) << f.name;
        SNestedTree n;
        s_In(f, f.tree(100))->Read(&n, GetNestedTreeType());
        EXPECT_EQ(n.kids.size(), 1u) << f.name;
        EXPECT_NO_THROW(s_Copy(f, f.expr(100), GetExprType())) << f.name;
        EXPECT_NO_THROW(s_Copy(f, f.tree(100), GetNestedTreeType())) << f.name;
    }
}

// 40000 levels exhaust the native stack of any recursive walk; every
// reader, skipper and copier must refuse them with a serial failure.
TEST(UntrustedInput, DeepNestingIsRefusedEverywhere)
{
    const size_t kDeep = 40000;
    for (const SFormat& f : kFormats) {
        struct { const char* what; std::string data; TTypeInfo type; } cases[] = {
            { "choice", f.expr(kDeep), GetExprType() },
            { "class", f.tree(kDeep), GetNestedTreeType() },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(f.name) + " " + c.what);
            EXPECT_PRED2(s_Has, s_Failure([&] {
                SExpr e;
                SNestedTree n;
                void* object = c.type == GetExprType() ? (void*) &e : (void*) &n;
                s_In(f, c.data)->Read(object, c.type);
            }), f.tooDeep);
            EXPECT_PRED2(s_Has, s_Failure([&] { s_In(f, c.data)->Skip(c.type); }),
                         f.tooDeep);
            EXPECT_PRED2(s_Has, s_Failure([&] { s_Copy(f, c.data, c.type); }),
                         f.tooDeep);
        }
    }
}

// A choice cut anywhere in its variant must not look like the clean end
// between records, which is what a plain end of data tells a reading loop.
TEST(UntrustedInput, ChoiceCutShortIsAnErrorNotTheEndOfData)
{
    for (const SFormat& f : kFormats) {
        std::string data = f.expr(3);
        for (size_t cut = data.find(f.variantOpen) + strlen(f.variantOpen);
             cut < data.size() - f.variantTail;  ++cut) {
            SCOPED_TRACE(std::string(f.name) + " cut at " + std::to_string(cut));
            std::string failure = s_Failure([&] {
                SExpr e;
                s_In(f, data.substr(0, cut))->Read(&e, GetExprType());
            });
            EXPECT_FALSE(s_Has(failure, "plain end of data")) << failure;
            EXPECT_FALSE(s_Has(failure, "no failure"));
        }
    }
    // inside the innermost variant: an end-of-data failure naming the path
    const SFormat& binary = kFormats[1];
    std::string data = binary.expr(2);
    CSerialException::EErrCode code = CSerialException::eFail;
    std::string failure = s_Failure([&] {
        SExpr e;
        s_In(binary, data.substr(0, data.size() - 7))->Read(&e, GetExprType());
    }, &code);
    EXPECT_EQ(code, CSerialException::eEOF) << failure;
    EXPECT_PRED2(s_Has, failure, "Frame type= eFrameChoiceVariant, Member name= leaf");
    EXPECT_PRED2(s_Has, failure, " at Expr.neg.neg");
    // a choice read on its own leaves no frame behind, whatever it throws
    std::string leaf = binary.expr(0).substr(0, 4);
    std::unique_ptr<CObjectIStream> in(s_In(binary, leaf));
    SExpr e;
    EXPECT_ANY_THROW(GetExprType()->ReadData(*in, &e));
    EXPECT_TRUE(in->StackIsEmpty());
    // and nothing at all is the clean end
    EXPECT_PRED2(s_Has, s_Failure([&] {
        SExpr e;
        s_In(binary, std::string())->Read(&e, GetExprType());
    }), "plain end of data");
}

// A byte string's length comes from the data: storage follows the bytes
// that arrive, and a length that lies ends in a serial failure.
TEST(UntrustedInput, AnnouncedByteLengthIsNotTrusted)
{
    const SFormat& binary = kFormats[1];
    const std::string announced[] = {
        "84 80 00 00 00",                 // 2 GiB
        "88 3F FF FF FF FF FF FF FF",     // the longest length read: 2^62 - 1
    };
    for (const std::string& length : announced) {
        SCOPED_TRACE(length);
        std::string data = Bytes("30 80 A0 80 04 " + length + " ") + "fourteen bytes";
        for (bool copy : {false, true}) {
            std::string failure = s_Failure([&] {
                if (copy) {
                    s_Copy(binary, data, GetBlobType());
                } else {
                    SBlob b;
                    s_In(binary, data)->Read(&b, GetBlobType());
                }
            });
            EXPECT_PRED2(s_Has, failure, "Member name= data") << copy;
            EXPECT_FALSE(s_Has(failure, "plain end of data")) << copy;
        }
    }
    // a length that tells the truth still ends at exactly that capacity
    for (size_t size : {5000, 200000}) {
        SBlob b;
        b.data.assign(size, 'x');
        std::ostringstream bytes;
        {
            std::unique_ptr<CObjectOStream> out(CObjectOStream::Open(eSerial_AsnBinary, bytes));
            out->Write(&b, GetBlobType());
        }
        SBlob back;
        s_In(binary, bytes.str())->Read(&back, GetBlobType());
        EXPECT_EQ(back.data, b.data);
        EXPECT_EQ(back.data.capacity(), size);
    }
}
