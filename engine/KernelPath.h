#pragma once
// How the screening kernels (ScreenKernels.cpp, UTSPScreen.cpp) are built.
// The product compiles each kernel once per instruction set (AVX-512, AVX2,
// any x86-64) and the loader picks the build for the processor once. The
// numeric core is compiled without floating-point contraction (CMake's
// OSTREVY_STRICT_FP: no fused multiply-adds), so every build gives the same
// bits and the screening's error bounds hold as proven.
//
// A test build compiles the kernels again for one instruction set alone,
// OSTREVY_KERNEL_PATH_ID 0 (any x86-64), 1 (AVX2) or 2 (AVX-512), inside a
// namespace of its own, so that one program runs every path the processor
// supports on the same inputs and compares the bits.
#if defined(OSTREVY_KERNEL_PATH_ID)
#if OSTREVY_KERNEL_PATH_ID == 0
#define OSTREVY_VECTOR_CLONES
#define OSTREVY_KERNEL_NAMESPACE_BEGIN inline namespace path_default {
#elif OSTREVY_KERNEL_PATH_ID == 1
#define OSTREVY_VECTOR_CLONES __attribute__((target("avx2")))
#define OSTREVY_KERNEL_NAMESPACE_BEGIN inline namespace path_avx2 {
#else
#define OSTREVY_VECTOR_CLONES __attribute__((target("avx512f")))
#define OSTREVY_KERNEL_NAMESPACE_BEGIN inline namespace path_avx512f {
#endif
#define OSTREVY_KERNEL_NAMESPACE_END }
#else
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define OSTREVY_VECTOR_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define OSTREVY_VECTOR_CLONES
#endif
#define OSTREVY_KERNEL_NAMESPACE_BEGIN
#define OSTREVY_KERNEL_NAMESPACE_END
#endif
