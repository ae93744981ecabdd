#pragma once
// Sorting and de-duplicating a device list of candidate pairs.

#include "vorx_device/runtime.hpp"

namespace vorx {

/// Sorts pairs[0, count) lexicographically and removes repeats; returns how
/// many unique pairs lead the list.
int sortAndUniquePairs(int2* pairs, int count);

/// Puts the smaller index of every pair first, so that both orders of a self
/// pair become one.
void orderPairsSmallLarge(int2* pairs, int count);

}  // namespace vorx
