#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// JUCE's JUCE_USE_ARM_NEON follows __ARM_NEON__, which only Apple's compilers define; GCC and Clang
// for aarch64 Linux define __ARM_NEON alone, and MSVC for ARM64 _M_ARM64. Any of them means NEON.
#if JUCE_USE_SSE_INTRINSICS
    #define TARNOVA_STEREO_LANES_SSE 1
    #include <emmintrin.h>
#elif defined(__ARM_NEON) || defined(__ARM_NEON__) || defined(_M_ARM64)
    #define TARNOVA_STEREO_LANES_NEON 1
    #include <arm_neon.h>
#endif

/** A left and a right sample side by side in one SIMD register, so both channels of a filter run in
    one instruction stream. Each lane rounds exactly as a plain float operation would: the arithmetic
    is element-wise IEEE single precision, with no fused multiply-adds.
*/
struct StereoLanes
{
    static constexpr int numChannels = 2;

#if defined(TARNOVA_STEREO_LANES_SSE)
    static constexpr const char* instructionSet = "SSE2";

    __m128 value;

    static StereoLanes load (const float* left, const float* right, int index) noexcept
    {
        auto pair = _mm_unpacklo_ps (_mm_load_ss (left + index), _mm_load_ss (right + index));

    #if JUCE_GCC || JUCE_CLANG
        // Left alone, the optimiser sees two scalars in a register and splits every operation into
        // two scalar ones; keep the pair opaque so each step stays one packed instruction.
        asm("" : "+x"(pair));
    #endif

        return { pair };
    }

    static StereoLanes broadcast (float x) noexcept
    {
        return { _mm_set1_ps (x) };
    }
    static StereoLanes of (float left, float right) noexcept
    {
        return { _mm_setr_ps (left, right, 0.0f, 0.0f) };
    }

    void store (float* left, float* right, int index) const noexcept
    {
        _mm_store_ss (left + index, value);
        _mm_store_ss (right + index, _mm_shuffle_ps (value, value, _MM_SHUFFLE (1, 1, 1, 1)));
    }

    float lane (int channel) const noexcept
    {
        alignas (16) float lanes[4];
        _mm_store_ps (lanes, value);
        return lanes[channel];
    }

    friend StereoLanes operator+ (StereoLanes a, StereoLanes b) noexcept
    {
        return { _mm_add_ps (a.value, b.value) };
    }
    friend StereoLanes operator- (StereoLanes a, StereoLanes b) noexcept
    {
        return { _mm_sub_ps (a.value, b.value) };
    }
    friend StereoLanes operator* (StereoLanes a, StereoLanes b) noexcept
    {
        return { _mm_mul_ps (a.value, b.value) };
    }
#elif defined(TARNOVA_STEREO_LANES_NEON)
    static constexpr const char* instructionSet = "NEON";

    float32x2_t value;

    static StereoLanes load (const float* left, const float* right, int index) noexcept
    {
        return { vset_lane_f32 (right[index], vdup_n_f32 (left[index]), 1) };
    }

    static StereoLanes broadcast (float x) noexcept
    {
        return { vdup_n_f32 (x) };
    }
    static StereoLanes of (float left, float right) noexcept
    {
        return { vset_lane_f32 (right, vdup_n_f32 (left), 1) };
    }

    void store (float* left, float* right, int index) const noexcept
    {
        left[index] = vget_lane_f32 (value, 0);
        right[index] = vget_lane_f32 (value, 1);
    }

    float lane (int channel) const noexcept
    {
        return channel == 0 ? vget_lane_f32 (value, 0) : vget_lane_f32 (value, 1);
    }

    friend StereoLanes operator+ (StereoLanes a, StereoLanes b) noexcept
    {
        return { vadd_f32 (a.value, b.value) };
    }
    friend StereoLanes operator- (StereoLanes a, StereoLanes b) noexcept
    {
        return { vsub_f32 (a.value, b.value) };
    }
    friend StereoLanes operator* (StereoLanes a, StereoLanes b) noexcept
    {
        return { vmul_f32 (a.value, b.value) };
    }
#else
    static constexpr const char* instructionSet = "scalar";

    float l, r;

    static StereoLanes load (const float* left, const float* right, int index) noexcept
    {
        return { left[index], right[index] };
    }
    static StereoLanes broadcast (float x) noexcept
    {
        return { x, x };
    }
    static StereoLanes of (float left, float right) noexcept
    {
        return { left, right };
    }

    void store (float* left, float* right, int index) const noexcept
    {
        left[index] = l;
        right[index] = r;
    }

    float lane (int channel) const noexcept
    {
        return channel == 0 ? l : r;
    }

    friend StereoLanes operator+ (StereoLanes a, StereoLanes b) noexcept
    {
        return { a.l + b.l, a.r + b.r };
    }
    friend StereoLanes operator- (StereoLanes a, StereoLanes b) noexcept
    {
        return { a.l - b.l, a.r - b.r };
    }
    friend StereoLanes operator* (StereoLanes a, StereoLanes b) noexcept
    {
        return { a.l * b.l, a.r * b.r };
    }
#endif
};

/** The same interface for a single channel: the left one. */
struct MonoLane
{
    static constexpr int numChannels = 1;

    float l;

    static MonoLane load (const float* left, const float*, int index) noexcept { return { left[index] }; }
    static MonoLane broadcast (float x) noexcept { return { x }; }
    static MonoLane of (float left, float) noexcept { return { left }; }

    void store (float* left, float*, int index) const noexcept { left[index] = l; }
    float lane (int) const noexcept { return l; }

    friend MonoLane operator+ (MonoLane a, MonoLane b) noexcept { return { a.l + b.l }; }
    friend MonoLane operator- (MonoLane a, MonoLane b) noexcept { return { a.l - b.l }; }
    friend MonoLane operator* (MonoLane a, MonoLane b) noexcept { return { a.l * b.l }; }
};
