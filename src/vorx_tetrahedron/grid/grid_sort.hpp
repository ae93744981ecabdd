#pragma once
// The grid's sorts, on the device: candidate pairs (sorted and made
// unique) and tetrahedra (into spatial order).

#include "vorx_device/runtime.hpp"

namespace vorx {

/// Sorts pairs[0, count) lexicographically and removes repeats; returns how
/// many unique pairs lead the list.
int sortAndUniquePairs(int2* pairs, int count);

/// Puts the smaller index of every pair first, so that both orders of a self
/// pair become one.
void orderPairsSmallLarge(int2* pairs, int count);

/// Sorts order[0, count) by codes[0, count) (both are permuted).
void sortByCode(unsigned int* codes, int* order, int count);

}  // namespace vorx
