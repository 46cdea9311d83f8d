#pragma once
// The shadow test eight columns at a time with AVX2, for processors that
// have it (the caller checks). The arithmetic is the one-pixel test's, in its
// order and without fused multiply-adds, so each lane gives exactly its
// value; lanes that need the soft or the fading test go to that test.
// Included by shadow_tester.h only.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace tv::shadow_test {

#define TV_AVX2 __attribute__((target("avx2")))

// Depths from fixed point as depthBitsToFloat gives them: to double exactly
// (through the signed range), scaled in double, rounded to float.
TV_AVX2 inline __m256 bitsToFloats(__m256i bits) {
    const __m256i flip = _mm256_set1_epi32(INT32_MIN);
    const __m256d half = _mm256_set1_pd(2147483648.0), scale = _mm256_set1_pd(1.0 / 4294967295.0);
    const __m256i s = _mm256_xor_si256(bits, flip);
    const __m256d lo = _mm256_add_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(s)), half);
    const __m256d hi = _mm256_add_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(s, 1)), half);
    const __m128 flo = _mm256_cvtpd_ps(_mm256_mul_pd(lo, scale)), fhi = _mm256_cvtpd_ps(_mm256_mul_pd(hi, scale));
    return _mm256_insertf128_ps(_mm256_castps128_ps256(flo), fhi, 1);
}

// Eight values by index. Loaded one by one: on some processors (AMD's among
// them) that is faster than a gather instruction.
TV_AVX2 inline __m256 depthsAt(const float* p, const int* at) {
    return _mm256_setr_ps(p[at[0]], p[at[1]], p[at[2]], p[at[3]], p[at[4]], p[at[5]], p[at[6]], p[at[7]]);
}
TV_AVX2 inline __m256 depthsAt(const uint32_t* p, const int* at) {
    const __m256i bits = _mm256_setr_epi32(static_cast<int>(p[at[0]]), static_cast<int>(p[at[1]]), static_cast<int>(p[at[2]]),
                                           static_cast<int>(p[at[3]]), static_cast<int>(p[at[4]]), static_cast<int>(p[at[5]]),
                                           static_cast<int>(p[at[6]]), static_cast<int>(p[at[7]]));
    return bitsToFloats(bits);
}

// vals[i] = t.value(r, xs[i]) for i below n rounded down to eight; returns
// how many it did. Every xs[i] lies below the viewer's width and r has a row.
template <class Tester>
TV_AVX2 size_t columnsAvx2(const Tester& t, const typename Tester::Row& r, const int* xs, size_t n, uint8_t* vals) {
    const __m256 one = _mm256_set1_ps(1.0f), half = _mm256_set1_ps(0.5f), two = _mm256_set1_ps(2.0f);
    const __m256 zero = _mm256_setzero_ps();
    const __m256 sx = _mm256_set1_ps(t.sx), ox = _mm256_set1_ps(t.ox);
    const __m256 m0x = _mm256_set1_ps(t.m0.x), m0y = _mm256_set1_ps(t.m0.y), m0z = _mm256_set1_ps(t.m0.z),
                 m0w = _mm256_set1_ps(t.m0.w);
    const __m256 m2x = _mm256_set1_ps(t.m2.x), m2y = _mm256_set1_ps(t.m2.y), m2z = _mm256_set1_ps(t.m2.z),
                 m2w = _mm256_set1_ps(t.m2.w);
    const __m256 bx = _mm256_set1_ps(r.base.x), by = _mm256_set1_ps(r.base.y), bz = _mm256_set1_ps(r.base.z),
                 bw = _mm256_set1_ps(r.base.w);
    const __m256 cwf = _mm256_set1_ps(static_cast<float>(t.cw)), chf = _mm256_set1_ps(static_cast<float>(t.ch));
    const __m256 tolerance = _mm256_set1_ps(t.tolerance);
    const __m256i cw = _mm256_set1_epi32(t.cw), cwLast = _mm256_set1_epi32(t.cw - 1), chLast = _mm256_set1_epi32(t.ch - 1);
    const __m256i aValue = _mm256_set1_epi32(t.a), skyValue = _mm256_set1_epi32(t.sky ? t.a : 0),
                  frustValue = _mm256_set1_epi32(t.frust ? t.a : 0);
    const __m256i outsideFades = _mm256_set1_epi32(t.fade && !t.frust ? -1 : 0);
    const __m256i litFades = _mm256_set1_epi32(t.fade ? -1 : 0), softs = _mm256_set1_epi32(t.soft ? -1 : 0);
    const __m256i firstRow = _mm256_setzero_si256();
    const auto* vd = r.depth.p;
    const auto* cd = t.cdepth.p;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(xs + i));
        const __m256 d = depthsAt(vd, xs + i);
        const __m256 nearer = _mm256_cmp_ps(d, one, _CMP_LT_OQ);
        const __m256 nx = _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(x), sx), ox), nz = _mm256_mul_ps(two, d);
        const __m256 cx = _mm256_add_ps(_mm256_add_ps(bx, _mm256_mul_ps(m0x, nx)), _mm256_mul_ps(m2x, nz));
        const __m256 cy = _mm256_add_ps(_mm256_add_ps(by, _mm256_mul_ps(m0y, nx)), _mm256_mul_ps(m2y, nz));
        const __m256 cz = _mm256_add_ps(_mm256_add_ps(bz, _mm256_mul_ps(m0z, nx)), _mm256_mul_ps(m2z, nz));
        const __m256 cwv = _mm256_add_ps(_mm256_add_ps(bw, _mm256_mul_ps(m0w, nx)), _mm256_mul_ps(m2w, nz));
        const __m256 ahead = _mm256_and_ps(nearer, _mm256_cmp_ps(cwv, zero, _CMP_GT_OQ));
        const __m256 inv = _mm256_div_ps(one, _mm256_blendv_ps(one, cwv, ahead));
        const __m256 px = _mm256_mul_ps(_mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(cx, inv), one), half), cwf);
        const __m256 py = _mm256_mul_ps(_mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(cy, inv), one), half), chf);
        const __m256 z = _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(cz, inv), one), half);
        __m256 inside = _mm256_and_ps(_mm256_cmp_ps(px, zero, _CMP_GE_OQ), _mm256_cmp_ps(px, cwf, _CMP_LT_OQ));
        inside = _mm256_and_ps(inside, _mm256_and_ps(_mm256_cmp_ps(py, zero, _CMP_GE_OQ), _mm256_cmp_ps(py, chf, _CMP_LT_OQ)));
        inside = _mm256_and_ps(inside, ahead);
        // Lanes outside the picture neither convert nor read.
        const __m256i c = _mm256_min_epi32(_mm256_cvttps_epi32(_mm256_and_ps(px, inside)), cwLast);
        const __m256i row = _mm256_min_epi32(_mm256_cvttps_epi32(_mm256_and_ps(py, inside)), chLast);
        // Lanes outside the picture read its first value, unused.
        alignas(32) int at[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(at), _mm256_add_epi32(_mm256_mullo_epi32(row, cw), c));
        const __m256 seen = _mm256_movemask_ps(inside) ? depthsAt(cd, at) : zero;
        const __m256 zt = _mm256_sub_ps(z, _mm256_mul_ps(_mm256_sub_ps(one, z), tolerance));
        const __m256i shadowed = _mm256_castps_si256(_mm256_and_ps(inside, _mm256_cmp_ps(zt, seen, _CMP_GT_OQ)));
        const __m256i nearI = _mm256_castps_si256(nearer), aheadI = _mm256_castps_si256(ahead),
                      insideI = _mm256_castps_si256(inside);
        // Sky, then behind the caster, then shadowed, outside the picture, lit.
        __m256i v = _mm256_andnot_si256(insideI, frustValue);
        v = _mm256_blendv_epi8(v, aValue, shadowed);
        v = _mm256_blendv_epi8(frustValue, v, aheadI);
        v = _mm256_blendv_epi8(skyValue, v, nearI);
        const __m256i lit = _mm256_andnot_si256(shadowed, aheadI);
        __m256i alone = _mm256_and_si256(lit, _mm256_or_si256(_mm256_and_si256(insideI, litFades), outsideFades));
        alone = _mm256_or_si256(alone, _mm256_and_si256(_mm256_and_si256(insideI, softs), _mm256_cmpgt_epi32(row, firstRow)));
        const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(vals + i), _mm_packus_epi16(words, words));
        for (unsigned bits = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(alone))); bits; bits &= bits - 1) {
            const size_t k = i + static_cast<size_t>(__builtin_ctz(bits));
            vals[k] = static_cast<uint8_t>(t.value(r, xs[k]));
        }
    }
    return i;
}

#undef TV_AVX2

}  // namespace tv::shadow_test
