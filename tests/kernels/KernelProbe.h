#pragma once
// The screening kernels run on fixed inputs, their results as bits: once
// through the product's kernels and once per instruction set that the test
// build compiles them for (tests/core/KernelPathsTest.cpp).
#include <cstdint>
#include <vector>

namespace ostrevy::kernel_probe {

std::vector<std::uint64_t> ProbeProduct();  // the clone the loader picked
std::vector<std::uint64_t> ProbeDefault();  // any x86-64
std::vector<std::uint64_t> ProbeAvx2();
std::vector<std::uint64_t> ProbeAvx512();

}  // namespace ostrevy::kernel_probe

#if !defined(OSTREVY_KERNEL_PATH_ID)
#define OSTREVY_KERNEL_PROBE ProbeProduct
#elif OSTREVY_KERNEL_PATH_ID == 0
#define OSTREVY_KERNEL_PROBE ProbeDefault
#elif OSTREVY_KERNEL_PATH_ID == 1
#define OSTREVY_KERNEL_PROBE ProbeAvx2
#else
#define OSTREVY_KERNEL_PROBE ProbeAvx512
#endif
