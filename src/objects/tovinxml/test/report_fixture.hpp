#ifndef OBJECTS_TOVINXML_TEST___REPORT_FIXTURE__HPP
#define OBJECTS_TOVINXML_TEST___REPORT_FIXTURE__HPP

// Parts of the small reports of both XML report modules, whose HSPs and
// statistics name their members alike.

#include <corelib/vornobj.hpp>

namespace report_fixture {

/// The one HSP of a small report: seven residues aligned.
template <class THsp>
vorn::CRef<THsp> SmallHsp(void)
{
    vorn::CRef<THsp> hsp(new THsp);
    hsp->SetNum(1);
    hsp->SetBit_score(45.5);
    hsp->SetScore(110);
    hsp->SetEvalue(1.5e-07);
    hsp->SetQuery_from(3);
    hsp->SetQuery_to(9);
    hsp->SetHit_from(1);
    hsp->SetHit_to(7);
    hsp->SetIdentity(5);
    hsp->SetPositive(6);
    hsp->SetGaps(0);
    hsp->SetAlign_len(7);
    hsp->SetQseq("MKVLAAG");
    hsp->SetHseq("MKVIAEG");
    hsp->SetMidline("MKV+A G");
    return hsp;
}

/// Statistics whose database length needs more than 32 bits.
template <class TStatistics, class TDbNum, class TEffSpace>
void SmallStatistics(TStatistics& st, TDbNum db_num, TEffSpace eff_space)
{
    st.SetDb_num(db_num);
    st.SetDb_len(5000000000LL);
    st.SetHsp_len(10);
    st.SetEff_space(eff_space);
    st.SetKappa(0.041);
    st.SetLambda(0.267);
    st.SetEntropy(0.14);
}

} // namespace report_fixture

#endif
