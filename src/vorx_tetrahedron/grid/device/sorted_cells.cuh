#pragma once
// The lookup of the sorted cell table (sorted_cell_keys.hpp): from a cell's
// key to the run of entries that the sort put in it.
//
// Lookup. After the sort, the first entry of each run of equal keys (its
// head) is entered in an open-addressing table of twice as many slots as
// there are cells, by compare-and-swap on an empty slot: each key once, so
// no two threads ever want the same key's slot, and no lock is held. A lookup
// probes from the key's hash until it finds the key or an empty slot.

#include <cstdint>

#include "vorx_device/device.cuh"
#include "vorx_tetrahedron/grid/sorted_cell_keys.hpp"

namespace vorx::sorted_cells {

/// Enters the head of a run. The table has more slots than heads, so the
/// probe ends within slotMask + 1 steps.
__device__ __forceinline__ void insertHead(const TableView& table, int head) {
  std::uint32_t slot = slotHash(table.keys[head]) & table.slotMask;
  for (std::uint32_t probe = 0; probe <= table.slotMask; ++probe) {
    if (atomicCAS(&table.slots[slot], kEmptySlot, head) == kEmptySlot) return;
    slot = (slot + 1) & table.slotMask;
  }
}

/// The head of the run of `key`, or -1.
__device__ __forceinline__ int findHead(const TableView& table, unsigned long long key) {
  std::uint32_t slot = slotHash(key) & table.slotMask;
  for (std::uint32_t probe = 0; probe <= table.slotMask; ++probe) {
    const int head = table.slots[slot];
    if (head == kEmptySlot) return -1;
    if (table.keys[head] == key) return head;
    slot = (slot + 1) & table.slotMask;
  }
  return -1;
}

}  // namespace vorx::sorted_cells
