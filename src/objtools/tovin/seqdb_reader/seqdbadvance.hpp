#ifndef OBJTOOLS_TOVIN_SEQDB_READER___SEQDBADVANCE__HPP
#define OBJTOOLS_TOVIN_SEQDB_READER___SEQDBADVANCE__HPP

// Moving through a sorted sequence by galloping.

namespace vorn {

/// The first position at or after `pos` (below `n`) whose element is not
/// `below(position)` the target: long runs cost a logarithmic number of
/// probes, the result is that of a linear scan.
template <class TBelow>
int SeqDB_Advance(int pos, int n, TBelow below)
{
    while (pos < n && below(pos)) {
        if (pos + 3 < n && below(pos + 3)) {
            pos += 3;
            for (int step = 4; pos + step < n && below(pos + step); step *= 2)
                pos += step;
        } else {
            ++pos;
        }
    }
    return pos;
}

}  // namespace vorn

#endif
