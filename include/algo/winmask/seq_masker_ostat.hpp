#ifndef ALGO_WINMASK___SEQ_MASKER_OSTAT__HPP
#define ALGO_WINMASK___SEQ_MASKER_OSTAT__HPP

/// @file seq_masker_ostat.hpp
/// The base of unit-count statistics writers: the order of their calls and
/// the metadata header the readers interpret.

#include <algo/winmask/seq_masker_istat.hpp>

#include <ostream>
#include <string>

namespace vorn {

class CSeqMaskerOstat
{
public:
    class CSeqMaskerOstatException : public CException
    {
    public:
        enum EErrCode : int { eBadState };
        const char* GetErrCodeString(void) const override;
        VORN_EXCEPTION_DEFAULT(CSeqMaskerOstatException, CException);
    };

    static const char* const STAT_ALGO_COMPONENT_NAME;
    static const CSeqMaskerVersion StatAlgoVersion;

    explicit CSeqMaskerOstat(const std::string& note = std::string(),
                             const CSeqMaskerVersion& algo_version = StatAlgoVersion);
    virtual ~CSeqMaskerOstat(void) {}

    void setUnitSize(Uint1 k);
    void setUnitCount(Uint4 unit, Uint4 count);
    /// "t_low", "t_extend", "t_threshold" and "t_high" are kept for the
    /// header; every name goes to the writer's hook.
    void setParam(const std::string& name, Uint4 value);
    void finalize(void);

    std::string FormatParameters(void) const;
    std::string FormatMetaData(void) const;
    void WriteBinMetaData(std::ostream& os) const;

    virtual CSeqMaskerVersion GetFormatVersion(void) const = 0;

protected:
    virtual void doSetUnitSize(Uint4 k) { unit_size = Uint1(k); }
    virtual void doSetUnitCount(Uint4 unit, Uint4 count) = 0;
    virtual void doSetParam(const std::string& name, Uint4 value) = 0;
    virtual void doFinalize(void) {}

    std::string note;
    Uint1 unit_size = 0;
    Uint4 pvalues[4] = {0, 0, 0, 0};
    CSeqMaskerVersion algo_version;

private:
    int state = 0;
};

}  // namespace vorn

#endif
