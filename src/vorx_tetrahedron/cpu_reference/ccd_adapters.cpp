/*
 * Lets libccd work on tetrahedra held as four Eigen vertex pointers, and puts every host pair test
 * behind the one OverlapFunction type. The check functions pass A and B to libccd as its opaque
 * objects. libccd hands each one back to support and center, which referenceConfig installs as the
 * callbacks of both objects. getOverlapFunctionByIndex maps an overlap test index to one of these
 * functions through the kTests table. The SAT entries ignore the configuration and call the shared
 * host SAT instead.
 */
#include "vorx_tetrahedron/cpu_reference/ccd_adapters.hpp"

#include <iostream>
#include <stdexcept>

#include "vorx_tetrahedron/common/overlap_test.hpp"
#include "vorx_tetrahedron/cpu_reference/host_sat.hpp"

namespace vorx::near_phase_cpu {

namespace {

// The opaque object libccd passes back is the A or B array given to the ccd call: four pointers to
// Vector3f.
const Eigen::Vector3f* const* verticesOf(const void* obj) { return static_cast<const Eigen::Vector3f* const*>(obj); }

// Each float component is converted to ccd_real_t, so it is widened when libccd is built in double
// precision.
void assign(ccd_vec3_t* out, const Eigen::Vector3f& v) {
  ccdVec3Set(out, static_cast<ccd_real_t>(v.x()), static_cast<ccd_real_t>(v.y()), static_cast<ccd_real_t>(v.z()));
}

bool returnsFalse(const Eigen::Vector3f**, const Eigen::Vector3f**, const ccd_t*) { return false; }

struct NamedTest {
  int index;
  OverlapFunction function;
  const char* name;
};

// getOverlapFunctionByIndex scans these entries in order. Index 1 has no entry here, so asking for
// it throws.
constexpr NamedTest kTests[] = {
    {kOverlapTestSAT, checkCollisionSAT, "SAT"},
    {kOverlapTestGJK, checkCollisionGJK, "GJK"},
    {kOverlapTestMPR, checkCollisionMPR, "MPR"},
    {kOverlapTestGJKEPA, checkCollisionGJKEPA, "GJK-EPA"},
    {kOverlapTestMPRPenetration, checkCollisionMPRPenetration, "MPR Penetration"},
    {kOverlapTestSATNoEdges, checkCollisionSATNoEdges, "SAT no Edges"},
};

}  // namespace

void support(const void* obj, const ccd_vec3_t* dir, ccd_vec3_t* out) {
  const Eigen::Vector3f* const* V = verticesOf(obj);
  // Setting best on i == 0 takes the first projection even when it is negative. The strict > keeps
  // the lower index on ties. For example, with dir = (1,0,0) and vertex x values 2, 5, 5, 1, the
  // result is vertex 1.
  int best = 0;
  ccd_real_t bestProjection = 0;
  for (int i = 0; i < 4; ++i) {
    const ccd_real_t projection = ccdVec3X(dir) * V[i]->x() + ccdVec3Y(dir) * V[i]->y() + ccdVec3Z(dir) * V[i]->z();
    if (i == 0 || projection > bestProjection) {
      best = i;
      bestProjection = projection;
    }
  }
  assign(out, *V[best]);
}

void center(const void* obj, ccd_vec3_t* out) {
  const Eigen::Vector3f* const* V = verticesOf(obj);
  assign(out, (*V[0] + *V[1] + *V[2] + *V[3]) * 0.25f);
}

bool checkCollisionGJK(const Eigen::Vector3f** A, const Eigen::Vector3f** B, const ccd_t* config) {
  // ccdGJKIntersect returns nonzero when the objects intersect.
  return ccdGJKIntersect(A, B, config) != 0;
}

bool checkCollisionGJKEPA(const Eigen::Vector3f** A, const Eigen::Vector3f** B, const ccd_t* config) {
  ccd_real_t depth = 0;
  ccd_vec3_t direction;
  ccd_vec3_t position;
  // ccdGJKPenetration returns 0 when the objects penetrate. Depth, direction and position are
  // computed and then discarded.
  return ccdGJKPenetration(A, B, config, &depth, &direction, &position) == 0;
}

bool checkCollisionMPR(const Eigen::Vector3f** A, const Eigen::Vector3f** B, const ccd_t* config) {
  return ccdMPRIntersect(A, B, config) != 0;
}

bool checkCollisionMPRPenetration(const Eigen::Vector3f** A, const Eigen::Vector3f** B, const ccd_t* config) {
  ccd_real_t depth = 0;
  ccd_vec3_t direction;
  ccd_vec3_t position;
  // The same convention as the GJK penetration call: 0 means the objects penetrate.
  return ccdMPRPenetration(A, B, config, &depth, &direction, &position) == 0;
}

bool checkCollisionSAT(const Eigen::Vector3f** A, const Eigen::Vector3f** B, const ccd_t*) {
  return ground_truth::checkCollisionSAT(A, B);
}

bool checkCollisionSATNoEdges(const Eigen::Vector3f** A, const Eigen::Vector3f** B, const ccd_t*) {
  return ground_truth::checkCollisionSATNoEdges(A, B);
}

bool checkCollisionVolumeNaive(const Eigen::Vector3f** A, const Eigen::Vector3f** B, const ccd_t* config) {
  return returnsFalse(A, B, config);
}

bool checkCollisionGJKVolume(const Eigen::Vector3f** A, const Eigen::Vector3f** B, const ccd_t* config) {
  return returnsFalse(A, B, config);
}

OverlapFunction getOverlapFunctionByIndex(int index) {
  // The prefix is printed before the lookup, so an unknown index still writes "Overlap Test: "
  // before the throw.
  std::cout << "Overlap Test: ";
  for (const NamedTest& test : kTests) {
    if (test.index == index) {
      std::cout << test.name << std::endl;
      return test.function;
    }
  }
  throw std::invalid_argument(kInvalidOverlapTestMessage);
}

ccd_t referenceConfig() {
  ccd_t config;
  // CCD_INIT fills in libccd's defaults first. Each field set below then overrides one of them.
  CCD_INIT(&config);
  config.first_dir = ccdFirstDirDefault;
  // Both objects are tetrahedra in the same form, so one support callback and one centre callback
  // serve both.
  config.support1 = support;
  config.support2 = support;
  config.center1 = center;
  config.center2 = center;
  config.max_iterations = 100;
  config.epa_tolerance = 0.0001;
  config.mpr_tolerance = 0.0001;
  config.dist_tolerance = 0.000001;
  return config;
}

}  // namespace vorx::near_phase_cpu
