#pragma once
// The last detection's results on the host, kept from frame to frame.

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "vorx_tetrahedron/scene.hpp"

namespace vorx::scene {

/// An allocator whose resize leaves trivial elements uninitialised: every
/// element of a result array is written by the download that follows.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <typename U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

/// A detection's arrays on the host. A frame writes into the memory the last
/// one used: fresh arrays each frame cost the system a page fault and a
/// cleared page per 4 KiB (at 2.4 million pairs, about as long as copying
/// the pairs). They shrink when a frame needs less than four fifths of them,
/// as the device buffers do, so that the host bound per pair holds.
struct HostResults {
  template <typename T>
  using Array = std::vector<T, UninitialisedAllocator<T>>;

  Array<BodyTetPair> pairs;
  Array<Float3> normals, centroids;
  Array<float> depths, volumes;

  /// Sizes the arrays for `numPairs` pairs, those not asked for empty; their
  /// contents are not kept. Throws std::bad_alloc before any change.
  void resize(std::size_t numPairs, ContactDetail detail) {
    const bool withContacts = detail != ContactDetail::kPairs;
    const bool withVolumes = detail == ContactDetail::kContactsAndVolumes;
    const std::size_t contacts = withContacts ? numPairs : 0;
    const std::size_t overlaps = withVolumes ? numPairs : 0;
    if (!fits(pairs, numPairs) || !fits(normals, contacts) || !fits(depths, contacts) ||
        !fits(volumes, overlaps) || !fits(centroids, overlaps)) {
      HostResults fresh;
      fresh.pairs.reserve(numPairs);
      fresh.normals.reserve(contacts);
      fresh.depths.reserve(contacts);
      fresh.volumes.reserve(overlaps);
      fresh.centroids.reserve(overlaps);
      *this = std::move(fresh);
    }
    // Within capacity: neither allocates nor throws.
    pairs.resize(numPairs);
    normals.resize(contacts);
    depths.resize(contacts);
    volumes.resize(overlaps);
    centroids.resize(overlaps);
  }

  void clear() { resize(0, ContactDetail::kPairs); }

  ContactView view() const {
    return ContactView{{pairs.data(), pairs.size()},
                       {normals.data(), normals.size()},
                       {depths.data(), depths.size()},
                       {volumes.data(), volumes.size()},
                       {centroids.data(), centroids.size()}};
  }

 private:
  template <typename T>
  static bool fits(const Array<T>& array, std::size_t count) {
    return array.capacity() >= count && array.capacity() <= count + count / 4 + 1024;
  }
};

}  // namespace vorx::scene
