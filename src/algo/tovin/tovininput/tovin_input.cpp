#include <algo/tovin/tovininput/tovin_input.hpp>

#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <objtools/readers/reader_exception.hpp>
#include <limits>

namespace vorn {
namespace tovin {

using namespace objects;

namespace {

// The length of the whole sequence a query names: a range does not shrink
// what the query costs to search.
Uint8 s_QueryLength(const CSeq_loc& loc, CScope& scope)
{
    const CSeq_id& id = loc.IsInt() ? loc.GetInt().GetId() : loc.GetWhole();
    const TSeqPos length = scope.GetSequenceLength(id);
    return length == kInvalidSeqPos ? 0 : length;
}

bool s_IsEndOfInput(const CObjReaderParseException& e)
{
    return e.GetErrCode() == CObjReaderParseException::eEOF;
}

// Reads queries until the source ends, the reader reports the end of the
// input, or (with a limit) the summed lengths reach the batch size. The sum
// is 64-bit, so that long queries cannot wrap it back below the limit.
template <class TQuery, class TNext, class TAppend>
void s_ReadBatch(CTovinInputSource& source, bool limited, unsigned int batch_size,
                 TNext next, TAppend append)
{
    if (limited && batch_size == 0)
        return;
    Uint8 total = 0;
    while (!source.End()) {
        TQuery query;
        try {
            query = next();
        } catch (const CObjReaderParseException& e) {
            if (s_IsEndOfInput(e))
                return;
            throw;
        }
        total += append(query);
        if (limited && total >= batch_size)
            return;
    }
}

} // namespace

static CRef<CTovinQueryVector> s_QueryBatch(CTovinInputSource& source, CScope& scope,
                                            bool limited, unsigned int batch_size)
{
    CRef<CTovinQueryVector> retval(new CTovinQueryVector);
    s_ReadBatch<CRef<CTovinSearchQuery>>(
        source, limited, batch_size, [&]() { return source.GetNextSequence(scope); },
        [&](const CRef<CTovinSearchQuery>& query) {
            retval->AddQuery(query);
            return s_QueryLength(*query->GetSeqLoc(), *query->GetScope());
        });
    return retval;
}

static TSeqLocVector s_SeqLocBatch(CTovinInputSource& source, CScope& scope, bool limited,
                                   unsigned int batch_size)
{
    TSeqLocVector retval;
    s_ReadBatch<SSeqLoc>(
        source, limited, batch_size, [&]() { return source.GetNextSSeqLoc(scope); },
        [&](const SSeqLoc& query) {
            retval.push_back(query);
            return s_QueryLength(*query.seqloc, *query.scope);
        });
    return retval;
}

CRef<CTovinQueryVector> CTovinInput::GetNextSeqBatch(CScope& scope)
{
    return s_QueryBatch(*m_Source, scope, true, m_BatchSize);
}

TSeqLocVector CTovinInput::GetNextSeqLocBatch(CScope& scope)
{
    return s_SeqLocBatch(*m_Source, scope, true, m_BatchSize);
}

CRef<CTovinQueryVector> CTovinInput::GetAllSeqs(CScope& scope)
{
    return s_QueryBatch(*m_Source, scope, false, 0);
}

TSeqLocVector CTovinInput::GetAllSeqLocs(CScope& scope)
{
    return s_SeqLocBatch(*m_Source, scope, false, 0);
}

void CTovinInputOMF::GetNextSeqBatch(CBioseq_set& bioseq_set)
{
    if (m_BatchSize == 0 || m_MaxNumSequences == 0)
        return;
    Uint8 total = 0;
    Uint8 count = 0;
    do {
        if (m_Source->End())
            break;
        CBioseq_set read;
        total += Uint8(std::max(m_Source->GetNextSequence(read), 0));
        for (const CRef<CSeq_entry>& entry : read.SetSeq_set()) {
            bioseq_set.SetSeq_set().push_back(entry);
            ++count;
        }
    } while (total < m_BatchSize && count < m_MaxNumSequences);
}

CRef<CBioseq_set> CTovinInputOMF::GetNextSeqBatch(void)
{
    CRef<CBioseq_set> retval(new CBioseq_set);
    GetNextSeqBatch(*retval);
    return retval;
}

} // namespace tovin
} // namespace vorn
