// The writer base: call order and the metadata header.

#include <algo/winmask/seq_masker_ostat.hpp>

#include <vector>

namespace vorn {

// Holds a statistics writer to a fixed call order and builds the metadata header that describes
// its output. A state number goes from 0 to 4 as the unit size, the unit counts, the optional
// parameters and the final call come in; each of these calls checks it and hands the real work to
// a do... hook. Thresholds seen on the way are kept and printed in the header, which can be had as
// text lines or as a binary block built from the same lines.
const char* const CSeqMaskerOstat::STAT_ALGO_COMPONENT_NAME =
    "windowmasker-statistics-algorithm-version";
const CSeqMaskerVersion CSeqMaskerOstat::StatAlgoVersion(
    CSeqMaskerOstat::STAT_ALGO_COMPONENT_NAME, 1, 0, 0);

const char* CSeqMaskerOstat::CSeqMaskerOstatException::GetErrCodeString(void) const
{
    return GetErrCode() == eBadState ? "bad state" : CException::GetErrCodeString();
}

CSeqMaskerOstat::CSeqMaskerOstat(const std::string& n, const CSeqMaskerVersion& v)
    : note(n), algo_version(v)
{
}

void CSeqMaskerOstat::setUnitSize(Uint1 k)
{
    if (state != 0) {
        VORN_THROW(CSeqMaskerOstatException, eBadState,
                   "can not set unit size in state " + std::to_string(state));
    }
    doSetUnitSize(k);
    // Moved on after the hook, so a hook that throws leaves the state as it was.
    state = 1;
}

void CSeqMaskerOstat::setUnitCount(Uint4 unit, Uint4 count)
{
    // State 2 is accepted so that counts can be added one after another; the first parameter sets
    // state 3 and closes them.
    if (state != 1 && state != 2) {
        VORN_THROW(CSeqMaskerOstatException, eBadState,
                   "can not set unit count data in state " + std::to_string(state));
    }
    doSetUnitCount(unit, count);
    state = 2;
}

void CSeqMaskerOstat::setParam(const std::string& name, Uint4 value)
{
    if (state != 2 && state != 3) {
        VORN_THROW(CSeqMaskerOstatException, eBadState,
                   "can not set masking parameters in state " + std::to_string(state));
    }
    static const char* const kNames[4] = {"t_low", "t_extend", "t_threshold", "t_high"};
    // The slot order matters: FormatParameters reads slot 0 as t_low and slot 3 as t_high. An
    // unknown name fills no slot but still reaches doSetParam.
    for (int i = 0; i < 4; ++i)
        if (name == kNames[i])
            pvalues[i] = value;
    doSetParam(name, value);
    state = 3;
}

void CSeqMaskerOstat::finalize(void)
{
    if (state != 2 && state != 3) {
        VORN_THROW(CSeqMaskerOstatException, eBadState,
                   "can not finalize data structure in state " + std::to_string(state));
    }
    // Set before the hook runs, so a second call is refused even if doFinalize throws.
    state = 4;
    doFinalize();
}

std::string CSeqMaskerOstat::FormatParameters(void) const
{
    // A t_low of 0 is printed as 1, while t_high is printed as it is.
    return "##parameters:unit=" + std::to_string(unit_size) + " t_low=" +
           std::to_string(pvalues[0] == 0 ? 1 : pvalues[0]) + " t_high=" +
           std::to_string(pvalues[3]);
}

namespace {

std::vector<std::string> s_HeaderLines(const CSeqMaskerOstat& w, const std::string& algo,
                                       const std::string& note)
{
    std::vector<std::string> lines = {"##" + w.GetFormatVersion().Print(), "##" + algo,
                                      w.FormatParameters()};
    if (!note.empty())
        lines.push_back("##note:" + note);
    return lines;
}

}  // namespace

std::string CSeqMaskerOstat::FormatMetaData(void) const
{
    std::string text;
    for (const std::string& line : s_HeaderLines(*this, algo_version.Print(), note))
        text += line + "\n";
    return text;
}

void CSeqMaskerOstat::WriteBinMetaData(std::ostream& os) const
{
    const std::vector<std::string> lines = s_HeaderLines(*this, algo_version.Print(), note);
    // Counts each line with its NUL but not the four bytes of the length itself: lines of 5 and 3
    // characters give 10.
    Uint4 len = 0;
    for (const std::string& line : lines)
        len += Uint4(line.size() + 1);
    os.write(reinterpret_cast<const char*>(&len), sizeof len);
    for (const std::string& line : lines)
        os.write(line.c_str(), std::streamsize(line.size() + 1));
}

}  // namespace vorn
