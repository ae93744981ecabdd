#pragma once
// What grid checks measured and counted: returned by each check, kept by
// the grid, and copied by the facade into its result fields. A check writes
// what it measures; a field it does not measure (the pair-list counts in
// mode 5, the self-collision time without self-collisions) keeps the value
// of the last check that did, as the facade's fields always have.

namespace vorx {

struct GridReport {
  float timePopulate = 0.0f;       ///< ms of the population
  float timeFindPairs = 0.0f;      ///< ms of the pair search (mode 2)
  float timeCleanUp = 0.0f;        ///< ms of sorting the pair list and making it unique (mode 2)
  float timeNarrowPhase = 0.0f;    ///< ms of the narrow phase (mode 2) or of the walks with it (mode 5)
  float timeSelfCollision = 0.0f;  ///< ms of both objects' self-collision passes
  int numCollisions = 0;           ///< colliding pairs of the narrow phase over the pair list (mode 2)
  /// Meetings of two overlapping boxes in a cell (mode 2): the candidate
  /// pairs before each is kept once.
  int numPairs = 0;
  int numUniquePairs = 0;  ///< candidate pairs, each once (mode 2)
  int numSelfColA = 0;     ///< colliding self pairs of A (mode 2)
  int numSelfColB = 0;     ///< colliding self pairs of B (mode 2)
  /// (tetrahedron, cell) entries that found no bucket within the probe limit.
  unsigned int numLostInsertions = 0;
  /// Tetrahedra left out of the grid: a non-finite extent, or more cells than
  /// the top level allows (a frame that outgrew the sizes the grid was built for).
  unsigned int numSkippedTetrahedra = 0;
};

}  // namespace vorx
