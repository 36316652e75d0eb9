#ifndef SERIAL___DELAYBUF__HPP
#define SERIAL___DELAYBUF__HPP

/// @file delaybuf.hpp
/// The still encoded bytes of one member or variant that was not parsed
/// when its object was read; parsed on first use.

#include <corelib/vornobj.hpp>
#include <serial/serialdef.hpp>
#include <memory>

namespace vorn {

class CByteSource;
class CItemInfo;

class CDelayBuffer
{
public:
    CDelayBuffer(void) {}
    ~CDelayBuffer(void);

    bool Delayed(void) const { return m_Info.get() != 0; }
    explicit operator bool(void) const { return Delayed(); }

    /// Parses the held bytes, if any, into their object.
    void Update(void)
    {
        if (m_Info) {
            DoUpdate();
        }
    }
    /// On failure the bytes stay held and a later access tries again.
    void DoUpdate(void);
    /// Drops the held bytes unparsed.
    void Forget(void);

    void SetData(const CItemInfo* itemInfo, TObjectPtr object,
                 ESerialDataFormat dataFormat, int flags, CByteSource& source);

    /// The index of the held member or variant; 0 when nothing is held.
    TMemberIndex GetIndex(void) const;
    ESerialDataFormat GetDataFormat(void) const;
    CByteSource& GetSource(void) const;

private:
    struct SInfo
    {
        SInfo(const CItemInfo* itemInfo, TObjectPtr object,
              ESerialDataFormat dataFormat, int flags, CByteSource& source);
        ~SInfo(void);
        const CItemInfo*  m_ItemInfo;
        TObjectPtr        m_Object;
        ESerialDataFormat m_DataFormat;
        int               m_Flags;
        CRef<CByteSource> m_Source;
    };

    CDelayBuffer(const CDelayBuffer&) = delete;
    CDelayBuffer& operator=(const CDelayBuffer&) = delete;

    std::unique_ptr<SInfo> m_Info;
};

} // namespace vorn

#endif
