// The screening kernels give the same bits on every processor: each build of
// them that this processor can run (any x86-64, AVX2, AVX-512, and the clone
// the loader picked) on the same inputs, compared bit for bit. A fused
// multiply-add in one build and not in another shows up here.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/kernels/KernelProbe.h"

namespace ostrevy {
namespace {

TEST(KernelPaths, EveryInstructionSetGivesTheSameBits) {
  const std::vector<std::uint64_t> product = kernel_probe::ProbeProduct();
  ASSERT_GT(product.size(), 10000u);
#if defined(OSTREVY_KERNEL_PATHS)
  struct Path {
    const char* name;
    bool supported;
    std::vector<std::uint64_t> (*probe)();
  } const paths[] = {
      {"x86-64", true, kernel_probe::ProbeDefault},
      {"AVX2", __builtin_cpu_supports("avx2") != 0, kernel_probe::ProbeAvx2},
      {"AVX-512", __builtin_cpu_supports("avx512f") != 0, kernel_probe::ProbeAvx512},
  };
  for (const Path& path : paths) {
    if (!path.supported) continue;
    SCOPED_TRACE(path.name);
    const std::vector<std::uint64_t> got = path.probe();
    ASSERT_EQ(got.size(), product.size());
    std::size_t differ = 0, first = got.size();
    for (std::size_t i = 0; i < got.size(); ++i) {
      if (got[i] != product[i]) {
        if (differ++ == 0) first = i;
      }
    }
    EXPECT_EQ(differ, 0u) << "first at result " << first;
  }
#else
  GTEST_SKIP() << "the kernels have one build on this compiler and processor";
#endif
}

}  // namespace
}  // namespace ostrevy
