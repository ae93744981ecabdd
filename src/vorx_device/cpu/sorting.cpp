#include "vorx_device/cpu/sorting.hpp"

#include <omp.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "vorx_device/cpu/control.hpp"

namespace vorx::device {

namespace {

constexpr int kDigitBits = 8;
constexpr int kBuckets = 1 << kDigitBits;
// Below this many keys a pass costs less than waking the other workers.
constexpr std::int64_t kItemsPerWorker = 1 << 15;

using Histogram = std::array<std::int64_t, kBuckets>;

template <typename Key>
unsigned digitOf(Key key, int pass) {
  return static_cast<unsigned>(key >> (pass * kDigitBits)) & (kBuckets - 1);
}

int workersFor(std::int64_t count) {
  const std::int64_t wanted = std::max<std::int64_t>(1, count / kItemsPerWorker);
  return static_cast<int>(std::min<std::int64_t>(wanted, cpu::workerCount()));
}

/// The first item of worker w's contiguous share; worker `workers` gives the end.
std::int64_t shareBegin(int w, int workers, std::int64_t count) { return count * w / workers; }

/// The digits in which some keys differ: the only passes that move anything.
template <typename Key>
std::vector<int> passesThatMatter(const Key* keys, std::int64_t count, int workers) {
  const Key first = keys[0];
  Key differing = 0;
#pragma omp parallel for num_threads(workers) reduction(| : differing)
  for (std::int64_t i = 0; i < count; ++i) differing |= keys[i] ^ first;
  std::vector<int> passes;
  for (int pass = 0; pass < static_cast<int>(sizeof(Key)) * 8 / kDigitBits; ++pass) {
    if (digitOf(differing, pass) != 0) passes.push_back(pass);
  }
  return passes;
}

/// Stable counting sort of [0, count) by one digit from the in arrays into
/// the out arrays (values may be null). Each worker counts its share, the
/// counts become every worker's first slot per digit, and each worker then
/// writes its share in order: equal digits keep their order.
template <typename Key, typename Value>
void scatterByDigit(const Key* keysIn, Key* keysOut, const Value* valuesIn, Value* valuesOut, std::int64_t count,
                    int pass, int workers) {
  std::vector<Histogram> slots(static_cast<std::size_t>(workers));
#pragma omp parallel num_threads(workers)
  {
    const int team = omp_get_num_threads();
    const int w = omp_get_thread_num();
    const std::int64_t begin = shareBegin(w, team, count);
    const std::int64_t end = shareBegin(w + 1, team, count);
    Histogram& mine = slots[static_cast<std::size_t>(w)];
    mine.fill(0);
    for (std::int64_t i = begin; i < end; ++i) ++mine[digitOf(keysIn[i], pass)];
#pragma omp barrier
#pragma omp single
    {
      std::int64_t next = 0;
      for (int digit = 0; digit < kBuckets; ++digit) {
        for (int t = 0; t < team; ++t) {
          const std::int64_t n = slots[static_cast<std::size_t>(t)][digit];
          slots[static_cast<std::size_t>(t)][digit] = next;
          next += n;
        }
      }
    }
    for (std::int64_t i = begin; i < end; ++i) {
      const std::int64_t slot = mine[digitOf(keysIn[i], pass)]++;
      keysOut[slot] = keysIn[i];
      if (valuesIn != nullptr) valuesOut[slot] = valuesIn[i];
    }
  }
}

template <typename Key, typename Value>
void radixSort(Key* keys, Value* values, std::int64_t count) {
  if (count < 2) return;
  const int workers = workersFor(count);
  const std::vector<int> passes = passesThatMatter(keys, count, workers);
  if (passes.empty()) return;
  const std::unique_ptr<Key[]> keyScratch(new Key[static_cast<std::size_t>(count)]);
  const std::unique_ptr<Value[]> valueScratch(values != nullptr ? new Value[static_cast<std::size_t>(count)] : nullptr);
  Key* keysIn = keys;
  Key* keysOut = keyScratch.get();
  Value* valuesIn = values;
  Value* valuesOut = valueScratch.get();
  for (int pass : passes) {
    scatterByDigit(keysIn, keysOut, valuesIn, valuesOut, count, pass, workers);
    std::swap(keysIn, keysOut);
    std::swap(valuesIn, valuesOut);
  }
  if (keysIn != keys) {
#pragma omp parallel for num_threads(workers)
    for (std::int64_t i = 0; i < count; ++i) {
      keys[i] = keysIn[i];
      if (values != nullptr) values[i] = valuesIn[i];
    }
  }
}

}  // namespace

void sortKeys(unsigned long long* keys, int count) { radixSort<unsigned long long, int>(keys, nullptr, count); }

void sortByKey(unsigned int* keys, int* values, int count) { radixSort(keys, values, count); }

void sortByKey(unsigned long long* keys, int* values, int count) { radixSort(keys, values, count); }

int uniqueSortedKeys(unsigned long long* keys, int count) {
  if (count < 2) return std::max(count, 0);
  const int workers = workersFor(count);
  // Each worker counts the keys of its share that start a run, then copies
  // them to its place in a scratch array: writing in place could overwrite
  // keys that the worker before has yet to read.
  std::vector<std::int64_t> firstSlot(static_cast<std::size_t>(workers) + 1, 0);
  const std::unique_ptr<unsigned long long[]> scratch(new unsigned long long[static_cast<std::size_t>(count)]);
  auto startsRun = [keys](std::int64_t i) { return i == 0 || keys[i] != keys[i - 1]; };
  int teamSize = 1;
#pragma omp parallel num_threads(workers)
  {
    const int team = omp_get_num_threads();
    const int w = omp_get_thread_num();
    const std::int64_t begin = shareBegin(w, team, count);
    const std::int64_t end = shareBegin(w + 1, team, count);
    std::int64_t runs = 0;
    for (std::int64_t i = begin; i < end; ++i) runs += startsRun(i);
    firstSlot[static_cast<std::size_t>(w) + 1] = runs;
#pragma omp barrier
#pragma omp single
    {
      teamSize = team;
      for (int t = 0; t < team; ++t) firstSlot[static_cast<std::size_t>(t) + 1] += firstSlot[static_cast<std::size_t>(t)];
    }
    std::int64_t slot = firstSlot[static_cast<std::size_t>(w)];
    for (std::int64_t i = begin; i < end; ++i) {
      if (startsRun(i)) scratch[static_cast<std::size_t>(slot++)] = keys[i];
    }
  }
  const std::int64_t unique = firstSlot[static_cast<std::size_t>(teamSize)];
  std::copy(scratch.get(), scratch.get() + unique, keys);
  return static_cast<int>(unique);
}

}  // namespace vorx::device
