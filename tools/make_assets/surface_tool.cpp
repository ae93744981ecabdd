// Prepares packaged surface meshes for tetrahedralisation, and writes the
// demo's animation frames.
//
//   surface_tool prepare <in.off> <out.off> <largest side> [<faces>]
//       Repairs self-intersections, simplifies to about <faces> triangles
//       (edge collapse that never flips a face), and scales and places the
//       surface: largest side <largest side>, standing on y = 0, centred in
//       x and z.
//   surface_tool pass-through <mesh base> <folder> <frames>
//       Two armadillos walking through each other while they sway, twist
//       and breathe: A.ele, B.ele and A00001.node ... B<frames>.node.
//   surface_tool necks <mesh base> <folder> <frames>
//       Two long-necked animals facing each other, necks swinging through
//       each other: giraffe.ele and A00001.node ... B<frames>.node.
//
// Everything is deterministic: the same inputs give the same files.

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/repair_self_intersections.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/Surface_mesh_simplification/Policies/Edge_collapse/Bounded_normal_change_filter.h>
#include <CGAL/Surface_mesh_simplification/Policies/Edge_collapse/Count_stop_predicate.h>
#include <CGAL/Surface_mesh_simplification/Policies/Edge_collapse/LindstromTurk_cost.h>
#include <CGAL/Surface_mesh_simplification/Policies/Edge_collapse/LindstromTurk_placement.h>
#include <CGAL/Surface_mesh_simplification/edge_collapse.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Point = Kernel::Point_3;
using Surface = CGAL::Surface_mesh<Point>;
namespace PMP = CGAL::Polygon_mesh_processing;
namespace SMS = CGAL::Surface_mesh_simplification;

constexpr double kPi = 3.14159265358979323846;

int fail(const std::string& message) {
  std::cerr << "surface_tool: " << message << std::endl;
  return 1;
}

bool repairSelfIntersections(Surface& surface) {
  if (!PMP::does_self_intersect(surface)) return true;
  PMP::experimental::remove_self_intersections(surface);
  return !PMP::does_self_intersect(surface);
}

void simplify(Surface& surface, std::size_t faces) {
  // A closed triangle mesh has 3/2 edges per face.
  SMS::Count_stop_predicate<Surface> stop(faces * 3 / 2);
  SMS::edge_collapse(surface, stop,
                     CGAL::parameters::get_cost(SMS::LindstromTurk_cost<Surface>())
                         .get_placement(SMS::LindstromTurk_placement<Surface>())
                         .filter(SMS::Bounded_normal_change_filter<>()));
  surface.collect_garbage();
}

void placeStanding(Surface& surface, double largestSide) {
  CGAL::Bbox_3 box;
  for (auto v : surface.vertices()) box += surface.point(v).bbox();
  const double side = std::max({box.xmax() - box.xmin(), box.ymax() - box.ymin(), box.zmax() - box.zmin()});
  const double scale = largestSide / side;
  const double cx = 0.5 * (box.xmin() + box.xmax());
  const double cz = 0.5 * (box.zmin() + box.zmax());
  for (auto v : surface.vertices()) {
    const Point& p = surface.point(v);
    surface.point(v) = Point((p.x() - cx) * scale, (p.y() - box.ymin()) * scale, (p.z() - cz) * scale);
  }
}

int prepare(int argc, char** argv) {
  if (argc < 5) return fail("usage: prepare <in.off> <out.off> <largest side> [<faces>]");
  Surface surface;
  std::ifstream in(argv[2]);
  if (!in || !(in >> surface)) return fail(std::string("cannot read ") + argv[2]);
  if (!repairSelfIntersections(surface)) return fail(std::string(argv[2]) + " intersects itself beyond repair");
  if (argc > 5) {
    simplify(surface, std::stoul(argv[5]));
    if (!repairSelfIntersections(surface)) return fail("the simplified surface intersects itself");
  }
  placeStanding(surface, std::stod(argv[4]));
  std::ofstream out(argv[3]);
  out.precision(9);
  out << surface;
  std::cout << argv[3] << ": " << surface.number_of_vertices() << " vertices, " << surface.number_of_faces()
            << " faces" << std::endl;
  return out ? 0 : fail(std::string("cannot write ") + argv[3]);
}

struct Vec {
  double x, y, z;
};

struct TetGenMesh {
  std::vector<Vec> vertices;
  std::string ele;  // the .ele file, copied as it is
};

bool readMesh(const std::string& base, TetGenMesh& mesh) {
  std::ifstream node(base + ".node");
  std::ifstream ele(base + ".ele");
  if (!node || !ele) return false;
  std::size_t count = 0;
  std::string line;
  std::getline(node, line);
  std::istringstream(line) >> count;
  mesh.vertices.resize(count);
  for (auto& v : mesh.vertices) {
    std::getline(node, line);
    std::size_t index = 0;
    std::istringstream(line) >> index >> v.x >> v.y >> v.z;
  }
  std::ostringstream text;
  text << ele.rdbuf();
  mesh.ele = text.str();
  return static_cast<bool>(node);
}

void writeNode(const std::string& path, const std::vector<Vec>& vertices) {
  std::ofstream out(path);
  out << vertices.size() << "  3  0  0\n";
  char buffer[128];
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    std::snprintf(buffer, sizeof buffer, "%zu  %.7g  %.7g  %.7g\n", i, vertices[i].x, vertices[i].y, vertices[i].z);
    out << buffer;
  }
}

std::string framePath(const std::string& folder, char mesh, int frame) {
  char name[32];
  std::snprintf(name, sizeof name, "/%c%05i.node", mesh, frame);
  return folder + name;
}

double smoothstep(double edge0, double edge1, double x) {
  const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

Vec rotateY(const Vec& p, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return {c * p.x + s * p.z, p.y, -s * p.x + c * p.z};
}

Vec rotateZ(const Vec& p, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return {c * p.x - s * p.y, s * p.x + c * p.y, p.z};
}

/// One armadillo at walking phase `phase` (radians), facing +x when `heading`
/// is +1 and -x when it is -1, its centre at x = `position`.
std::vector<Vec> walkingArmadillo(const std::vector<Vec>& rest, double height, double phase, int heading,
                                  double position) {
  std::vector<Vec> out(rest.size());
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const Vec& p = rest[i];
    const double up = p.y / height;  // 0 at the feet, 1 at the top
    // Breathing: the body stretches and narrows a little.
    const double stretch = 1.0 + 0.03 * std::sin(2.0 * phase);
    Vec q{p.x / std::sqrt(stretch), p.y * stretch, p.z / std::sqrt(stretch)};
    // The upper body twists against the legs, more towards the top.
    q = rotateY(q, 0.30 * std::sin(phase) * smoothstep(0.25, 1.0, up));
    // The body sways from side to side over the planted feet.
    q.x += 0.08 * std::sin(phase) * up;
    // Turn to face the walking direction and move along it.
    q = rotateY(q, heading > 0 ? kPi / 2 : -kPi / 2);
    q.x += position;
    out[i] = q;
  }
  return out;
}

int passThrough(int argc, char** argv) {
  if (argc < 5) return fail("usage: pass-through <mesh base> <folder> <frames>");
  TetGenMesh mesh;
  if (!readMesh(argv[2], mesh)) return fail(std::string("cannot read ") + argv[2]);
  const std::string folder = argv[3];
  const int frames = std::stoi(argv[4]);
  double height = 0.0;
  for (const Vec& v : mesh.vertices) height = std::max(height, v.y);
  std::ofstream(folder + "/A.ele") << mesh.ele;
  std::ofstream(folder + "/B.ele") << mesh.ele;
  for (int f = 0; f < frames; ++f) {
    const double s = static_cast<double>(f) / (frames - 1);  // 0 .. 1 over the walk
    const double phase = 2.0 * kPi * 3.0 * s;                // three strides
    const double travel = -1.8 + 3.6 * s;                    // through each other at s = 0.5
    writeNode(framePath(folder, 'A', f + 1), walkingArmadillo(mesh.vertices, height, phase, +1, travel));
    writeNode(framePath(folder, 'B', f + 1), walkingArmadillo(mesh.vertices, height, phase + kPi, -1, -travel));
  }
  return 0;
}

/// The animal with its neck turned sideways by `sideways` and nodding by
/// `nod` (radians), facing +x when `heading` is +1, its centre at x = `position`.
std::vector<Vec> swingingNeck(const std::vector<Vec>& rest, double length, double height, double sideways,
                              double nod, int heading, double position) {
  const Vec pivot{0.15 * length, 0.5 * height, 0.0};  // the base of the neck
  std::vector<Vec> out(rest.size());
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const Vec& p = rest[i];
    const double weight = smoothstep(0.1 * length, 0.45 * length, p.x) * smoothstep(0.35 * height, 0.6 * height, p.y);
    Vec q{p.x - pivot.x, p.y - pivot.y, p.z - pivot.z};
    q = rotateZ(q, weight * nod);
    q = rotateY(q, weight * sideways);
    q = {q.x + pivot.x, q.y + pivot.y, q.z + pivot.z};
    if (heading < 0) q = rotateY(q, kPi);
    q.x += position;
    out[i] = q;
  }
  return out;
}

int necks(int argc, char** argv) {
  if (argc < 5) return fail("usage: necks <mesh base> <folder> <frames>");
  TetGenMesh mesh;
  if (!readMesh(argv[2], mesh)) return fail(std::string("cannot read ") + argv[2]);
  const std::string folder = argv[3];
  const int frames = std::stoi(argv[4]);
  double minX = 0, maxX = 0, height = 0;
  for (const Vec& v : mesh.vertices) {
    minX = std::min(minX, v.x);
    maxX = std::max(maxX, v.x);
    height = std::max(height, v.y);
  }
  const double length = maxX - minX;
  std::ofstream(folder + "/giraffe.ele") << mesh.ele;
  for (int f = 0; f < frames; ++f) {
    const double phase = 2.0 * kPi * 2.0 * f / frames;  // two swings
    const double sideways = 0.7 * std::sin(phase);
    const double nod = -0.25 + 0.2 * std::cos(phase);
    // Facing each other, heads past each other's necks.
    writeNode(framePath(folder, 'A', f + 1), swingingNeck(mesh.vertices, length, height, sideways, nod, +1, -0.32 * length));
    writeNode(framePath(folder, 'B', f + 1), swingingNeck(mesh.vertices, length, height, -sideways, nod, -1, 0.32 * length));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "prepare") return prepare(argc, argv);
  if (command == "pass-through") return passThrough(argc, argv);
  if (command == "necks") return necks(argc, argv);
  return fail("usage: surface_tool prepare|pass-through|necks ...");
}
