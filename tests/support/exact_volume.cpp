#include "exact_volume.hpp"

#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/triangulate_faces.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/boost/graph/generators.h>

namespace vorx::testing {

namespace {

using Kernel = CGAL::Exact_predicates_exact_constructions_kernel;
using Point = Kernel::Point_3;
using Mesh = CGAL::Surface_mesh<Point>;

Mesh tetrahedronMesh(const Eigen::Vector3f* const* V) {
  Point p[4];
  for (int k = 0; k < 4; ++k) p[k] = Point(V[k]->x(), V[k]->y(), V[k]->z());
  // make_tetrahedron wants the fourth point on the positive side of the first three.
  if (CGAL::orientation(p[0], p[1], p[2], p[3]) == CGAL::NEGATIVE) std::swap(p[1], p[2]);
  Mesh mesh;
  CGAL::make_tetrahedron(p[0], p[1], p[2], p[3], mesh);
  return mesh;
}

}  // namespace

ExactIntersection exactIntersection(const Eigen::Vector3f* const* A, const Eigen::Vector3f* const* B) {
  Mesh a = tetrahedronMesh(A);
  Mesh b = tetrahedronMesh(B);
  Mesh out;
  ExactIntersection result;
  if (!CGAL::Polygon_mesh_processing::corefine_and_compute_intersection(a, b, out) || out.is_empty()) return result;
  CGAL::Polygon_mesh_processing::triangulate_faces(out);
  // Signed tetrahedra from the origin over every face: volume and first moments.
  Kernel::FT volume = 0, mx = 0, my = 0, mz = 0;
  const Point origin(0, 0, 0);
  for (const auto face : out.faces()) {
    Point p[3];
    int k = 0;
    for (const auto vertex : CGAL::vertices_around_face(out.halfedge(face), out)) p[k++] = out.point(vertex);
    const Kernel::FT v = CGAL::volume(origin, p[0], p[1], p[2]);
    volume += v;
    mx += v * (p[0].x() + p[1].x() + p[2].x());
    my += v * (p[0].y() + p[1].y() + p[2].y());
    mz += v * (p[0].z() + p[1].z() + p[2].z());
  }
  result.volume = CGAL::to_double(volume);
  if (volume > 0) {
    const Kernel::FT scale = 4 * volume;
    result.centroid = Eigen::Vector3d(CGAL::to_double(mx / scale), CGAL::to_double(my / scale),
                                      CGAL::to_double(mz / scale));
  }
  return result;
}

}  // namespace vorx::testing
