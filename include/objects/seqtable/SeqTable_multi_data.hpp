#ifndef OBJECTS_SEQTABLE___SEQTABLE_MULTI_DATA__HPP
#define OBJECTS_SEQTABLE___SEQTABLE_MULTI_DATA__HPP

/// @file SeqTable_multi_data.hpp
/// The values of a table column in any of their storage forms: read by
/// position with exact conversion, and rewritten into another form.

#include <objects/seqtable/SeqTable_multi_data_.hpp>
#include <corelib/vorn_param.hpp>
#include <serial/objhook.hpp>

#include <string>
#include <vector>

namespace vorn {
namespace objects {

VORN_PARAM_DECL(bool, OBJECTS, SEQ_TABLE_RESERVE);

class CSeqTable_multi_data;

/// Running sums of "int-delta" values, by blocks of 128.
class CIntDeltaSumCache : public CObject
{
public:
    virtual Int4 GetDeltaSum4(const CSeqTable_multi_data& deltas, size_t index);
    virtual Int8 GetDeltaSum8(const CSeqTable_multi_data& deltas, size_t index);
};

/// The sums of one cache: those of the known blocks, and the running sums
/// within the one block visited last.
template<class TSum>
struct SDeltaSums {
    enum { kBlockSize = 128 };
    explicit SDeltaSums(size_t size)
        : m_Blocks((size + kBlockSize - 1) / kBlockSize), m_BlocksFilled(0),
          m_CacheBlockIndex(size_t(-1)) {}
    std::vector<TSum> m_Blocks;
    size_t            m_BlocksFilled;
    TSum              m_CacheBlockInfo[kBlockSize];
    size_t            m_CacheBlockIndex;
};

class CInt4DeltaSumCache : public CIntDeltaSumCache
{
public:
    enum { kBlockSize = 128 };
    explicit CInt4DeltaSumCache(size_t size) : m_Sums(size) {}
    Int4 GetDeltaSum4(const CSeqTable_multi_data& deltas, size_t index) override;

private:
    SDeltaSums<Int4> m_Sums;
};

class CInt8DeltaSumCache : public CIntDeltaSumCache
{
public:
    enum { kBlockSize = 128 };
    explicit CInt8DeltaSumCache(size_t size) : m_Sums(size) {}
    Int8 GetDeltaSum8(const CSeqTable_multi_data& deltas, size_t index) override;

private:
    SDeltaSums<Int8> m_Sums;
};

class CSeqTable_multi_data : public CSeqTable_multi_data_Base
{
    typedef CSeqTable_multi_data_Base Tparent;
public:
    CSeqTable_multi_data(void) {}
    ~CSeqTable_multi_data(void) {}

    E_Choice GetValueType(void) const;
    bool CanGetInt(void) const;
    bool CanGetReal(void) const;
    /// Bytes a stored integer takes; 0 for values that are not integers.
    size_t GetIntSize(void) const;
    size_t GetSize(void) const;

    const std::string* GetStringPtr(size_t index) const;
    const std::vector<char>* GetBytesPtr(size_t index) const;

    bool TryGetBool(size_t index, bool& v) const;
    bool TryGetInt1(size_t index, Int1& v) const;
    bool TryGetInt2(size_t index, Int2& v) const;
    bool TryGetInt4(size_t index, int& v) const;
    bool TryGetInt8(size_t index, Int8& v) const;
    bool TryGetReal(size_t index, double& v) const;
    /// As the plain getters, but reals are rounded half away from zero.
    bool TryGetInt1WithRounding(size_t index, Int1& v) const;
    bool TryGetInt2WithRounding(size_t index, Int2& v) const;
    bool TryGetInt4WithRounding(size_t index, int& v) const;
    bool TryGetInt8WithRounding(size_t index, Int8& v) const;

    void ChangeTo(E_Choice type);
    void ChangeToInt1(void);
    void ChangeToInt2(void);
    void ChangeToInt4(void);
    void ChangeToInt8(void);
    void ChangeToReal(void);
    void ChangeToInt_delta(void);
    void ChangeToInt_scaled(int mul, int add);
    void ChangeToReal_scaled(double mul, double add);
    void ChangeToBit(void);
    void ChangeToBit_bvector(void);
    void ChangeToString(const std::string* omitted_value = 0);
    void ChangeToBytes(const std::vector<char>* omitted_value = 0);
    void ChangeToCommon_string(const std::string* omitted_value = 0);
    void ChangeToCommon_bytes(const std::vector<char>* omitted_value = 0);

    void ResetSelection(void) override;
    /// After a read, and after editing nested values in place.
    void x_ResetCache(void);
    void PostRead(void) { x_ResetCache(); }

    bool x_TryGetInt8(size_t index, Int8& v, const char* type_name) const;
    CIntDeltaSumCache& x_GetIntDeltaCache(void) const;

    /// Reserves room for a column's values before they are read.
    class CReserveHook : public CPreReadChoiceVariantHook
    {
    public:
        void PreReadChoiceVariant(CObjectIStream& in, const CObjectInfoCV& variant) override;
    };
    static void InstallReadHooks(TTypeInfo type);
    /// The most values reserved ahead: the row count comes from the input.
    static constexpr size_t kMaxReserve = size_t(1) << 22;

private:
    CSeqTable_multi_data(const CSeqTable_multi_data&) = delete;
    CSeqTable_multi_data& operator=(const CSeqTable_multi_data&) = delete;

    template<class TValue, class TGetter>
    void x_Collect(std::vector<TValue>& values, TGetter getter) const;

    mutable CRef<CIntDeltaSumCache> m_Cache;
};

} // namespace objects
} // namespace vorn

#endif
