// Choosing the device: the score, the capability tables and the printed lines.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_names.hpp"
#include "vorx_device/runtime.hpp"
#include "vorx_tetrahedron/device_choice/device_choice.hpp"

namespace {

using vorx::wrapper_cuda::DeviceTraits;

// One scenario: the traits of each device in id order and the id pickMaxGflopsDevice should
// return.
struct PickCase {
  const char* name;
  std::vector<DeviceTraits> devices;
  int expected;
};

std::ostream& operator<<(std::ostream& out, const PickCase& c) { return out << c.name; }

class PickMaxGflops : public testing::TestWithParam<PickCase> {};

TEST_P(PickMaxGflops, ChoosesTheHighestScore) {
  // Output is captured and discarded; only the returned id is checked.
  testing::internal::CaptureStdout();
  EXPECT_EQ(vorx::wrapper_cuda::pickMaxGflopsDevice(GetParam().devices), GetParam().expected) << GetParam().name;
  testing::internal::GetCapturedStdout();
}

// Short aliases for the runtime's compute-mode values keep each traits row on one line.
constexpr int kDefault = cudaComputeModeDefault;
constexpr int kProhibited = cudaComputeModeProhibited;

// Identical devices go to id 0; a prohibited device is skipped even with larger counts; all
// prohibited returns kAllDevicesProhibited. In the last case the devices differ only in 200
// against 100, and 200 × 2000000 is already 4×10^8, so a score that also multiplies in cores per
// multiprocessor would pass 2^32; device 0 wins only if the product is kept in 64 bits.
INSTANTIATE_TEST_SUITE_P(
    Devices, PickMaxGflops,
    testing::Values(
        PickCase{"single", {{kDefault, 8, 6, 10, 1000}}, 0},
        PickCase{"tie goes to the lowest id", {{kDefault, 8, 6, 10, 1000}, {kDefault, 8, 6, 10, 1000}}, 0},
        PickCase{"more cores per multiprocessor wins", {{kDefault, 8, 0, 10, 1000}, {kDefault, 8, 6, 10, 1000}}, 1},
        PickCase{"prohibited is skipped", {{kProhibited, 8, 6, 80, 2000}, {kDefault, 7, 5, 10, 1000}}, 1},
        PickCase{"all prohibited", {{kProhibited, 8, 6, 10, 1000}}, vorx::wrapper_cuda::kAllDevicesProhibited},
        PickCase{"score is a 64-bit product",
                 {{kDefault, 8, 6, 200, 2000000}, {kDefault, 8, 6, 100, 2000000}},
                 0}),
    [](const auto& info) { return vorx::testing::identifierOf(info.param.name); });

struct CapabilityCase {
  int major;
  int minor;
  int cores;
  const char* arch;
  const char* printed;
};

std::ostream& operator<<(std::ostream& out, const CapabilityCase& c) { return out << c.major << "." << c.minor; }

class Capability : public testing::TestWithParam<CapabilityCase> {};

TEST_P(Capability, MapsToCoresAndArchitecture) {
  const CapabilityCase c = GetParam();
  testing::internal::CaptureStdout();
  EXPECT_EQ(vorx::wrapper_cuda::convertSMVer2Cores(c.major, c.minor), c.cores);
  EXPECT_STREQ(vorx::wrapper_cuda::convertSMVer2ArchName(c.major, c.minor), c.arch);
  // The captured output must match exactly, so known versions must print nothing at all.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
}

// Known versions map silently to a core count and name; unknown 9.0 falls back to 128 cores and
// "Ampere", printing one line per lookup; 9999.9999 is the host entry with 1 core.
INSTANTIATE_TEST_SUITE_P(
    Table, Capability,
    testing::Values(CapabilityCase{3, 5, 192, "Kepler", ""}, CapabilityCase{5, 2, 128, "Maxwell", ""},
                    CapabilityCase{6, 0, 64, "Pascal", ""}, CapabilityCase{6, 1, 128, "Pascal", ""},
                    CapabilityCase{7, 2, 64, "Xavier", ""}, CapabilityCase{7, 5, 64, "Turing", ""},
                    CapabilityCase{8, 6, 128, "Ampere", ""}, CapabilityCase{9999, 9999, 1, "Host CPU", ""},
                    CapabilityCase{9, 0, 128, "Ampere",
                                   "MapSMtoCores for SM 9.0 is undefined.  Default to use 128 Cores/SM\n"
                                   "MapSMtoArchName for SM 9.0 is undefined.  Default to use Ampere\n"}),
    [](const auto& info) { return "sm_" + std::to_string(info.param.major) + "_" + std::to_string(info.param.minor); });

#if !defined(VORX_DEVICE_CUDA)
// In the host build initCuda picks device 0, prints its name and capability followed by a blank
// line, and leaves it current, which cudaGetDevice confirms.
TEST(FindCudaDevice, ChoosesTheHostAndSaysSo) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(vorx::wrapper_cuda::initCuda(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "GPU Device 0: \"Host CPU\" with compute capability 9999.9999\n\n");
  int device = -1;
  cudaGetDevice(&device);
  EXPECT_EQ(device, 0);
}

TEST(FindCudaDevice, HonoursADeviceArgumentWithAnyDashesAndCase) {
  // The flag is written with two dashes and in upper case; findCudaDevice still reads it as device
  // 0 and reports the init.
  const char* argv[] = {"demo", "--DEVICE=0"};
  testing::internal::CaptureStdout();
  EXPECT_EQ(vorx::wrapper_cuda::findCudaDevice(2, argv), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("gpuDeviceInit() CUDA Device [0]"), std::string::npos);
}

TEST(FindCudaDeviceDeathTest, ExitsForADeviceThatDoesNotExist) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The test expects no device 3 here, so findCudaDevice prints that it is not a valid GPU device
  // and exits with 1.
  const char* argv[] = {"demo", "-device=3"};
  EXPECT_EXIT(vorx::wrapper_cuda::findCudaDevice(2, argv), testing::ExitedWithCode(1), "is not a valid GPU device");
}
#endif

}  // namespace
