#ifndef UTIL_SEQUTIL___SEQUTIL_CONVERT_IMP__HPP
#define UTIL_SEQUTIL___SEQUTIL_CONVERT_IMP__HPP

// The raw-buffer conversions behind CSeqConvert.

#include <util/sequtil/sequtil_convert.hpp>

#include <memory>
#include <vector>

namespace vorn {

class CSeqConvert_imp
{
public:
    typedef CSeqUtil::TCoding TCoding;

    static SIZE_TYPE Convert(const char* src, TCoding src_coding, TSeqPos pos,
                             TSeqPos length, char* dst, TCoding dst_coding);
    static SIZE_TYPE Subseq(const char* src, TCoding coding, TSeqPos pos, TSeqPos length,
                            char* dst);
    static SIZE_TYPE Pack(const char* src, TSeqPos length, TCoding src_coding, char* dst,
                          TCoding& dst_coding);
    static SIZE_TYPE Pack(const char* src, TSeqPos length, TCoding src_coding,
                          CSeqConvert::IPackTarget& dst);

private:
    static bool x_HasAmbig(const char* src, TCoding coding, TSeqPos length);

    /// Chooses the cheapest chain of segments in one pass: A is the cheapest
    /// arrangement whose newest run takes the run's best coding, B the
    /// cheapest whose newest run takes the wide coding.
    class CPacker
    {
    public:
        /// The table is the best-coding group of the source coding, with
        /// or without gaps as the target allows.
        CPacker(TCoding src_coding, const int* table, CSeqConvert::IPackTarget& target);
        SIZE_TYPE Pack(const char* src, TSeqPos length);

        /// No previous run; also marks the final boundary.
        static const int kNoCoding = CSeqUtil::e_Vorn2na_expand;

    private:
        /// The codings so far, in chunks of 16 linked newest to oldest;
        /// copies share all but the newest chunk.
        struct SArrangement {
            struct SChunk {
                int m_Codings[16];
                unsigned m_Count = 0;
                std::shared_ptr<SChunk> m_Previous;
            };
            SArrangement(void) = default;
            SArrangement(const SArrangement&) = delete;
            ~SArrangement(void) { Reset(); }
            SArrangement& operator=(const SArrangement& other);
            void AddCoding(int coding);
            void Reset(void);
            int Last(void) const { return m_Newest->m_Codings[m_Newest->m_Count - 1]; }
            /// The codings oldest first.
            std::vector<int> Layout(void) const;

            std::shared_ptr<SChunk> m_Newest;
            SIZE_TYPE m_Cost = 0;
        };

        static TCoding x_GetWideCoding(TCoding coding);
        void x_AddBoundary(TSeqPos pos, int coding);
        SIZE_TYPE x_Overhead(int coding) const;

        TCoding m_SrcCoding;
        const int* m_Table;
        CSeqConvert::IPackTarget& m_Target;
        SIZE_TYPE m_BasesPerByte;
        TCoding m_WideCoding;
        std::vector<TSeqPos> m_Boundaries;
        SArrangement m_A;
        SArrangement m_B;
    };
};

} // namespace vorn

#endif
