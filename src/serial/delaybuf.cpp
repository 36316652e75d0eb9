/*
 * Holds unparsed input for one item of an object until its value is wanted. SetData records where
 * the bytes are and how to parse them, DoUpdate parses them into the object, and Forget drops the
 * record unparsed. An empty m_Info means nothing is pending; the index and format getters check
 * for that, while GetSource and DoUpdate need a record to be present.
 */
#include <serial/delaybuf.hpp>
#include <serial/impl/item.hpp>
#include <serial/objistr.hpp>
#include <util/bytesrc.hpp>

namespace vorn {

CDelayBuffer::SInfo::SInfo(const CItemInfo* itemInfo, TObjectPtr object,
                           ESerialDataFormat dataFormat, int flags,
                           CByteSource& source)
    : m_ItemInfo(itemInfo), m_Object(object), m_DataFormat(dataFormat),
      m_Flags(flags), m_Source(&source)
{
}

CDelayBuffer::SInfo::~SInfo(void)
{
}

CDelayBuffer::~CDelayBuffer(void)
{
}

void CDelayBuffer::Forget(void)
{
    m_Info.reset();
}

void CDelayBuffer::SetData(const CItemInfo* itemInfo, TObjectPtr object,
                           ESerialDataFormat dataFormat, int flags,
                           CByteSource& source)
{
    m_Info.reset(new SInfo(itemInfo, object, dataFormat, flags, source));
}

TMemberIndex CDelayBuffer::GetIndex(void) const
{
    return m_Info ? m_Info->m_ItemInfo->GetIndex() : kNoItemIndex;
}

ESerialDataFormat CDelayBuffer::GetDataFormat(void) const
{
    return m_Info ? m_Info->m_DataFormat : eSerial_None;
}

CByteSource& CDelayBuffer::GetSource(void) const
{
    return *m_Info->m_Source;
}

void CDelayBuffer::DoUpdate(void)
{
    SInfo& info = *m_Info;
    CByteSource& source = *info.m_Source;
    std::unique_ptr<CObjectIStream> in(CObjectIStream::Create(info.m_DataFormat, source));
    in->SetFlags(in->GetFlags() | info.m_Flags);
    info.m_ItemInfo->UpdateDelayedBuffer(*in, info.m_Object);
    // The stream goes first, before the record that names its source.
    in.reset();
    m_Info.reset();
}

} // namespace vorn
