#include "vorx_device/cpu/sorting.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "vorx_device/cpu/control.hpp"
#include "vorx_device/cpu/worker_pool.hpp"

namespace vorx::device {

namespace {

constexpr int kDigitBits = 8;
constexpr int kBuckets = 1 << kDigitBits;
// Below this many keys a pass costs less than waking the other workers.
constexpr std::int64_t kItemsPerWorker = 1 << 16;

using Histogram = std::array<std::int64_t, kBuckets>;

template <typename Key>
unsigned digitOf(Key key, int pass) {
  return static_cast<unsigned>(key >> (pass * kDigitBits)) & (kBuckets - 1);
}

int workersFor(std::int64_t count) {
  const std::int64_t wanted = std::max<std::int64_t>(1, count / kItemsPerWorker);
  return static_cast<int>(std::min<std::int64_t>(wanted, cpu::workerCount()));
}

/// Contiguous shares of the items, several per worker, so that the workers
/// that run take over the shares of one the system has descheduled.
struct Tiles {
  int count;
  std::int64_t items;
  std::int64_t begin(int t) const { return items * t / count; }
};

constexpr int kTilesPerWorker = 4;

Tiles tilesFor(std::int64_t items, int workers) {
  return Tiles{static_cast<int>(std::min<std::int64_t>(items, std::int64_t{kTilesPerWorker} * workers)), items};
}

/// Runs body(tile, begin, end) for every tile and its items [begin, end),
/// on `workers` workers. The bounds come in as values: a body's loop that
/// read them from `tiles` through a reference would recompute a division
/// on every item, as its stores to 64-bit counters might change them.
template <typename Body>
void forEachTile(const Tiles& tiles, int workers, const Body& body) {
  cpu::parallelUnits(tiles.count, 1, workers, [&](std::int64_t first, std::int64_t last) {
    for (std::int64_t t = first; t < last; ++t) {
      const int tile = static_cast<int>(t);
      body(tile, tiles.begin(tile), tiles.begin(tile + 1));
    }
  });
}

/// The digits in which some keys differ: the only passes that move anything.
template <typename Key>
std::vector<int> passesThatMatter(const Key* keys, std::int64_t count, int workers) {
  const Key first = keys[0];
  const Tiles tiles = tilesFor(count, workers);
  std::vector<Key> differing(static_cast<std::size_t>(tiles.count), 0);
  forEachTile(tiles, workers, [&](int t, std::int64_t begin, std::int64_t end) {
    Key bits = 0;
    for (std::int64_t i = begin; i < end; ++i) bits |= keys[i] ^ first;
    differing[static_cast<std::size_t>(t)] = bits;
  });
  Key any = 0;
  for (const Key bits : differing) any |= bits;
  std::vector<int> passes;
  for (int pass = 0; pass < static_cast<int>(sizeof(Key)) * 8 / kDigitBits; ++pass) {
    if (digitOf(any, pass) != 0) passes.push_back(pass);
  }
  return passes;
}

/// Stable counting sort of [0, count) by one digit from the in arrays into
/// the out arrays (values may be null). Each tile counts its keys, the
/// counts become every tile's first slot per digit, and each tile then
/// writes its keys in order: equal digits keep their order.
template <typename Key, typename Value>
void scatterByDigit(const Key* keysIn, Key* keysOut, const Value* valuesIn, Value* valuesOut, std::int64_t count,
                    int pass, int workers) {
  const Tiles tiles = tilesFor(count, workers);
  std::vector<Histogram> slots(static_cast<std::size_t>(tiles.count));
  forEachTile(tiles, workers, [&](int t, std::int64_t begin, std::int64_t end) {
    Histogram& counts = slots[static_cast<std::size_t>(t)];
    counts.fill(0);
    for (std::int64_t i = begin; i < end; ++i) ++counts[digitOf(keysIn[i], pass)];
  });
  std::int64_t next = 0;
  for (int digit = 0; digit < kBuckets; ++digit) {
    for (Histogram& counts : slots) {
      const std::int64_t n = counts[digit];
      counts[digit] = next;
      next += n;
    }
  }
  forEachTile(tiles, workers, [&](int t, std::int64_t begin, std::int64_t end) {
    Histogram& slot = slots[static_cast<std::size_t>(t)];
    for (std::int64_t i = begin; i < end; ++i) {
      const std::int64_t at = slot[digitOf(keysIn[i], pass)]++;
      keysOut[at] = keysIn[i];
      if (valuesIn != nullptr) valuesOut[at] = valuesIn[i];
    }
  });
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
    const Tiles tiles = tilesFor(count, workers);
    forEachTile(tiles, workers, [&](int, std::int64_t begin, std::int64_t end) {
      std::copy(keysIn + begin, keysIn + end, keys + begin);
      if (values != nullptr) std::copy(valuesIn + begin, valuesIn + end, values + begin);
    });
  }
}

}  // namespace

void sortKeys(unsigned long long* keys, int count) { radixSort<unsigned long long, int>(keys, nullptr, count); }

void sortByKey(unsigned int* keys, int* values, int count) { radixSort(keys, values, count); }

void sortByKey(unsigned long long* keys, int* values, int count) { radixSort(keys, values, count); }

int uniqueSortedKeys(unsigned long long* keys, int count) {
  if (count < 2) return std::max(count, 0);
  const int workers = workersFor(count);
  const Tiles tiles = tilesFor(count, workers);
  // Each tile counts its keys that start a run, then copies them to its
  // place in a scratch array: writing in place could overwrite keys that the
  // tile before has yet to read.
  std::vector<std::int64_t> firstSlot(static_cast<std::size_t>(tiles.count) + 1, 0);
  const std::unique_ptr<unsigned long long[]> scratch(new unsigned long long[static_cast<std::size_t>(count)]);
  auto startsRun = [keys](std::int64_t i) { return i == 0 || keys[i] != keys[i - 1]; };
  forEachTile(tiles, workers, [&](int t, std::int64_t begin, std::int64_t end) {
    std::int64_t runs = 0;
    for (std::int64_t i = begin; i < end; ++i) runs += startsRun(i);
    firstSlot[static_cast<std::size_t>(t) + 1] = runs;
  });
  for (int t = 0; t < tiles.count; ++t) firstSlot[static_cast<std::size_t>(t) + 1] += firstSlot[static_cast<std::size_t>(t)];
  forEachTile(tiles, workers, [&](int t, std::int64_t begin, std::int64_t end) {
    std::int64_t slot = firstSlot[static_cast<std::size_t>(t)];
    for (std::int64_t i = begin; i < end; ++i) {
      if (startsRun(i)) scratch[static_cast<std::size_t>(slot++)] = keys[i];
    }
  });
  const std::int64_t unique = firstSlot[static_cast<std::size_t>(tiles.count)];
  std::copy(scratch.get(), scratch.get() + unique, keys);
  return static_cast<int>(unique);
}

int selectFlagged(const int* flags, int count, unsigned long long* out) {
  if (count <= 0) return 0;
  const int workers = workersFor(count);
  const Tiles tiles = tilesFor(count, workers);
  std::vector<std::int64_t> firstSlot(static_cast<std::size_t>(tiles.count) + 1, 0);
  forEachTile(tiles, workers, [&](int t, std::int64_t begin, std::int64_t end) {
    std::int64_t selected = 0;
    for (std::int64_t i = begin; i < end; ++i) selected += flags[i] != 0;
    firstSlot[static_cast<std::size_t>(t) + 1] = selected;
  });
  for (int t = 0; t < tiles.count; ++t) firstSlot[static_cast<std::size_t>(t) + 1] += firstSlot[static_cast<std::size_t>(t)];
  forEachTile(tiles, workers, [&](int t, std::int64_t begin, std::int64_t end) {
    std::int64_t slot = firstSlot[static_cast<std::size_t>(t)];
    for (std::int64_t i = begin; i < end; ++i) {
      if (flags[i] != 0) out[slot++] = static_cast<unsigned long long>(i);
    }
  });
  return static_cast<int>(firstSlot[static_cast<std::size_t>(tiles.count)]);
}

}  // namespace vorx::device
