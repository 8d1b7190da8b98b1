#include "demo/render/depth_sort.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// One partition of entries lo..hi round the pivot p = depth of e[lo]: a
// left scan stops at the first later entry no deeper than p (or at hi), a
// right scan at the first earlier entry at least as deep as p; while the
// stops have not crossed, the two entries are swapped and the scans go on;
// then e[lo] is swapped with the right scan's stop J, and the ranges lo..J-1
// and J+1..hi are sorted the same way.
//
// The swaps of one partition are fixed by the depths alone: with a_k the
// k-th left stop and b_k the k-th right stop counted on the depths before
// the partition, they are (a_k, b_k) for every k with a_k < b_k, and
// J = max(b_{m+1}, a_m) (a_0 = lo) for the last such m. Large ranges find
// the stops 64 at a time as bit masks over a copy of the depths kept in step
// with the entries; the order of the sorted ranges is free, as they share no
// entry, so the smaller one goes first and the stack stays short.

namespace {

// Ranges of this many entries or more partition from bit masks.
constexpr int BLOCK_RANGE = 256;
constexpr int BLOCK = 64;
// Pending ranges: the larger half waits, so depth stays under log2(n) + 1.
constexpr int STACK = 64;

// A range waiting to be sorted; all its depths lie in lowest..highest.
struct Range {
    int lo, hi;
    int32_t lowest, highest;
};

// Takes the last waiting range; false when none waits.
inline bool take_waiting(const Range* pending, int* top, int* lo, int* hi, int32_t* lowest, int32_t* highest)
{
    if (*top == 0) return false;
    const Range& r = pending[--*top];
    *lo = r.lo;
    *hi = r.hi;
    *lowest = r.lowest;
    *highest = r.highest;
    return true;
}

// Ranges known to hold one depth only (the pivots above them bound them
// from both sides) come out in a fixed order for each length: every scan
// stops at once, so each partition reverses all but the first entry and
// puts the first in the middle. The orders of lengths up to EQUAL_MAX are
// made at compile time by those same partitions run on positions.
constexpr int EQUAL_MAX = 64;

struct EqualOrders {
    uint8_t from[EQUAL_MAX * (EQUAL_MAX + 1) / 2] = {};  // length n's order at start[n]
    uint16_t start[EQUAL_MAX + 1] = {};
};

// The partitions of lo..hi when every depth equals the pivot.
constexpr void equal_partitions(uint8_t* p, int lo, int hi)
{
    int i = lo, j = hi + 1;
    for (;;) {
        ++i;
        --j;
        if (i >= j) break;
        const uint8_t t = p[i];
        p[i] = p[j];
        p[j] = t;
    }
    const uint8_t t = p[lo];
    p[lo] = p[j];
    p[j] = t;
    if (j - 1 > lo) equal_partitions(p, lo, j - 1);
    if (hi > j + 1) equal_partitions(p, j + 1, hi);
}

constexpr EqualOrders make_equal_orders()
{
    EqualOrders o;
    int at = 0;
    for (int n = 1; n <= EQUAL_MAX; ++n) {
        o.start[n] = static_cast<uint16_t>(at);
        for (int k = 0; k < n; ++k) o.from[at + k] = static_cast<uint8_t>(k);
        if (n > 1) equal_partitions(&o.from[at], 0, n - 1);
        at += n;
    }
    return o;
}

constexpr EqualOrders equal_orders = make_equal_orders();

// Entries lo..lo+n-1, all of one depth, in the order the partitions leave them.
void order_equal(SORT_ENTRY* e, int lo, int n)
{
    SORT_ENTRY copy[EQUAL_MAX];
    for (int k = 0; k < n; ++k) copy[k] = e[lo + k];
    const uint8_t* from = &equal_orders.from[equal_orders.start[n]];
    for (int k = 0; k < n; ++k) e[lo + k] = copy[from[k]];
}

inline void swap_entries(SORT_ENTRY* e, int a, int b)
{
    const SORT_ENTRY t = e[a];
    e[a] = e[b];
    e[b] = t;
}

// Sorts lo..hi in place, scanning the entries' own depths; every depth in
// the range lies in lowest..highest.
void sort_range(SORT_ENTRY* e, int lo, int hi, int32_t lowest, int32_t highest)
{
    Range pending[STACK];
    int top = 0;
    for (;;) {
        if (lowest == highest && hi - lo >= 2 && hi - lo < EQUAL_MAX) {
            order_equal(e, lo, hi - lo + 1);
        } else if (hi - lo == 1) {
            // Two entries: the scans meet on hi, which is swapped unless strictly nearer.
            if (!(e[hi].depth < e[lo].depth)) swap_entries(e, lo, hi);
        } else if (hi > lo) {
            const int32_t pivot = e[lo].depth;
            // The left scan stops at hi at the latest; once a pair is swapped
            // it stops on the entry put at the right stop anyway (no deeper
            // than the pivot, at or before hi), so it needs no bound.
            SORT_ENTRY* const last = e + hi;
            SORT_ENTRY* a = e + lo + 1;
            SORT_ENTRY* b = last;
            while (a < last && a->depth > pivot) ++a;
            while (b->depth < pivot) --b;
            while (a < b) {
                const SORT_ENTRY t = *a;
                *a = *b;
                *b = t;
                do ++a;
                while (a->depth > pivot);
                do --b;
                while (b->depth < pivot);
            }
            const int j = static_cast<int>(b - e);
            swap_entries(e, lo, j);
            const int left = j - 1 - lo, right = hi - (j + 1);
            if (left > 0 && right > 0) {
                if (left > right) {
                    pending[top++] = {lo, j - 1, pivot, highest};
                    lo = j + 1;
                    highest = pivot;
                } else {
                    pending[top++] = {j + 1, hi, lowest, pivot};
                    hi = j - 1;
                    lowest = pivot;
                }
                continue;
            }
            if (left > 0) {
                hi = j - 1;
                lowest = pivot;
                continue;
            }
            if (right > 0) {
                lo = j + 1;
                highest = pivot;
                continue;
            }
        }
        if (!take_waiting(pending, &top, &lo, &hi, &lowest, &highest)) return;
    }
}

// Bit t set where k[t] <= p, for t < 64.
inline uint64_t not_deeper_mask(const int32_t* k, int32_t p)
{
#if defined(__SSE2__)
    const __m128i pv = _mm_set1_epi32(p);
    uint64_t deeper = 0;
    for (int t = 0; t < BLOCK; t += 16) {
        const __m128i a = _mm_cmpgt_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(k + t)), pv);
        const __m128i b = _mm_cmpgt_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(k + t + 4)), pv);
        const __m128i c = _mm_cmpgt_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(k + t + 8)), pv);
        const __m128i d = _mm_cmpgt_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(k + t + 12)), pv);
        const __m128i bytes = _mm_packs_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
        deeper |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(bytes))) << t;
    }
    return ~deeper;
#else
    uint64_t m = 0;
    for (int t = 0; t < BLOCK; ++t) m |= static_cast<uint64_t>(k[t] <= p) << t;
    return m;
#endif
}

// Bit t set where top[-t] >= p, for t < 64.
inline uint64_t not_nearer_mask_down(const int32_t* top, int32_t p)
{
#if defined(__SSE2__)
    const __m128i pv = _mm_set1_epi32(p);
    uint64_t nearer = 0;
    for (int t = 0; t < BLOCK; t += 16) {
        const int32_t* k = top - t - 15;
        const __m128i a = _mm_cmplt_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(k)), pv);
        const __m128i b = _mm_cmplt_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(k + 4)), pv);
        const __m128i c = _mm_cmplt_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(k + 8)), pv);
        const __m128i d = _mm_cmplt_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(k + 12)), pv);
        // Bytes in falling address order: pack the quarters last to first,
        // then reverse each quarter's four bytes.
        __m128i bytes = _mm_packs_epi16(_mm_packs_epi32(d, c), _mm_packs_epi32(b, a));
        bytes = _mm_shufflelo_epi16(bytes, _MM_SHUFFLE(2, 3, 0, 1));
        bytes = _mm_shufflehi_epi16(bytes, _MM_SHUFFLE(2, 3, 0, 1));
        bytes = _mm_or_si128(_mm_slli_epi16(bytes, 8), _mm_srli_epi16(bytes, 8));
        nearer |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(bytes))) << t;
    }
    return ~nearer;
#else
    uint64_t m = 0;
    for (int t = 0; t < BLOCK; ++t) m |= static_cast<uint64_t>(top[-t] >= p) << t;
    return m;
#endif
}

// Sorts all n entries (BLOCK_RANGE <= n <= MAX_SORT_ENTRIES); key[] holds
// their depths and is swapped along with them while ranges are large.
void sort_blocks(SORT_ENTRY* e, int32_t* key, int n)
{
    Range pending[STACK];
    int top = 0;
    int lo = 0, hi = n - 1;
    int32_t lowest = INT32_MIN, highest = INT32_MAX;
    for (;;) {
        const int32_t pivot = key[lo];
        // Stops from whole blocks while 64 unscanned entries lie between
        // the scans; the right block is taken first so no left block reaches hi.
        int left = lo + 1, right = hi;  // next entries for each scan to classify
        uint64_t lmask = 0, rmask = 0;  // stops not yet paired, from lbase up and rbase down
        int lbase = 0, rbase = 0;
        for (;;) {
            if (!rmask) {
                if (right - left + 1 < BLOCK) break;
                rbase = right;
                rmask = not_nearer_mask_down(key + right, pivot);
                right -= BLOCK;
            }
            if (!lmask) {
                if (right - left + 1 < BLOCK) break;
                lbase = left;
                lmask = not_deeper_mask(key + left, pivot);
                left += BLOCK;
            }
            while (lmask && rmask) {
                const int a = lbase + __builtin_ctzll(lmask), b = rbase - __builtin_ctzll(rmask);
                swap_entries(e, a, b);
                const int32_t t = key[a];
                key[a] = key[b];
                key[b] = t;
                lmask &= lmask - 1;
                rmask &= rmask - 1;
            }
        }
        // The rest one entry at a time, each scan resuming at its next
        // unpaired stop: every entry it skips is no stop or already paired.
        const int32_t* const last = key + hi;
        int32_t* a = key + (lmask ? lbase + __builtin_ctzll(lmask) : left);
        int32_t* b = key + (rmask ? rbase - __builtin_ctzll(rmask) : right);
        while (a < last && *a > pivot) ++a;
        while (*b < pivot) --b;
        while (a < b) {
            swap_entries(e, static_cast<int>(a - key), static_cast<int>(b - key));
            const int32_t t = *a;
            *a = *b;
            *b = t;
            do ++a;
            while (*a > pivot);
            do --b;
            while (*b < pivot);
        }
        const int j = static_cast<int>(b - key);
        swap_entries(e, lo, j);
        key[lo] = key[j];
        key[j] = pivot;

        const int l0 = lo, l1 = j - 1, r0 = j + 1, r1 = hi;
        const bool left_big = l1 - l0 + 1 >= BLOCK_RANGE, right_big = r1 - r0 + 1 >= BLOCK_RANGE;
        if (!left_big) sort_range(e, l0, l1, pivot, highest);
        if (!right_big) sort_range(e, r0, r1, lowest, pivot);
        if (left_big && right_big) {
            if (l1 - l0 > r1 - r0) {
                pending[top++] = {l0, l1, pivot, highest};
                lo = r0;
                highest = pivot;
            } else {
                pending[top++] = {r0, r1, lowest, pivot};
                hi = l1;
                lowest = pivot;
            }
            continue;
        }
        if (left_big) {
            hi = l1;
            lowest = pivot;
            continue;
        }
        if (right_big) {
            lo = r0;
            highest = pivot;
            continue;
        }
        if (!take_waiting(pending, &top, &lo, &hi, &lowest, &highest)) return;
    }
}

}  // namespace

void sort_far_to_near(SORT_ENTRY* e, int n)
{
    if (n < 2) return;
    if (n < BLOCK_RANGE || n > MAX_SORT_ENTRIES) {
        sort_range(e, 0, n - 1, INT32_MIN, INT32_MAX);
        return;
    }
    int32_t keys[MAX_SORT_ENTRIES];
    for (int k = 0; k < n; ++k) keys[k] = e[k].depth;
    sort_blocks(e, keys, n);
}
