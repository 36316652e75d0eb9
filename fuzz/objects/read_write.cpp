// Data objects of the generated modules read from arbitrary bytes in each
// of the four formats: a read either gives an object or throws a toolkit
// exception; an object read is written in every format that can hold it and
// reads back to an object that writes the same text (its own for JSON), and
// the input copies into every format.  The first byte chooses the input
// format (low two bits) and the type (the rest).
#include <objects/bibentries/Caldrix_entry.hpp>
#include <objects/biblio/Cit_art.hpp>
#include <objects/general/Date.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Int_fuzz.hpp>
#include <objects/general/Person_id.hpp>
#include <objects/general/User_object.hpp>
#include <objects/pub/Pub.hpp>
#include <objects/pub/Pub_equiv.hpp>
#include <objects/pub/Pub_set.hpp>
#include <objects/seqfeat/BioSource.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/tovindl/Tovin_db_mask_info.hpp>
#include <objects/tovindl/Tovin_def_line_set.hpp>
#include <objects/tovinxml/TovinOutput.hpp>
#include <objects/tovinxml2/TovinOutput2.hpp>
#include <serial/exception.hpp>
#include <serial/impl/stdtypes.hpp>
#include <serial/iterator.hpp>
#include <serial/objcopy.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>
#include <utf8_text.hpp>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

using namespace vorn;
using namespace vorn::objects;

static const bool s_Quiet = (SetDiagPostLevel(eDiag_Fatal), true);

static const ESerialDataFormat kFormats[] = {eSerial_AsnText, eSerial_AsnBinary, eSerial_Xml,
                                             eSerial_Json};

static std::string s_Write(const CSerialObject& object, ESerialDataFormat format)
{
    std::ostringstream sink;
    {
        std::unique_ptr<CObjectOStream> out(CObjectOStream::Open(format, sink));
        out->Write(&object, object.GetThisTypeInfo());
    }
    return sink.str();
}

// Strings the XML writer rightly does not keep as they are: bytes that are
// not UTF-8 (the binary and JSON readers keep them; it writes U+FFFD), a NUL
// byte, where it ends the string, and control characters other than tab,
// line feed and carriage return, which XML holds no form of and it replaces.
static bool s_HasTextXmlChanges(const CConstObjectInfo& object)
{
    for (CTreeConstIterator it(object); it; ++it) {
        if (it->GetTypeFamily() != eTypeFamilyPrimitive
            || !dynamic_cast<const CPrimitiveTypeInfoString*>(it->GetTypeInfo()))
            continue;
        const std::string text = it->GetPrimitiveValueString();
        const char* end = text.data() + text.size();
        for (const char* p = text.data(); p < end; ++p) {
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                return true;
            const char* at = p;
            if (c >= 0x80 && DecodeUtf8Symbol(p, end) == kUtf8Replacement && p == at)
                return true;
        }
    }
    return false;
}

template <class T>
static void s_ReadWrite(ESerialDataFormat format, const char* data, size_t size)
{
    CRef<T> object(new T);
    try {
        std::unique_ptr<CObjectIStream> in(CObjectIStream::CreateFromBuffer(format, data, size));
        in->Read(object.GetPointer(), T::GetTypeInfo());
    } catch (CException&) {
        return;
    }
    // Text that a string type cannot hold (the JSON reader keeps it) is
    // replaced by each writer in its own way, so it is not held to a trip.
    try {
        std::ostringstream sink;
        std::unique_ptr<CObjectOStream> out(CObjectOStream::Open(eSerial_AsnText, sink));
        out->FixNonPrint(eFNP_Throw);
        out->Write(object.GetPointer(), T::GetTypeInfo());
    } catch (CException&) {
        return;
    }
    if (s_HasTextXmlChanges(CConstObjectInfo(object.GetPointer(), T::GetTypeInfo())))
        return;
    for (ESerialDataFormat to : kFormats) {
        std::string written;
        try {
            written = s_Write(*object, to);
        } catch (const CSerialException& e) {
            // JSON holds no infinite or undefined number: its writer refuses them.
            if (to != eSerial_Json || e.GetErrCode() != CSerialException::eInvalidData)
                throw;
            continue;
        }
        CRef<T> back(new T);
        std::unique_ptr<CObjectIStream> in(
            CObjectIStream::CreateFromBuffer(to, written.data(), written.size()));
        in->Read(back.GetPointer(), T::GetTypeInfo());
        // What is read back writes the same ASN.1 text.  Not object
        // equality: JSON spells out members left at their default, which
        // then read back as set, so it is held to its own text.
        const ESerialDataFormat same = to == eSerial_Json ? eSerial_Json : eSerial_AsnText;
        if (s_Write(*back, same) != s_Write(*object, same))
            abort();
    }
    for (ESerialDataFormat to : kFormats) {
        try {
            std::unique_ptr<CObjectIStream> in(
                CObjectIStream::CreateFromBuffer(format, data, size));
            std::ostringstream sink;
            std::unique_ptr<CObjectOStream> out(CObjectOStream::Open(to, sink));
            CObjectStreamCopier copier(*in, *out);
            copier.Copy(T::GetTypeInfo());
        } catch (CException&) {
        }
    }
}

typedef void (*FReadWrite)(ESerialDataFormat, const char*, size_t);

// One line per top-level type of a module.
static const FReadWrite kTypes[] = {
    &s_ReadWrite<CPub_set>,
    &s_ReadWrite<CPub_equiv>,
    &s_ReadWrite<CPub>,
    &s_ReadWrite<CCit_art>,
    &s_ReadWrite<CCaldrix_entry>,
    &s_ReadWrite<CUser_object>,
    &s_ReadWrite<CPerson_id>,
    &s_ReadWrite<CDbtag>,
    &s_ReadWrite<CInt_fuzz>,
    &s_ReadWrite<CDate>,
    &s_ReadWrite<CSeq_id>,
    &s_ReadWrite<CSeq_loc>,
    &s_ReadWrite<CTovin_def_line_set>,
    &s_ReadWrite<CTovin_db_mask_info>,
    &s_ReadWrite<CBioSource>,
    &s_ReadWrite<CTovinOutput>,
    &s_ReadWrite<tovinxml2::CTovinOutput2>,
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void) s_Quiet;
    if (size < 1)
        return 0;
    const size_t type_count = sizeof kTypes / sizeof kTypes[0];
    kTypes[(data[0] >> 2) % type_count](kFormats[data[0] & 3],
                                        reinterpret_cast<const char*>(data + 1), size - 1);
    return 0;
}
