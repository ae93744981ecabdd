#pragma once
// The CPU device's sorts: stable least-significant-digit radix sorts over
// all workers, eight bits a pass, with passes whose digit every key shares
// skipped (the pair keys of the grid leave most high digits zero).

namespace vorx::device {

/// Sorts keys[0, count) ascending.
void sortKeys(unsigned long long* keys, int count);

/// Sorts keys[0, count) ascending and moves values[i] with keys[i]; keys
/// that compare equal keep their order.
void sortByKey(unsigned int* keys, int* values, int count);
void sortByKey(unsigned long long* keys, int* values, int count);

/// Drops every key of a sorted range that repeats the one before it; the
/// distinct keys lead the range. Returns their count.
int uniqueSortedKeys(unsigned long long* keys, int count);

/// Writes every index i of [0, count) with flags[i] != 0 to out, in
/// ascending order. Returns how many.
int selectFlagged(const int* flags, int count, unsigned long long* out);

}  // namespace vorx::device
