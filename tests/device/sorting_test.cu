// The device's sorts against std::stable_sort and std::unique (and its
// selection of flagged indices against a loop), on key sets
// that exercise the radix passes: sizes around the one-worker limit, keys
// that differ only in their high or low digits, all equal, already sorted,
// reversed, and the grid's own pair keys.

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "vorx_device/sorting.cuh"
#include "vorx_tetrahedron/common/device_buffer.hpp"

namespace {

template <typename T>
vorx::DeviceBuffer<T> upload(const std::vector<T>& host) {
  auto buffer = vorx::DeviceBuffer<T>::allocate(host.size());
  cudaMemcpy(buffer.get(), host.data(), host.size() * sizeof(T), cudaMemcpyHostToDevice);
  return buffer;
}

template <typename T>
std::vector<T> download(const vorx::DeviceBuffer<T>& buffer, std::size_t n) {
  std::vector<T> host(n);
  cudaMemcpy(host.data(), buffer.get(), n * sizeof(T), cudaMemcpyDeviceToHost);
  return host;
}

struct KeySet {
  const char* name;
  int count;
  unsigned long long (*key)(std::mt19937_64&, int);
};

const KeySet kKeySets[] = {
    {"empty", 0, [](std::mt19937_64& rng, int) -> unsigned long long { return rng(); }},
    {"one", 1, [](std::mt19937_64& rng, int) -> unsigned long long { return rng(); }},
    {"random_small", 1000, [](std::mt19937_64& rng, int) -> unsigned long long { return rng(); }},
    {"random_large", 300000, [](std::mt19937_64& rng, int) -> unsigned long long { return rng(); }},
    {"few_distinct", 200000, [](std::mt19937_64& rng, int) -> unsigned long long { return rng() % 7; }},
    {"high_digit_only", 100000, [](std::mt19937_64& rng, int) -> unsigned long long { return (rng() % 5) << 56; }},
    {"all_equal", 100000, [](std::mt19937_64&, int) -> unsigned long long { return 42ull; }},
    {"sorted", 100000, [](std::mt19937_64&, int i) -> unsigned long long { return static_cast<unsigned long long>(i); }},
    {"reversed", 100000, [](std::mt19937_64&, int i) -> unsigned long long { return ~static_cast<unsigned long long>(i); }},
    {"pair_keys", 250000,
     [](std::mt19937_64& rng, int) -> unsigned long long {
       const unsigned long long a = rng() % 30000;
       return (a << 32) | (rng() % 30000);
     }},
};

void PrintTo(const KeySet& set, std::ostream* out) { *out << set.name; }

class DeviceSorting : public ::testing::TestWithParam<KeySet> {
 protected:
  std::vector<unsigned long long> keys() const {
    std::mt19937_64 rng(7);
    std::vector<unsigned long long> out(static_cast<std::size_t>(GetParam().count));
    for (int i = 0; i < GetParam().count; ++i) out[static_cast<std::size_t>(i)] = GetParam().key(rng, i);
    return out;
  }
};

TEST_P(DeviceSorting, SortKeysThenUniqueMatchTheStandardLibrary) {
  std::vector<unsigned long long> expected = keys();
  auto device = upload(expected);
  const int count = GetParam().count;

  vorx::device::sortKeys(device.get(), count);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(download(device, expected.size()), expected);

  const int unique = vorx::device::uniqueSortedKeys(device.get(), count);
  expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
  ASSERT_EQ(unique, static_cast<int>(expected.size()));
  EXPECT_EQ(download(device, expected.size()), expected);
}

TEST_P(DeviceSorting, SortByKeyIsStableAndCarriesTheValues) {
  // 32-bit keys: the low half of each test key, so that high-digit-only
  // sets become all-equal ones.
  std::vector<unsigned int> keys32;
  for (unsigned long long key : keys()) keys32.push_back(static_cast<unsigned int>(key ^ (key >> 32)));
  std::vector<int> values(keys32.size());
  std::iota(values.begin(), values.end(), 0);
  auto deviceKeys = upload(keys32);
  auto deviceValues = upload(values);

  vorx::device::sortByKey(deviceKeys.get(), deviceValues.get(), GetParam().count);
  std::stable_sort(values.begin(), values.end(), [&](int a, int b) {
    return keys32[static_cast<std::size_t>(a)] < keys32[static_cast<std::size_t>(b)];
  });
  std::vector<unsigned int> sortedKeys;
  for (int v : values) sortedKeys.push_back(keys32[static_cast<std::size_t>(v)]);
  EXPECT_EQ(download(deviceKeys, keys32.size()), sortedKeys);
  EXPECT_EQ(download(deviceValues, values.size()), values);
}

// Flags from the key sets: random, mostly zero (few distinct), all set
// (all equal), none (the empty and one-key sets' zero), runs (sorted).
TEST_P(DeviceSorting, SelectFlaggedKeepsTheFlaggedIndicesInOrder) {
  std::vector<int> flags;
  for (unsigned long long key : keys()) flags.push_back(static_cast<int>(key % 3 == 0 ? (key >> 7) % 5 : 0));
  auto deviceFlags = upload(flags);
  auto out = vorx::DeviceBuffer<unsigned long long>::allocate(flags.size() + 1);
  const int selected = vorx::device::selectFlagged(deviceFlags.get(), GetParam().count, out.get());
  std::vector<unsigned long long> expected;
  for (std::size_t i = 0; i < flags.size(); ++i) {
    if (flags[i] != 0) expected.push_back(i);
  }
  ASSERT_EQ(selected, static_cast<int>(expected.size()));
  EXPECT_EQ(download(out, expected.size()), expected);
}

INSTANTIATE_TEST_SUITE_P(KeySets, DeviceSorting, ::testing::ValuesIn(kKeySets),
                         [](const ::testing::TestParamInfo<KeySet>& info) { return std::string(info.param.name); });

}  // namespace
