/*
 * Gives the masker one way to ask how often a unit occurs, whatever file the counts came from. The
 * factory determines the format of the named file and creates the matching reader, which keeps its
 * counts in a unit set of its own. The base class holds the thresholds, the metadata, the format
 * version and the optional bit array that the readers share. A lookup goes through at(), which
 * applies the count limits, or through trueat(), which returns what the unit set reports.
 * Requested thresholds of zero are filled in from the file, so they must be settled before scores
 * are read.
 */
#ifndef ALGO_WINMASK___SEQ_MASKER_ISTAT__HPP
#define ALGO_WINMASK___SEQ_MASKER_ISTAT__HPP

/// @file seq_masker_istat.hpp
/// Unit-count statistics: the common reader interface, the four file
/// formats, the metadata header and the factory that tells them apart.

#include <algo/winmask/seq_masker_uset.hpp>
#include <corelib/version.hpp>
#include <corelib/vornexpt.hpp>
#include <corelib/vornobj.hpp>

#include <memory>
#include <string>
#include <vector>

namespace vorn {

// Adds a prefix to a component version. The base constructor takes no prefix, so it is kept here
// for Print.
class CSeqMaskerVersion : public CComponentVersionInfo
{
public:
    CSeqMaskerVersion(const std::string& component_name, int ver_major, int ver_minor,
                      int patch_level, const std::string& ver_name = std::string(),
                      const std::string& prefix = std::string())
        : CComponentVersionInfo(component_name, ver_major, ver_minor, patch_level, ver_name),
          m_Prefix(prefix) {}

    /// Component name, ":", the prefix and the version number.
    std::string Print(void) const override;

private:
    std::string m_Prefix;
};

class CSeqMaskerIstat : public CObject
{
public:
    /// One bit per possible unit, for skipping windows quickly.
    struct optimization_data {
        // A divisor of 1 gives each unit its own bit and keeps the division by it defined before a
        // reader sets another value. A larger one shrinks the array by that factor, at the price
        // of units sharing a bit.
        Uint4 bit_divisor = 1;
        // The length is not stored, so code that indexes the array cannot check its bounds. Bits
        // are packed 32 to a word, lowest first, as CSeqMaskerCacheBoost reads them. Being a
        // unique_ptr, it also makes the statistics object non-copyable.
        std::unique_ptr<Uint4[]> bit_array;
    };

    // A zero threshold means that none was requested and leaves the choice to the file.
    CSeqMaskerIstat(Uint4 t_threshold, Uint4 t_extend, Uint4 t_high, Uint4 use_max_count,
                    Uint4 t_low, Uint4 use_min_count);

    virtual Uint1 UnitSize(void) const = 0;
    /// The count as a score: below t_low or absent, use_min_count; above
    /// t_high, use_max_count.
    virtual Uint4 at(Uint4 unit) const;
    // The count before the limits of at() are applied. With t_low 10, use_min_count 5, t_high 200
    // and use_max_count 150, a true count of 7 scores 5, one of 300 scores 150 and one of 50 stays
    // 50.
    virtual Uint4 trueat(Uint4 unit) const = 0;

    Uint4 get_threshold(void) const { return t_threshold; }
    Uint4 get_textend(void) const { return t_extend; }
    Uint4 get_max_count(void) const { return t_high; }
    Uint4 get_use_max_count(void) const { return use_max_count; }
    Uint4 get_min_count(void) const { return t_low; }
    Uint4 get_use_min_count(void) const { return use_min_count; }
    Uint4 AmbigUnit(void) const { return ambig_unit; }
    // Null tells the caller that there is no bit array and that no window can be skipped by it.
    // Otherwise the pointer leads into this object and is valid only while the object lives.
    const optimization_data* get_optimization_data(void) const
    {
        return opt_data.bit_array ? &opt_data : nullptr;
    }
    // Can be called without a bit array too; the divisor is then 1 unless a reader has changed it.
    Uint4 GetBitDivisor(void) const { return opt_data.bit_divisor; }
    const std::string& GetMetaData(void) const { return metadata; }
    void SetMetaData(const std::string& note) { metadata = note; }
    const CSeqMaskerVersion& GetStatFmtVersion(void) const { return fmt_version; }
    void SetStatFmtVersion(const CSeqMaskerVersion& v) { fmt_version = v; }

protected:
    /// The file's t_low wins over a smaller requested one.
    void set_min_count(Uint4 file_t_low);
    /// The file's four values where none was requested, then the defaults
    /// of the two count limits.
    void x_ApplyFileValues(Uint4 file_t_low, Uint4 file_t_extend, Uint4 file_t_threshold,
                           Uint4 file_t_high);
    // The two replacement counts, use_max_count and use_min_count, are not among the four values
    // x_ApplyFileValues takes from a file, so they need defaults of their own. These should follow
    // the thresholds, which have to be final first.
    void x_ApplyCountDefaults(void);

    Uint4 t_threshold;
    Uint4 t_extend;
    Uint4 t_high;
    Uint4 use_max_count;
    Uint4 t_low;
    Uint4 use_min_count;
    std::string metadata;
    Uint4 ambig_unit;
    optimization_data opt_data;
    CSeqMaskerVersion fmt_version;
};

// Text format held in the simple unit set. Like the other readers it supplies just the unit size
// and the true count, and inherits the limits from the base class.
class CSeqMaskerIstatAscii : public CSeqMaskerIstat
{
public:
    // Each reader nests its own Exception with its own codes, so a handler must name the reader's
    // class or catch the common base CException. The same numeric code means different things in
    // different readers.
    class Exception : public CException
    {
    public:
        enum EErrCode : int { eOpen, eSyntax, eParam };
        const char* GetErrCodeString(void) const override;
        VORN_EXCEPTION_DEFAULT(Exception, CException);
    };

    // The text readers take the length of the metadata header in lines, the binary ones in bytes
    // through skip; 0 means that the data starts at once.
    CSeqMaskerIstatAscii(const std::string& name, Uint4 t_threshold, Uint4 t_extend,
                         Uint4 t_high, Uint4 use_max_count, Uint4 t_low, Uint4 use_min_count,
                         Uint4 header_lines = 0);
    Uint1 UnitSize(void) const override { return uset.get_unit_size(); }
    Uint4 trueat(Uint4 unit) const override { return uset.get_info(unit); }

private:
    CSeqMaskerUsetSimple uset;
};

// Binary format held in the array unit set. A header block, if there is one, is passed over by its
// byte length.
class CSeqMaskerIstatBin : public CSeqMaskerIstat
{
public:
    class Exception : public CException
    {
    public:
        enum EErrCode : int { eOpen, eFormat };
        const char* GetErrCodeString(void) const override;
        VORN_EXCEPTION_DEFAULT(Exception, CException);
    };

    CSeqMaskerIstatBin(const std::string& name, Uint4 t_threshold, Uint4 t_extend,
                       Uint4 t_high, Uint4 use_max_count, Uint4 t_low, Uint4 use_min_count,
                       size_t skip = 0);
    Uint1 UnitSize(void) const override { return uset.get_unit_size(); }
    Uint4 trueat(Uint4 unit) const override { return uset.get_info(unit); }

private:
    CSeqMaskerUsetArray uset;
};

// Text form of the hashed statistics; it shares the unit set type with the binary form, so a
// change to CSeqMaskerUsetHash affects both.
class CSeqMaskerIstatOAscii : public CSeqMaskerIstat
{
public:
    class Exception : public CException
    {
    public:
        enum EErrCode : int { eOpen, eBadHashParam, eBadParam, eFormat, eAlloc };
        const char* GetErrCodeString(void) const override;
        VORN_EXCEPTION_DEFAULT(Exception, CException);
    };

    CSeqMaskerIstatOAscii(const std::string& name, Uint4 t_threshold, Uint4 t_extend,
                          Uint4 t_high, Uint4 use_max_count, Uint4 t_low,
                          Uint4 use_min_count, Uint4 header_lines = 0);
    Uint1 UnitSize(void) const override { return uset.get_unit_size(); }
    Uint4 trueat(Uint4 unit) const override { return uset.get_info(unit); }

private:
    CSeqMaskerUsetHash uset;
};

// Binary form of the hashed statistics, and the one reader whose constructor takes use_ba. The
// factory accepts that flag for any format, but has no parameter to hand it to in the others.
class CSeqMaskerIstatOBinary : public CSeqMaskerIstat
{
public:
    class Exception : public CException
    {
    public:
        enum EErrCode : int { eOpen, eBadHashParam, eBadParam, eFormat, eAlloc };
        const char* GetErrCodeString(void) const override;
        VORN_EXCEPTION_DEFAULT(Exception, CException);
    };

    CSeqMaskerIstatOBinary(const std::string& name, Uint4 t_threshold, Uint4 t_extend,
                           Uint4 t_high, Uint4 use_max_count, Uint4 t_low,
                           Uint4 use_min_count, bool use_ba = true, size_t skip = 0);
    Uint1 UnitSize(void) const override { return uset.get_unit_size(); }
    Uint4 trueat(Uint4 unit) const override { return uset.get_info(unit); }

private:
    CSeqMaskerUsetHash uset;
};

class CSeqMaskerIstatFactory
{
public:
    enum EStatType { eAscii = 0, eBinary, eOAscii, eOBinary, eUnknown };

    // Separate from the readers' exceptions, so a failure to recognise or create a format can be
    // told from an error raised inside a particular reader.
    class Exception : public CException
    {
    public:
        enum EErrCode : int { eUnknownFormat, eCreateFail, eOpen };
        const char* GetErrCodeString(void) const override;
        VORN_EXCEPTION_DEFAULT(Exception, CException);
    };

    /// Appends the header lines found to `lines`; `skip` is the byte length
    /// of a binary header block.
    static EStatType DiscoverStatType(const std::string& name, std::vector<std::string>& lines,
                                      size_t& skip);
    // For callers that need just the format and have no use for the header lines or the header's
    // length.
    static EStatType DiscoverStatType(const std::string& name);

    /// Zero thresholds take the file's values.
    static CRef<CSeqMaskerIstat> create(const std::string& name, Uint4 t_threshold,
                                        Uint4 t_extend, Uint4 t_high, Uint4 use_max_count,
                                        Uint4 t_low, Uint4 use_min_count, bool use_ba);
};

/// The value of the first "note" header line; empty when there is none.
std::string ExtractMetaDataStr(const std::vector<std::string>& lines);
/// Leaves `version` alone when no well-formed version line is found.
void ExtractStatAlgoVersion(const std::vector<std::string>& lines, CSeqMaskerVersion& version);

}  // namespace vorn

#endif
