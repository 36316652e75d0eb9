#ifndef ALGO_WINMASK___SEQ_MASKER_USET__HPP
#define ALGO_WINMASK___SEQ_MASKER_USET__HPP

/// @file seq_masker_uset.hpp
/// Unit counts held sorted, as a pair table or as hash and values tables.
/// A unit and its reverse complement are one entry, the smaller of the two.

#include <corelib/vornexpt.hpp>
#include <corelib/vornstr.hpp>

#include <memory>
#include <vector>

namespace vorn {

class CSeqMaskerUtil
{
public:
    /// The number of the 32 bits of `mask` equal to `bit` (0, or else 1).
    static Uint1 BitCount(Uint4 mask, Uint1 bit = 1);
    static Uint4 reverse_complement(Uint4 unit, Uint1 unit_size);
    static Uint4 canonical(Uint4 unit, Uint1 unit_size)
    {
        const Uint4 rc = reverse_complement(unit, unit_size);
        return rc < unit ? rc : unit;
    }
};

class CSeqMaskerUsetSimple
{
public:
    class Exception : public CException
    {
    public:
        enum EErrCode : int { eBadOrder, eSizeMismatch };
        const char* GetErrCodeString(void) const override;
        VORN_EXCEPTION_DEFAULT(Exception, CException);
    };

    explicit CSeqMaskerUsetSimple(Uint1 unit_size = 15) : unit_size(unit_size) {}
    Uint1 get_unit_size(void) const { return unit_size; }
    void set_unit_size(Uint1 k) { unit_size = k; }
    void add_info(Uint4 unit, Uint4 count);
    Uint4 get_info(Uint4 unit) const;

private:
    Uint1 unit_size;
    std::vector<Uint4> units;
    std::vector<Uint4> counts;
};

class CSeqMaskerUsetArray
{
public:
    class Exception : public CException
    {
    public:
        enum EErrCode : int { eSizeOdd };
        const char* GetErrCodeString(void) const override;
        VORN_EXCEPTION_DEFAULT(Exception, CException);
    };

    Uint1 get_unit_size(void) const { return unit_size; }
    void set_unit_size(Uint1 k) { unit_size = k; }
    /// Takes the words (unit, count, unit, count, ...) over.
    void add_info(std::unique_ptr<Uint4[]> words, Uint4 n);
    Uint4 get_info(Uint4 unit) const;

private:
    Uint1 unit_size = 0;
    Uint4 nunits = 0;
    std::unique_ptr<Uint4[]> unit_data;
};

class CSeqMaskerUsetHash
{
public:
    class Exception : public CException
    {
    public:
        enum EErrCode : int { eBadIndex };
        const char* GetErrCodeString(void) const override;
        VORN_EXCEPTION_DEFAULT(Exception, CException);
    };

    Uint1 get_unit_size(void) const { return unit_size; }
    void set_unit_size(Uint1 k) { unit_size = k; }
    void add_ht_info(Uint1 key_size, Uint1 offset, Uint1 shift, std::unique_ptr<Uint4[]> table);
    void add_vt_info(Uint4 values_size, std::unique_ptr<Uint2[]> table);
    Uint4 get_info(Uint4 unit) const;

private:
    Uint1 unit_size = 0;
    Uint1 key_size = 0;
    Uint1 offset = 0;
    Uint1 shift = 0;
    Uint4 values_size = 0;
    Uint4 count_mask = 0;
    std::unique_ptr<Uint4[]> ht;
    std::unique_ptr<Uint2[]> vt;
};

}  // namespace vorn

#endif
