/*
 * Parses white-space separated words into the primitive reads, skips and structure steps that
 * CObjectIStream asks of a format. Nearly every method rests on two helpers: PeekFirst looks at
 * the next significant character, and Word consumes up to the next white space. Opening brackets
 * are consumed by the Begin methods, and closing ones by the call that looks for a further element
 * or member. Malformed numbers and unexpected words are reported through ThrowError1 as format
 * errors.
 */
#ifndef SERIAL_TEST___SERIAL_TEST_FORMAT__HPP
#define SERIAL_TEST___SERIAL_TEST_FORMAT__HPP

// A small text format of the tests' own, read through the input stream's
// buffer, so that the stream's own algorithms run over real bytes:
//
//   file     := [ "@" type-name ] value
//   value    := word | "{" { member-name value } "}" | "[" { value } "]"
//             | variant-name value            (a choice)
//   pointer  := "null" | "*" value | "&" index | "<" class-name ">" value
//   bytes    := length ":" text  |  "?:" text  (length unknown to the format)
//
// Words are separated by white space.

#include <serial/objistr.hpp>
#include <serial/impl/classinfo.hpp>
#include <serial/impl/continfo.hpp>
#include <serial/impl/choice.hpp>
#include <serial/impl/enumerated.hpp>

#include <cctype>
#include <cstring>
#include <string>

namespace vorn_test {

using namespace vorn;

class CTestFormatIStream : public CObjectIStream
{
public:
    CTestFormatIStream(void) : CObjectIStream(eSerial_AsnText) {}

    /// Opens on a copy of the text, kept by the stream.
    explicit CTestFormatIStream(const std::string& text)
        : CObjectIStream(eSerial_AsnText), m_Text(text)
    {
        // Opens on the member and not on the argument, so the bytes last as long as the stream
        // even when the caller passed a temporary.
        OpenFromBuffer(m_Text.data(), m_Text.size());
    }

    std::string m_Text;
    // Counts calls of SkipAnyContentObject, including those made for unknown members and by
    // ReadAnyContentObject.
    int         m_AnyContentSkips = 0;
    std::string m_LastMemberName;   // put back by UndoClassMember
    bool        m_Undone = false;

    // Words
    char PeekFirst(void)
    {
        // SkipWs consumes the character it returns, so that one is put back; the white space
        // before it stays consumed.
        char c = m_Input.SkipWs();
        m_Input.UngetChar();
        return c;
    }
    // Takes the first character unconditionally, then reads on to white space or the end of input.
    // Brackets don't end a word: "12 }" gives "12" and then "}", but "12}" is a single word.
    std::string Word(void)
    {
        std::string word(1, m_Input.SkipWs());
        for (;;) {
            char c = m_Input.PeekCharNoEOF();
            // The cast matters: isspace is undefined for negative char values.
            if (c == '\0'  ||  isspace((unsigned char) c)) {
                return word;
            }
            word += c;
            m_Input.SkipChar();
        }
    }
    void Expect(const char* word)
    {
        std::string got = Word();
        if (got != word) {
            ThrowError1(DIAG_COMPILE_INFO, fFormatError,
                        std::string("'") + word + "' expected");
        }
    }
    // Converts one word and insists that all of it was used: "12x" uses 2 of 3 characters and is
    // rejected. Exceptions from the converter, such as out of range, end in the same format error,
    // which is raised outside the try block so that the catch can't swallow it.
    template<class T, class TConvert>
    T Number(TConvert convert)
    {
        std::string word = Word();
        try {
            size_t used = 0;
            T value = convert(word, &used);
            if (used == word.size()) {
                return value;
            }
        } catch (std::exception&) {
        }
        ThrowError1(DIAG_COMPILE_INFO, fFormatError, "bad number " + word);
        return T();
    }

    virtual std::string ReadFileHeader(void)
    {
        // The header is optional: "@Point" gives "Point", and without "@" the value's first word
        // is left unread.
        if (PeekFirst() != '@') {
            return std::string();
        }
        return Word().substr(1);
    }

    virtual bool ReadBool(void) { return Word() == "true"; }
    virtual void SkipBool(void) { Word(); }
    virtual char ReadChar(void) { return Word()[0]; }
    virtual void SkipChar(void) { Word(); }
    virtual Int8 ReadInt8(void)
    {
        return Number<Int8>([](const std::string& w, size_t* used) {
            return std::stoll(w, used);
        });
    }
    virtual Uint8 ReadUint8(void)
    {
        return Number<Uint8>([](const std::string& w, size_t* used) {
            return std::stoull(w, used);
        });
    }
    // Number skips parse the word, so a malformed number fails here just as it does when read.
    virtual void SkipSNumber(void) { ReadInt8(); }
    virtual void SkipUNumber(void) { ReadUint8(); }
    virtual double ReadDouble(void)
    {
        return Number<double>([](const std::string& w, size_t* used) {
            return std::stod(w, used);
        });
    }
    virtual void SkipFNumber(void) { ReadDouble(); }
    virtual void ReadString(std::string& s, EStringType) { s = Word(); }
    virtual void SkipString(EStringType) { Word(); }
    virtual void ReadNull(void) { Expect("null"); }
    virtual void SkipNull(void) { Expect("null"); }
    virtual void ReadAnyContentObject(CAnyContentObject&) { SkipAnyContentObject(); }
    /// One word, or a bracketed group with everything inside.
    virtual void SkipAnyContentObject(void)
    {
        ++m_AnyContentSkips;
        // Depth counts both kinds of bracket together. For "{ a [ 1 ] }" it runs 1, 1, 2, 2, 1, 0
        // and the loop stops; a plain word leaves it at 0 and stops at once.
        int depth = 0;
        do {
            std::string w = Word();
            if (w == "{"  ||  w == "[") {
                ++depth;
            } else if (w == "}"  ||  w == "]") {
                --depth;
            }
        } while (depth > 0);
    }
    virtual void ReadBitString(CBitString&) { Word(); }
    virtual void SkipBitString(void) { Word(); }
    virtual void SkipByteBlock(void)
    {
        ByteBlock block(*this);
        char buffer[16];
        while (block.Read(buffer, sizeof(buffer)) != 0) {
        }
        block.End();
    }
    virtual TEnumValueType ReadEnum(const CEnumeratedTypeValues& values)
    {
        return values.FindValue(Word());
    }

    virtual void BeginContainer(const CContainerTypeInfo*) { Expect("["); }
    // Nothing is left to consume: BeginContainerElement has already taken the "]".
    virtual void EndContainer(void) {}
    virtual bool BeginContainerElement(TTypeInfo)
    {
        if (PeekFirst() == ']') {
            Word();
            return false;
        }
        return true;
    }

    virtual void BeginClass(const CClassTypeInfo*) { Expect("{"); }
    virtual TMemberIndex BeginClassMember(const CClassTypeInfo* classType)
    {
        for (;;) {
            // After an undo the name is already consumed and the input stands at the member's
            // value, so the test for "}" and the reading of a name are both left out.
            if ( !m_Undone  &&  PeekFirst() == '}' ) {
                Word();
                return kNoItemIndex;
            }
            std::string name = m_Undone ? m_LastMemberName : Word();
            m_Undone = false;
            m_LastMemberName = name;
            TMemberIndex index = classType->GetMembers().Find(name);
            if (index != kNoItemIndex) {
                return index;
            }
            // An unknown member is an error unless the skip policy is Yes or Always. Then its
            // value is skipped, the fail flag records it, and the loop goes on to the next name.
            ESerialSkipUnknown skip = UpdateSkipUnknownMembers();
            if (skip != eSerialSkipUnknown_Yes  &&  skip != eSerialSkipUnknown_Always) {
                ThrowError1(DIAG_COMPILE_INFO, fFormatError, "unknown member: " + name);
            }
            SetFailFlags(fUnknownValue);
            SkipAnyContentObject();
        }
    }
    virtual TMemberIndex BeginClassMember(const CClassTypeInfo* classType, TMemberIndex)
    {
        // The position is ignored; members are looked up by name among the whole class.
        return BeginClassMember(classType);
    }
    virtual void UndoClassMember(void) { m_Undone = true; }

    virtual TMemberIndex BeginChoiceVariant(const CChoiceTypeInfo* choiceType)
    {
        return choiceType->GetVariants().Find(Word());
    }

    /// "N:text" announces the length, "?:text" leaves it to the end.
    std::string m_Bytes;
    size_t      m_BytesPos = 0;
    virtual void BeginBytes(ByteBlock& block)
    {
        std::string w = Word();
        // "3:abc" announces 3 and stores "abc"; "?:abc" stores the same text with no length. The
        // number is not compared with the text, so a test can announce a different length.
        size_t colon = w.find(':');
        m_Bytes = w.substr(colon + 1);
        m_BytesPos = 0;
        if (w[0] != '?') {
            block.SetLength(std::stoul(w.substr(0, colon)));
        }
    }
    virtual size_t ReadBytes(ByteBlock& block, char* dst, size_t length)
    {
        size_t n = std::min(length, m_Bytes.size() - m_BytesPos);
        memcpy(dst, m_Bytes.data() + m_BytesPos, n);
        m_BytesPos += n;
        // With no announced length the block can't know where it ends, so it is told once the last
        // byte is handed out. An empty text ends at the first read.
        if ( !block.KnownLength()  &&  m_BytesPos == m_Bytes.size() ) {
            block.EndOfBlock();
        }
        return n;
    }
    virtual void BeginChars(CharBlock&) { Word(); }
    virtual size_t ReadChars(CharBlock& block, char*, size_t)
    {
        block.EndOfBlock();
        return 0;
    }

    virtual EPointerType ReadPointerType(void)
    {
        // "null" and "*" carry nothing more and are consumed here. "&" and "<" words stay in the
        // input, because ReadObjectPointer and ReadOtherPointer take the index or class name from
        // them.
        switch (PeekFirst()) {
        case 'n': Word(); return eNullPointer;
        case '&': return eObjectPointer;
        case '<': return eOtherPointer;
        case '*': Word(); return eThisPointer;
        default:  Word(); return EPointerType(9);
        }
    }
    virtual TObjectIndex ReadObjectPointer(void)
    {
        return std::stoul(Word().substr(1));
    }
    virtual std::string ReadOtherPointer(void)
    {
        std::string w = Word();
        // Strips both angle brackets: "<Square>" has 8 characters, so 6 are taken from position 1.
        return w.substr(1, w.size() - 2);
    }
};

} // namespace vorn_test

#endif
