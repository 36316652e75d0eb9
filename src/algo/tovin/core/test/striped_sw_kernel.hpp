// The striped local-alignment kernel for one instruction set; included by
// striped_sw.hpp once per set, with STRIPED_NS naming the namespace,
// STRIPED_TARGET the target attribute and STRIPED_V the vector type, and
// the intrinsics spelled through the STRIPED_* macros, which it undefines
// at its end.  No include guard.

namespace STRIPED_NS {

typedef STRIPED_V V;

struct W16 {
    typedef int16_t T;
    enum { kLanes = sizeof(V) / 2 };
    static constexpr int32_t kNeg = -32768;
    STRIPED_TARGET static V Set(int32_t x) { return STRIPED_SET16(static_cast<int16_t>(x)); }
    STRIPED_TARGET static V Add(V a, V b) { return STRIPED_ADDS16(a, b); }
    STRIPED_TARGET static V Sub(V a, V b) { return STRIPED_SUBS16(a, b); }
    STRIPED_TARGET static V Max(V a, V b) { return STRIPED_MAX16(a, b); }
    STRIPED_TARGET static bool AnyGreater(V a, V b) { return STRIPED_MOVEMASK(STRIPED_CMPGT16(a, b)) != 0; }
    /// Every lane one place up; lane 0 from `lane0` (zero elsewhere).
    STRIPED_TARGET static V Shift(V v, V lane0) { return STRIPED_OR(STRIPED_SHIFT16(v), lane0); }
};

struct W32 {
    typedef int32_t T;
    enum { kLanes = sizeof(V) / 4 };
    static constexpr int32_t kNeg = -(1 << 30);
    STRIPED_TARGET static V Set(int32_t x) { return STRIPED_SET32(x); }
    STRIPED_TARGET static V Add(V a, V b) { return STRIPED_ADD32(a, b); }
    STRIPED_TARGET static V Sub(V a, V b) { return STRIPED_SUB32(a, b); }
    STRIPED_TARGET static V Max(V a, V b) { return STRIPED_MAX32(a, b); }
    STRIPED_TARGET static bool AnyGreater(V a, V b) { return STRIPED_MOVEMASK(STRIPED_CMPGT32(a, b)) != 0; }
    STRIPED_TARGET static V Shift(V v, V lane0) { return STRIPED_OR(STRIPED_SHIFT32(v), lane0); }
};

/// Best local score; `profile` holds 28 letters of `seg` vectors each, lane
/// k of vector s scoring profile position k * seg + s.  `h1`, `h2` and `e`
/// are `seg` vectors of scratch.
template <class W>
STRIPED_TARGET int32_t Kernel(const typename W::T* profile, int seg, const uint8_t* seq, int n,
                              int32_t goe, int32_t ge, typename W::T* h1, typename W::T* h2,
                              typename W::T* e)
{
    typedef typename W::T T;
    const int lanes = W::kLanes;
    V* load = reinterpret_cast<V*>(h1);
    V* store = reinterpret_cast<V*>(h2);
    V* ev = reinterpret_cast<V*>(e);
    const V zero = W::Set(0), vgoe = W::Set(goe), vge = W::Set(ge), neg = W::Set(W::kNeg);
    alignas(32) T first[sizeof(V) / sizeof(T)] = {};
    first[0] = static_cast<T>(W::kNeg);
    const V neg_lane0 = STRIPED_LOAD(reinterpret_cast<const V*>(first));
    for (int s = 0; s < seg; ++s) {
        STRIPED_STORE(store + s, zero);
        STRIPED_STORE(ev + s, neg);
    }
    V best = zero;
    for (int j = 0; j < n; ++j) {
        const V* p = reinterpret_cast<const V*>(profile) + static_cast<size_t>(seq[j]) * seg;
        V f = neg;
        // The diagonal of lane k's first segment is lane k - 1's last.
        V h = W::Shift(STRIPED_LOAD(store + seg - 1), zero);
        V* t = load;
        load = store;
        store = t;
        for (int s = 0; s < seg; ++s) {
            h = W::Add(h, STRIPED_LOAD(p + s));
            const V es = STRIPED_LOAD(ev + s);
            h = W::Max(W::Max(h, es), W::Max(f, zero));
            best = W::Max(best, h);
            STRIPED_STORE(store + s, h);
            const V open = W::Sub(h, vgoe);
            STRIPED_STORE(ev + s, W::Max(W::Sub(es, vge), open));
            f = W::Max(W::Sub(f, vge), open);
            h = STRIPED_LOAD(load + s);
        }
        // Vertical gaps that cross from one lane into the next: one pass
        // per lane at most, and most columns stop at the first segment.
        f = W::Shift(f, neg_lane0);
        for (int pass = 0; pass < lanes; ++pass) {
            int s = 0;
            for (; s < seg; ++s) {
                V hs = STRIPED_LOAD(store + s);
                if (!W::AnyGreater(f, W::Sub(hs, vgoe)))
                    break;
                hs = W::Max(hs, f);
                best = W::Max(best, hs);
                STRIPED_STORE(store + s, hs);
                STRIPED_STORE(ev + s, W::Max(STRIPED_LOAD(ev + s), W::Sub(hs, vgoe)));
                f = W::Sub(f, vge);
            }
            if (s < seg)
                break;
            f = W::Shift(f, neg_lane0);
        }
    }
    alignas(32) T lanes_out[sizeof(V) / sizeof(T)];
    STRIPED_STORE(reinterpret_cast<V*>(lanes_out), best);
    int32_t out = 0;
    for (int k = 0; k < lanes; ++k)
        out = lanes_out[k] > out ? lanes_out[k] : out;
    return out;
}

/// Lanes of the 16-bit and 32-bit kernels.
inline int Lanes16() { return W16::kLanes; }
inline int Lanes32() { return W32::kLanes; }

}  // namespace STRIPED_NS

#undef STRIPED_NS
#undef STRIPED_TARGET
#undef STRIPED_V
#undef STRIPED_LOAD
#undef STRIPED_STORE
#undef STRIPED_OR
#undef STRIPED_MOVEMASK
#undef STRIPED_SET16
#undef STRIPED_ADDS16
#undef STRIPED_SUBS16
#undef STRIPED_MAX16
#undef STRIPED_CMPGT16
#undef STRIPED_SHIFT16
#undef STRIPED_SET32
#undef STRIPED_ADD32
#undef STRIPED_SUB32
#undef STRIPED_MAX32
#undef STRIPED_CMPGT32
#undef STRIPED_SHIFT32
