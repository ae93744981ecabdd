#include "vorx_device/cpu/worker_pool.hpp"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace vorx::device::cpu {

namespace {

// Launches from this many host threads at once share the helpers; a launch
// beyond them runs on its own thread.
constexpr int kSlots = 4;
// Helpers never outnumber this, whatever count a caller sets.
constexpr int kMostHelpers = 255;
// Scans of the slots a helper makes before it sleeps: launches of a frame
// follow each other within microseconds, and a sleeping helper takes some
// to wake. After the first few it yields its core between scans, which on a
// busy machine another program (or the launching thread) can use.
constexpr int kScansBeforeYield = 256;
constexpr int kScansBeforeSleep = 2048;
// Polls of a launch's last units before its caller yields its core, which a
// descheduled helper holding a unit may be waiting for.
constexpr int kPollsBeforeYield = 2000;

// A slot's state: | generation (32 bits) | next chunk (16) | chunks (16) |.
constexpr int kChunkBits = 16;
constexpr std::int64_t kMostChunks = (std::int64_t{1} << kChunkBits) - 1;
constexpr int kGenerationShift = 2 * kChunkBits;
constexpr std::uint64_t kOneChunk = std::uint64_t{1} << kChunkBits;

std::int64_t nextChunkOf(std::uint64_t state) { return static_cast<std::int64_t>((state >> kChunkBits) & kMostChunks); }
std::int64_t chunksOf(std::uint64_t state) { return static_cast<std::int64_t>(state & kMostChunks); }

inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

/// What a participant needs of a launch, read once.
struct Job {
  std::int64_t count;
  std::int64_t grain;
  int helpers;
  UnitBody body;
  const void* context;
};

/// One launch at a time. `state` holds the launch's generation, its next
/// unclaimed chunk and its chunk count: a chunk is claimed by a
/// compare-and-swap of the whole word, so a helper that read the fields of
/// one launch can never claim a chunk of another, nor one past its end. The
/// fields are written before the state is published (release), and rewritten
/// only after every chunk of the launch has been claimed and run, so a
/// successful claim proves that the fields the helper read are its launch's.
/// (A generation comes back after 2^32 launches of one slot; a helper would
/// have to stall between its read and its claim across all of them.)
struct alignas(64) Slot {
  std::atomic<bool> owned{false};
  std::atomic<std::uint64_t> state{0};
  std::atomic<std::int64_t> count{0};
  std::atomic<std::int64_t> grain{1};
  std::atomic<int> helpers{0};
  std::atomic<UnitBody> body{nullptr};
  std::atomic<const void*> context{nullptr};
  alignas(64) std::atomic<std::int64_t> unfinished{0};  // chunks not yet run

  Job read() const {
    return Job{count.load(std::memory_order_relaxed), grain.load(std::memory_order_relaxed),
               helpers.load(std::memory_order_relaxed), body.load(std::memory_order_relaxed),
               context.load(std::memory_order_relaxed)};
  }
};

/// Claims the next chunk of the launch whose state was `seen`; false when it
/// has none left (or another launch has the slot).
bool claimChunk(Slot& slot, std::uint64_t seen, std::int64_t& chunk) {
  const std::uint64_t launch = seen >> kGenerationShift;
  for (;;) {
    const std::int64_t next = nextChunkOf(seen);
    if (next >= chunksOf(seen)) return false;
    if (slot.state.compare_exchange_weak(seen, seen + kOneChunk, std::memory_order_acquire,
                                         std::memory_order_relaxed)) {
      chunk = next;
      return true;
    }
    if ((seen >> kGenerationShift) != launch) return false;
  }
}

/// Runs chunks of the launch until none is left; returns whether it ran any.
bool work(Slot& slot, std::uint64_t seen, const Job& job) {
  bool ran = false;
  std::int64_t chunk = 0;
  while (claimChunk(slot, seen, chunk)) {
    const std::int64_t first = chunk * job.grain;
    job.body(job.context, first, std::min(job.count, first + job.grain));
    // Release: what the chunk wrote is seen by the caller that reads 0.
    slot.unfinished.fetch_sub(1, std::memory_order_acq_rel);
    ran = true;
  }
  return ran;
}

class Pool {
 public:
  static Pool& instance() {
    // Never destroyed: helpers may still be asleep when the process exits,
    // and a launch from a static destructor must still find the pool.
    static Pool* pool = new Pool;
    return *pool;
  }

  /// Makes sure at least `count` helpers run.
  void ensureHelpers(int count) {
    count = std::min(count, kMostHelpers);
    if (m_started.load(std::memory_order_acquire) >= count) return;
    std::lock_guard<std::mutex> guard(m_startLock);
    // Helpers run for the life of the process, so nothing keeps their threads.
    for (int index = m_started.load(std::memory_order_relaxed); index < count; ++index) {
      std::thread([this, index] { helperLoop(index); }).detach();
      m_started.store(index + 1, std::memory_order_release);
    }
  }

  int started() const { return m_started.load(std::memory_order_acquire); }

  Slot* acquireSlot() {
    for (Slot& slot : m_slots) {
      bool expected = false;
      if (!slot.owned.load(std::memory_order_relaxed) &&
          slot.owned.compare_exchange_strong(expected, true, std::memory_order_acquire)) {
        return &slot;
      }
    }
    return nullptr;
  }

  /// Wakes sleeping helpers after a launch was published.
  void announce() {
    m_announcements.fetch_add(1, std::memory_order_seq_cst);
    if (m_sleepers.load(std::memory_order_seq_cst) == 0) return;
    std::lock_guard<std::mutex> guard(m_sleepLock);
    m_wake.notify_all();
  }

 private:
  void helperLoop(int index) {
    int idleScans = 0;
    std::uint32_t announced = m_announcements.load(std::memory_order_seq_cst);
    for (;;) {
      bool ran = false;
      for (Slot& slot : m_slots) {
        const std::uint64_t seen = slot.state.load(std::memory_order_acquire);
        if (nextChunkOf(seen) >= chunksOf(seen)) continue;
        const Job job = slot.read();
        if (index >= job.helpers) continue;
        ran = work(slot, seen, job) || ran;
      }
      if (ran) {
        idleScans = 0;
        continue;
      }
      if (++idleScans < kScansBeforeSleep) {
        if (idleScans < kScansBeforeYield) {
          cpuRelax();
        } else {
          sched_yield();
        }
        continue;
      }
      sleepUntilAnnounced(announced);
      announced = m_announcements.load(std::memory_order_seq_cst);
      idleScans = 0;
    }
  }

  /// Sleeps until a launch is announced after `announced`.
  void sleepUntilAnnounced(std::uint32_t announced) {
    std::unique_lock<std::mutex> lock(m_sleepLock);
    m_sleepers.fetch_add(1, std::memory_order_seq_cst);
    m_wake.wait(lock, [&] { return m_announcements.load(std::memory_order_seq_cst) != announced; });
    m_sleepers.fetch_sub(1, std::memory_order_seq_cst);
  }

  Slot m_slots[kSlots];
  std::mutex m_startLock;
  std::atomic<int> m_started{0};
  std::atomic<std::uint32_t> m_announcements{0};
  std::atomic<int> m_sleepers{0};
  std::mutex m_sleepLock;
  std::condition_variable m_wake;
};

/// Waits until every chunk of the caller's launch has run.
void waitForChunks(const Slot& slot) {
  for (int polls = 0; slot.unfinished.load(std::memory_order_acquire) != 0; ++polls) {
    if (polls < kPollsBeforeYield) {
      cpuRelax();
    } else {
      sched_yield();
    }
  }
}

}  // namespace

void runUnits(std::int64_t count, std::int64_t grain, int workers, UnitBody body, const void* context) {
  if (count <= 0) return;
  grain = std::max<std::int64_t>(grain, 1);
  grain = std::max<std::int64_t>(grain, (count + kMostChunks - 1) / kMostChunks);
  const std::int64_t chunks = (count + grain - 1) / grain;
  const int helpers = std::min(workers - 1, kMostHelpers);
  if (helpers <= 0 || chunks == 1) {
    body(context, 0, count);
    return;
  }
  Pool& pool = Pool::instance();
  pool.ensureHelpers(helpers);
  Slot* slot = pool.acquireSlot();
  if (slot == nullptr) {
    body(context, 0, count);
    return;
  }
  slot->count.store(count, std::memory_order_relaxed);
  slot->grain.store(grain, std::memory_order_relaxed);
  slot->helpers.store(helpers, std::memory_order_relaxed);
  slot->body.store(body, std::memory_order_relaxed);
  slot->context.store(context, std::memory_order_relaxed);
  slot->unfinished.store(chunks, std::memory_order_relaxed);
  const std::uint64_t generation = (slot->state.load(std::memory_order_relaxed) >> kGenerationShift) + 1;
  const std::uint64_t opened = (generation << kGenerationShift) | static_cast<std::uint64_t>(chunks);
  slot->state.store(opened, std::memory_order_release);
  pool.announce();
  work(*slot, opened, Job{count, grain, helpers, body, context});
  waitForChunks(*slot);
  slot->owned.store(false, std::memory_order_release);
}

int helperThreads() { return Pool::instance().started(); }

}  // namespace vorx::device::cpu
