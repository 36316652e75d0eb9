/*
 * Lets objects be written to and read from standard streams with << and >>, with the serialization
 * settings kept in the stream itself. The settings are packed as bit groups into one iword slot,
 * whose index is shared by all streams of the process. Manipulators replace their own group and
 * leave the others alone, and the getters decode a group, giving a default for zero or an invalid
 * pattern. WriteObject and ReadObject open a temporary object stream in the chosen format, copy
 * the settings to it and transfer one object. A format therefore has to be set on the stream
 * before the first object goes through it.
 */
#include <serial/serial.hpp>
#include <serial/objistrxml.hpp>
#include <serial/objostrxml.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>
#include <serial/objectinfo.hpp>
#include <serial/serialobject.hpp>
#include "serial_settings.hpp"

#include <atomic>
#include <memory>
#include <istream>
#include <mutex>
#include <ostream>

namespace vorn {

namespace {

// Layout of the settings word. The groups must not overlap, because s_Set clears a whole group
// before it stores a value. A group of zero means that nothing was chosen, which is also the state
// of a new stream, as iword slots start at 0.
enum : unsigned long {
    fSerial_FormatMask     = 0xf,
    fSerial_VerifyMask     = 0x700,
    fSerial_VerifyNo       = 0x100,
    fSerial_VerifyYes      = 0x200,
    fSerial_VerifyDefValue = 0x400,
    fSerial_SkipMembersMask = 0x1800,
    fSerial_SkipMembersNo   = 0x800,
    fSerial_SkipMembersYes  = 0x1000,
    fSerial_SkipVariantsMask = 0x6000,
    fSerial_SkipVariantsNo   = 0x2000,
    fSerial_SkipVariantsYes  = 0x4000,
    fSerial_EncodingMask   = 0xff0000,
    fSerial_FlagsMask      = 0xff000000UL
};

std::mutex       s_IndexMutex;
std::atomic<int> s_IndexReady(0);
int              s_Index = 0;

long& s_Word(std::ios& io)
{
    // Double-checked setup: the index must be allocated once, or streams would keep their settings
    // in different slots. The release store publishes s_Index, and the acquire load guarantees
    // that a thread seeing 1 also sees the index. The relaxed load is enough under the mutex.
    if (!s_IndexReady.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> guard(s_IndexMutex);
        if (!s_IndexReady.load(std::memory_order_relaxed)) {
            s_Index = std::ios_base::xalloc();
            s_IndexReady.store(1, std::memory_order_release);
        }
    }
    return io.iword(s_Index);
}

unsigned long s_Get(std::ios& io)
{
    return (unsigned long) s_Word(io);
}

void s_Set(std::ios& io, unsigned long mask, unsigned long value)
{
    long& w = s_Word(io);
    // The value is not masked, so it must lie within the mask. Example: in 0x102, setting
    // verification to yes clears 0x700 and adds 0x200, which gives 0x202 with the format bits
    // untouched.
    w = long(((unsigned long) w & ~mask) | value);
}

unsigned long s_FormatBit(ESerialDataFormat format)
{
    switch (format) {
    case eSerial_AsnText:   return 1;
    case eSerial_AsnBinary: return 2;
    case eSerial_Xml:       return 4;
    case eSerial_Json:      return 8;
    default:                return 0;
    }
}

// The yes/no pair of a three-state setting: 0 for default and anything else
unsigned long s_NoYes(int value, unsigned long no, unsigned long yes)
{
    // The sticky values Never and Always are stored as plain no and yes, so a stream does not
    // remember that they were sticky.
    switch (value) {
    case eSerialSkipUnknown_No:
    case eSerialSkipUnknown_Never:
        return no;
    case eSerialSkipUnknown_Yes:
    case eSerialSkipUnknown_Always:
        return yes;
    default:
        return 0;
    }
}

ESerialSkipUnknown s_ReadSkip(unsigned long bits, unsigned long no,
                              unsigned long yes)
{
    // If both bits or neither are set, the result is Default.
    if (bits == no) {
        return eSerialSkipUnknown_No;
    }
    if (bits == yes) {
        return eSerialSkipUnknown_Yes;
    }
    return eSerialSkipUnknown_Default;
}

} // namespace


void MSerial_Flags::SetFlags(std::ios& io) const
{
    s_Set(io, m_Mask, m_Value);
}

void MSerial_Flags::SetFormatFlags(unsigned long flags)
{
    // The low eight bits of flags are kept, in the top byte of the group: 0x105 is stored as
    // 0x05000000.
    m_Value = (m_Value & ~(unsigned long) fSerial_FlagsMask) |
        ((flags << 24) & fSerial_FlagsMask);
}

bool MSerial_Flags::HasSerialFormatting(std::ios& io)
{
    // Exactly one format bit must be set; zero and combinations do not count as a format.
    unsigned long f = s_Get(io) & fSerial_FormatMask;
    return f == 1  ||  f == 2  ||  f == 4  ||  f == 8;
}

std::ostream& operator<<(std::ostream& out, const MSerial_Flags& obj)
{
    // No characters are written. The setting stays on the stream for all later objects until it is
    // replaced, unlike a field width.
    obj.SetFlags(out);
    return out;
}

std::istream& operator>>(std::istream& in, const MSerial_Flags& obj)
{
    obj.SetFlags(in);
    return in;
}

MSerial_Format::MSerial_Format(ESerialDataFormat format, unsigned int flags)
    : MSerial_Flags(fSerial_FormatMask | fSerial_FlagsMask,
                    s_FormatBit(format) |
                    ((((unsigned long) flags) << 24) & fSerial_FlagsMask))
{
}

MSerial_VerifyData::MSerial_VerifyData(ESerialVerifyData verify)
    : MSerial_Flags(fSerial_VerifyMask, 0)
{
    // As with the skip settings, the sticky variants fold into their plain forms. Default leaves
    // the value at 0, which clears the group when applied.
    switch (verify) {
    case eSerialVerifyData_No:
    case eSerialVerifyData_Never:
        m_Value = fSerial_VerifyNo;
        break;
    case eSerialVerifyData_Yes:
    case eSerialVerifyData_Always:
        m_Value = fSerial_VerifyYes;
        break;
    case eSerialVerifyData_DefValue:
    case eSerialVerifyData_DefValueAlways:
        m_Value = fSerial_VerifyDefValue;
        break;
    default:
        break;
    }
}

MSerial_SkipUnknownMembers::MSerial_SkipUnknownMembers(ESerialSkipUnknown skip)
    : MSerial_Flags(fSerial_SkipMembersMask,
                    s_NoYes(skip, fSerial_SkipMembersNo, fSerial_SkipMembersYes))
{
}

MSerial_SkipUnknownVariants::MSerial_SkipUnknownVariants(ESerialSkipUnknown skip)
    : MSerial_Flags(fSerial_SkipVariantsMask,
                    s_NoYes(skip, fSerial_SkipVariantsNo, fSerial_SkipVariantsYes))
{
}

MSerialXml_DefaultStringEncoding::MSerialXml_DefaultStringEncoding(EEncoding encoding)
    : MSerial_Flags(fSerial_EncodingMask,
                    (int(encoding) >= 1  &&  int(encoding) <= 4)
                    ? ((unsigned long) encoding << 16) : 0)
{
}

std::ios& MSerial_None(std::ios& io)
{
    // Clears every group at once, the format included, so a format has to be chosen again before
    // the next object.
    s_Word(io) = 0;
    return io;
}

std::ios& MSerial_VerifyDefault(std::ios& io)
{
    s_Set(io, fSerial_VerifyMask, 0);
    return io;
}

std::ios& MSerial_VerifyNo(std::ios& io)
{
    s_Set(io, fSerial_VerifyMask, fSerial_VerifyNo);
    return io;
}

std::ios& MSerial_VerifyYes(std::ios& io)
{
    s_Set(io, fSerial_VerifyMask, fSerial_VerifyYes);
    return io;
}

std::ios& MSerial_VerifyDefValue(std::ios& io)
{
    s_Set(io, fSerial_VerifyMask, fSerial_VerifyDefValue);
    return io;
}

ESerialDataFormat GetSerialDataFormat(std::ios& io)
{
    switch (s_Get(io) & fSerial_FormatMask) {
    case 1: return eSerial_AsnText;
    case 2: return eSerial_AsnBinary;
    case 4: return eSerial_Xml;
    case 8: return eSerial_Json;
    default: return eSerial_None;
    }
}

ESerialVerifyData GetSerialVerifyData(std::ios& io)
{
    switch (s_Get(io) & fSerial_VerifyMask) {
    case fSerial_VerifyNo:       return eSerialVerifyData_No;
    case fSerial_VerifyYes:      return eSerialVerifyData_Yes;
    case fSerial_VerifyDefValue: return eSerialVerifyData_DefValue;
    default:                     return eSerialVerifyData_Default;
    }
}

ESerialSkipUnknown GetSerialSkipUnknownMembers(std::ios& io)
{
    return s_ReadSkip(s_Get(io) & fSerial_SkipMembersMask,
                      fSerial_SkipMembersNo, fSerial_SkipMembersYes);
}

ESerialSkipUnknown GetSerialSkipUnknownVariants(std::ios& io)
{
    return s_ReadSkip(s_Get(io) & fSerial_SkipVariantsMask,
                      fSerial_SkipVariantsNo, fSerial_SkipVariantsYes);
}

int GetSerialStringEncoding(std::ios& io)
{
    int e = int((s_Get(io) & fSerial_EncodingMask) >> 16);
    // The group has room for eight bits, so the range is checked again on the way out.
    return (e >= 1  &&  e <= 4) ? e : 0;
}

unsigned int GetSerialFormatFlags(std::ios& io)
{
    return unsigned((s_Get(io) & fSerial_FlagsMask) >> 24);
}


namespace {
// Number of warnings still to be given in this process, shared by all threads.
std::atomic<int> s_FormatFlagsWarnings(1);

// Values 1 to 4 go to the stream as they are, anything else as 0.
template<class TStream>
void s_SetXmlEncoding(TStream& stream, int encoding)
{
    // Zero stands for no choice, so it is passed on as well and not skipped.
    stream.SetDefaultStringEncoding(encoding >= 1  &&  encoding <= 4
                                    ? EEncoding(encoding) : EEncoding(0));
}
} // namespace

std::ostream& WriteObject(std::ostream& out, TConstObjectPtr object, TTypeInfo type)
{
    // The object stream does not own `out`. It lives for this one object and is destroyed on
    // return, also when writing throws.
    std::unique_ptr<CObjectOStream> os(
        CObjectOStream::Open(GetSerialDataFormat(out), out, eNoOwnership));
    os->SetVerifyData(GetSerialVerifyData(out));
    os->SetFormattingFlags(GetSerialFormatFlags(out));
    // The format is asked of the opened stream, since the cast below is valid only if that really
    // is the XML class.
    if (os->GetDataFormat() == eSerial_Xml) {
        s_SetXmlEncoding(static_cast<CObjectOStreamXml&>(*os),
                         GetSerialStringEncoding(out));
    }
    os->Write(object, type);
    return out;
}

std::istream& ReadObject(std::istream& in, TObjectPtr object, TTypeInfo type)
{
    std::unique_ptr<CObjectIStream> is(
        CObjectIStream::Open(GetSerialDataFormat(in), in, eNoOwnership));
    // A sticky value already in force on the new object stream wins over the setting stored in
    // `in`.
    if (!IsStickySetting(is->GetVerifyData())) {
        ESerialVerifyData verify = GetSerialVerifyData(in);
        // Default on the stream means no choice was made there, so the general default for reading
        // is put in its place.
        is->SetVerifyData(verify == eSerialVerifyData_Default
                          ? CObjectIStream::x_GetVerifyDataDefault() : verify);
    }
    if (!IsStickySetting(is->UpdateSkipUnknownMembers())) {
        is->SetSkipUnknownMembers(GetSerialSkipUnknownMembers(in));
    }
    if (!IsStickySetting(is->UpdateSkipUnknownVariants())) {
        is->SetSkipUnknownVariants(GetSerialSkipUnknownVariants(in));
    }
    // The load keeps the counter from being lowered on each later call. If two threads both see 1,
    // fetch_sub returns 1 to one and 0 to the other, so a single warning appears.
    if (GetSerialFormatFlags(in) != 0  &&  s_FormatFlagsWarnings.load() > 0  &&
        s_FormatFlagsWarnings.fetch_sub(1) > 0) {
        ERR_POST_XX(803, 9, Warning << "ReadObject: ignoring unknown formatting flags");
    }
    if (is->GetDataFormat() == eSerial_Xml) {
        s_SetXmlEncoding(static_cast<CObjectIStreamXml&>(*is),
                         GetSerialStringEncoding(in));
    }
    is->Read(object, type);
    return in;
}

std::ostream& operator<<(std::ostream& out, const CSerialObject& obj)
{
    // The type comes from the object itself, so a reference to a base class still writes the
    // actual class.
    return WriteObject(out, &obj, obj.GetThisTypeInfo());
}

std::ostream& operator<<(std::ostream& out, const CConstObjectInfo& obj)
{
    return WriteObject(out, obj.GetObjectPtr(), obj.GetTypeInfo());
}

std::istream& operator>>(std::istream& in, CSerialObject& obj)
{
    return ReadObject(in, &obj, obj.GetThisTypeInfo());
}

std::istream& operator>>(std::istream& in, const CObjectInfo& obj)
{
    // The info object is a handle to type and data: it can be const while the object it points to
    // is filled.
    return ReadObject(in, obj.GetObjectPtr(), obj.GetTypeInfo());
}

} // namespace vorn
