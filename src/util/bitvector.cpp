#include <util/bitvector.hpp>
#include <util/util_exception.hpp>

#include <algorithm>

namespace vorn {

namespace {

const unsigned char kMagic = 0xB5;
const unsigned char kVersion = 1;

size_t s_PutVarint(unsigned char* out, Uint8 value)
{
    size_t n = 0;
    while (value >= 0x80) {
        out[n++] = (unsigned char) (value | 0x80);
        value >>= 7;
    }
    out[n++] = (unsigned char) value;
    return n;
}

bool s_GetVarint(const unsigned char*& p, const unsigned char* end, Uint8& value)
{
    value = 0;
    for (unsigned shift = 0; shift < 64; shift += 7) {
        if (p == end) {
            return false;
        }
        unsigned char b = *p++;
        value |= Uint8(b & 0x7F) << shift;
        if (!(b & 0x80)) {
            return true;
        }
    }
    return false;
}


} // namespace

const unsigned char CBitVector::sm_BitCount[256] = {
#define VORN_B2(n) n, n + 1, n + 1, n + 2
#define VORN_B4(n) VORN_B2(n), VORN_B2(n + 1), VORN_B2(n + 1), VORN_B2(n + 2)
#define VORN_B6(n) VORN_B4(n), VORN_B4(n + 1), VORN_B4(n + 1), VORN_B4(n + 2)
    VORN_B6(0), VORN_B6(1), VORN_B6(1), VORN_B6(2)
#undef VORN_B6
#undef VORN_B4
#undef VORN_B2
};

size_t CBitVector::x_FindRun(Uint8 pos) const
{
    // the first run that ends after pos
    return std::upper_bound(m_Runs.begin(), m_Runs.end(), pos,
                            [](Uint8 p, const TRun& r) { return p < r.second; }) -
        m_Runs.begin();
}

void CBitVector::x_Recount(size_t from)
{
    m_Before.resize(m_Runs.size());
    for (size_t i = from; i < m_Runs.size(); ++i) {
        m_Before[i] = i == 0 ? 0 : m_Before[i - 1] + (m_Runs[i - 1].second - m_Runs[i - 1].first);
    }
}

Uint8 CBitVector::x_CountBelow(Uint8 pos) const
{
    size_t i = x_FindRun(pos);
    if (i == m_Runs.size()) {
        return count();
    }
    Uint8 n = m_Before[i];
    if (m_Runs[i].first < pos) {
        n += pos - m_Runs[i].first;
    }
    return n;
}

void CBitVector::resize(size_type size)
{
    if (size < m_Size) {
        size_t i = x_FindRun(size);
        if (i < m_Runs.size() && m_Runs[i].first < size) {
            m_Runs[i].second = size;
            ++i;
        }
        m_Runs.resize(i);
        m_Before.resize(i);
    }
    m_Size = size;
}

void CBitVector::set_bit(size_type pos, bool value)
{
    if (value && Uint8(pos) >= m_Size) {
        m_Size = pos + 1 == 0 ? pos : pos + 1;
    }
    Uint8 p = pos;
    size_t i = x_FindRun(p);
    bool inside = i < m_Runs.size() && m_Runs[i].first <= p;
    if (value == inside) {
        return;
    }
    if (value) {
        bool join_prev = i > 0 && m_Runs[i - 1].second == p;
        bool join_next = i < m_Runs.size() && m_Runs[i].first == p + 1;
        if (join_prev && join_next) {
            m_Runs[i - 1].second = m_Runs[i].second;
            m_Runs.erase(m_Runs.begin() + i);
            x_Recount(i - 1);
        } else if (join_prev) {
            ++m_Runs[i - 1].second;
            x_Recount(i);
        } else if (join_next) {
            --m_Runs[i].first;
            x_Recount(i + 1);
        } else {
            m_Runs.insert(m_Runs.begin() + i, TRun(p, p + 1));
            x_Recount(i);
        }
    } else {
        TRun& run = m_Runs[i];
        if (run.first == p && run.second == p + 1) {
            m_Runs.erase(m_Runs.begin() + i);
        } else if (run.first == p) {
            ++run.first;
        } else if (run.second == p + 1) {
            --run.second;
        } else {
            TRun tail(p + 1, run.second);
            run.second = p;
            m_Runs.insert(m_Runs.begin() + i + 1, tail);
        }
        x_Recount(i);
    }
}

bool CBitVector::get_bit(size_type pos) const
{
    size_t i = x_FindRun(pos);
    return i < m_Runs.size() && m_Runs[i].first <= pos;
}

CBitVector::size_type CBitVector::count(void) const
{
    if (m_Runs.empty()) {
        return 0;
    }
    return size_type(m_Before.back() + (m_Runs.back().second - m_Runs.back().first));
}

CBitVector::size_type CBitVector::count_range(size_type left, size_type right) const
{
    if (left > right) {
        return 0;
    }
    return size_type(x_CountBelow(Uint8(right) + 1) - x_CountBelow(left));
}

bool CBitVector::find_first(size_type& pos) const
{
    if (m_Runs.empty()) {
        return false;
    }
    pos = size_type(m_Runs.front().first);
    return true;
}

bool CBitVector::find_next(size_type prev, size_type& pos) const
{
    Uint8 p = Uint8(prev) + 1;
    size_t i = x_FindRun(p);
    if (i == m_Runs.size()) {
        return false;
    }
    pos = size_type(std::max(p, m_Runs[i].first));
    return true;
}

void CBitVector::optimize(void)
{
    m_Runs.shrink_to_fit();
    m_Before.shrink_to_fit();
}

void CBitVector::calc_stat(SStatistics* stat) const
{
    // header, a run count and two numbers of at most ten bytes a run
    stat->max_serialize_mem = 2 + 10 + m_Runs.size() * 20;
    stat->memory_used = sizeof(*this) + m_Runs.capacity() * sizeof(TRun) +
        m_Before.capacity() * sizeof(Uint8);
}

size_t CBitVector::serialize(unsigned char* buf, size_t capacity) const
{
    SStatistics stat;
    calc_stat(&stat);
    if (capacity < stat.max_serialize_mem) {
        return 0;
    }
    size_t n = 0;
    buf[n++] = kMagic;
    buf[n++] = kVersion;
    n += s_PutVarint(buf + n, m_Runs.size());
    Uint8 last = 0;
    for (const TRun& run : m_Runs) {
        n += s_PutVarint(buf + n, run.first - last);
        n += s_PutVarint(buf + n, run.second - run.first);
        last = run.second;
    }
    return n;
}

void CBitVector::deserialize(const unsigned char* buf, size_t length)
{
    const unsigned char* p = buf;
    const unsigned char* end = buf + length;
    if (length < 2 || p[0] != kMagic || p[1] != kVersion) {
        VORN_THROW(CUtilException, eWrongData, "CBitVector: not a serialized bit vector");
    }
    p += 2;
    Uint8 count = 0;
    // every run takes two bytes at least, which bounds the count by the data
    if (!s_GetVarint(p, end, count) || count > Uint8(end - p) / 2) {
        VORN_THROW(CUtilException, eWrongData, "CBitVector: bad run count");
    }
    std::vector<TRun> runs;
    runs.reserve(size_t(count));
    Uint8 last = 0;
    for (Uint8 i = 0; i < count; ++i) {
        Uint8 gap, len;
        if (!s_GetVarint(p, end, gap) || !s_GetVarint(p, end, len)) {
            VORN_THROW(CUtilException, eWrongData, "CBitVector: truncated runs");
        }
        // runs are apart and not empty, and lie inside the vector
        if (len == 0 || (i > 0 && gap == 0) || gap > m_Size || len > m_Size ||
            last + gap + len > m_Size) {
            VORN_THROW(CUtilException, eWrongData, "CBitVector: run outside the vector");
        }
        runs.push_back(TRun(last + gap, last + gap + len));
        last += gap + len;
    }
    if (p != end) {
        VORN_THROW(CUtilException, eWrongData, "CBitVector: trailing bytes");
    }
    m_Runs.swap(runs);
    x_Recount(0);
}

} // namespace vorn
