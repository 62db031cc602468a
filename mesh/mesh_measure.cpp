/*
 * Measures a triangle mesh in one pass. MeshMeasure::Add puts each triangle's terms into
 * compensated sums, taken from the first corner of the mesh, and hands the triangle to the edge
 * and shell checks. Finish raises surface faults first, splits the mesh into shells where the
 * findings call for it, and leaves the figures and notes to FinishSums. Sums gathered separately
 * can be merged with Sums::Add and finished through the static methods, provided they were all
 * taken from the same origin. Bad input raises kBadInput with the source's name in front.
 */
#include "mesh/mesh_measure.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "base/error.h"
#include "mesh/triangle_terms.h"

namespace tarvenholm {

namespace {

using mesh_terms::AddSecondMomentTerms;
using mesh_terms::AddTriangleTerms;

// The shortest digits that read back as the same value of the given type. to_chars writes no
// terminating null, so the string ends at result.ptr.
template <typename Number>
std::string Shortest(Number value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string Number(double value, StoredPrecision precision) {
  // Adding 0 prints -0 as 0.
  if (precision == StoredPrecision::kSingle) {
    // Narrowing first gives the digits of the single-precision value: 0.1 held as a float prints
    // as 0.1, where its double would print as 0.10000000149011612.
    return Shortest(static_cast<float>(value) + 0.0f);
  }
  return Shortest(value + 0.0);
}

// The words can carry the verb, so that it agrees with the number: 1 gives "1 edge is", while 0
// and 3 give "0 edges are" and "3 edges are".
std::string Count(int64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// How often an edge is run one way, and by which triangles first:
// "once (triangle 3)", "twice (triangles 1 and 5)", "4 times (triangles 1,
// 5, ...)", "never".
std::string Runs(int64_t times, int64_t first, int64_t second) {
  if (times == 0) return "never";
  if (times == 1) return "once (triangle " + std::to_string(first) + ")";
  const std::string both = "triangles " + std::to_string(first) +
                           (times == 2 ? " and " : ", ") +
                           std::to_string(second);
  if (times == 2) return "twice (" + both + ")";
  return std::to_string(times) + " times (" + both + ", ...)";
}

[[noreturn]] void Bad(const std::string& source, const std::string& what) {
  throw Error(ErrorKind::kBadInput, source + ": " + what);
}

// The amount, centre and central inertia tensor of what sums of `weight`,
// first moments `first` and second moments `second` (xx, yy, zz, xy, xz,
// yz) integrate, those divided by `divisors` (the tetrahedra's 6, 24 and
// 120; the triangles' 2, 6 and 24).
void FinishSecondMoments(const MeshMeasure::Sum& weight,
                         const MeshMeasure::Sum (&first)[3],
                         const MeshMeasure::Sum (&second)[6],
                         const double (&divisors)[3], const Vector3& origin,
                         double& amount, Vector3& centre, Tensor3& tensor) {
  amount = weight.Value() / divisors[0];
  double mean[3];
  for (int i = 0; i < 3; ++i) mean[i] = first[i].Value() / divisors[1];
  double moment[3][3];
  int k = 0;
  // The index k walks the upper triangle row by row, so the six sums are read here as xx, xy, xz,
  // yy, yz, zz. Each value off the diagonal is stored on both sides of it.
  for (int i = 0; i < 3; ++i) {
    for (int j = i; j < 3; ++j, ++k)
      moment[i][j] = moment[j][i] = second[k].Value() / divisors[2];
  }
  centre = origin;
  tensor = {};
  // Nothing to divide by: the centre stays at the origin of the sums and the tensor stays zero. An
  // empty mesh ends here.
  if (amount == 0) return;
  // From here on the mean is the centre relative to the origin of the sums. For an inward mesh
  // both the amount and the first moments are negative, so the centre comes out right and only the
  // tensor changes sign.
  for (double& m : mean) m /= amount;
  centre = {origin.X + mean[0], origin.Y + mean[1], origin.Z + mean[2]};
  // About the centre: ∫ r rᵀ less amount × mean meanᵀ.
  double central[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j)
      central[i][j] = moment[i][j] - amount * mean[i] * mean[j];
  }
  // Inertia about an axis takes the squares of the other two coordinates, hence the trace less the
  // own term. A 2 × 1 × 4 box of volume 8 has central moments 8/3, 2/3 and 32/3, so its xx inertia
  // is 2/3 + 32/3 = 34/3.
  const double trace = central[0][0] + central[1][1] + central[2][2];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j)
      tensor[i][j] = (i == j ? trace : 0) - central[i][j];
  }
}

bool IsFiniteTensor(const Tensor3& tensor) {
  for (const auto& row : tensor)
    for (double value : row)
      if (!std::isfinite(value)) return false;
  return true;
}

}  // namespace

bool IsFinite(const MeshSecondMoments& m) {
  return std::isfinite(m.volume) && std::isfinite(m.area) &&
         IsFinite(m.centroid) && IsFinite(m.area_centroid) &&
         IsFiniteTensor(m.volume_inertia) && IsFiniteTensor(m.area_inertia);
}

std::string PointText(const Vector3& v, StoredPrecision precision) {
  return "(" + Number(v.X, precision) + ", " + Number(v.Y, precision) + ", " +
         Number(v.Z, precision) + ")";
}

// Reports one kind of fault, wrong direction before openness, with one example edge and the count
// of such edges; it returns if there is neither. The precision affects only how the points are
// printed.
void RaiseSurfaceFaults(const std::string& source, const SurfaceFindings& f,
                        StoredPrecision precision) {
  if (f.misdirected_edges > 0) {
    Bad(source, "the mesh is not consistently oriented: triangles " +
                    std::to_string(f.misdirected_first) + " and " +
                    std::to_string(f.misdirected_second) +
                    " both run the edge from " +
                    PointText(f.misdirected_from, precision) + " to " +
                    PointText(f.misdirected_to, precision) +
                    " in the same direction (" +
                    Count(f.misdirected_edges, "edge is", "edges are") +
                    " run more often one way than the other).");
  }
  if (f.open_edges > 0) {
    const std::string edge = "the edge from " +
                             PointText(f.open_from, precision) + " to " +
                             PointText(f.open_to, precision);
    const std::string open =
        " (" + Count(f.open_edges, "edge is", "edges are") + " open).";
    // The edge is run once in all, a plain boundary. Otherwise both counts are spelled out, as in
    // "is run that way twice (triangles 1 and 5) and back once (triangle 3)".
    if (f.open_ahead + f.open_back <= 1) {
      Bad(source, "the mesh is not closed: " + edge + " of triangle " +
                      std::to_string(f.open_triangle) +
                      " borders no other triangle" + open);
    }
    // Run more than once, so it does border others, but not as often each
    // way as a closed surface runs its edges.
    Bad(source, "the mesh is not closed: " + edge + " is run that way " +
                    Runs(f.open_ahead, f.open_triangle, f.open_second) +
                    " and back " + Runs(f.open_back, f.open_back_first, 0) +
                    ", where a closed surface runs each edge as often one "
                    "way as the other" +
                    open);
  }
}

// When this is false, Finish skips the split and goes on with default findings.
bool NeedsShellSplit(const SurfaceFindings& f) {
  return f.repeated_triangles > 0 || f.shared_edges > 0;
}

// A shell whose triangles all repeat earlier ones is an error. Shells that merely share some faces
// pass, and FinishSums describes them in a note.
SurfaceShape JudgeShells(const std::string& source, const SurfaceFindings& f,
                         const ShellFindings& shells, int64_t triangles) {
  if (shells.written_twice > 0) {
    // If every triangle appears exactly twice, half of them are repeats, as 12 of 24. The
    // none_thrice test is needed besides, since a mesh with some triangles written three times and
    // others once could reach the same count.
    if (f.none_thrice && 2 * f.repeated_triangles == triangles) {
      Bad(source,
          "the mesh is written twice: every triangle appears twice "
          "(triangle " +
              std::to_string(f.repeat) + " repeats triangle " +
              std::to_string(f.repeated) + ").");
    }
    Bad(source, "a shell of the mesh is written twice: triangle " +
                    std::to_string(shells.written_twice) +
                    " and every other triangle of its shell repeat earlier "
                    "triangles (triangle " +
                    std::to_string(shells.written_twice) +
                    " repeats triangle " +
                    std::to_string(shells.written_twice_of) + ").");
  }
  SurfaceShape shape;
  shape.shared_edges = f.shared_edges;
  shape.shells = shells;
  return shape;
}

void MeshMeasure::Sum::Add(double value) {
  // A compensated sum: keeps the low-order bits that a long sum of terms of
  // mixed sign would otherwise lose. The error of each addition is found
  // exactly and without a branch (Knuth's two-sum), the same value that
  // Neumaier's comparison of magnitudes gives.
  const double t = sum + value;
  // Adding 1e-20 to a sum of 1 leaves t at 1; value_part is then 0, sum_part is 1, and the
  // compensation gains the lost 1e-20. The steps must run as written: compiler options that let
  // floating-point sums be reordered would cancel the error to zero.
  const double value_part = t - sum;
  const double sum_part = t - value_part;
  compensation += (sum - sum_part) + (value - value_part);
  sum = t;
}

// The other's sum and compensation go in as two terms, since rounding them into one number first
// would drop the low bits the compensation holds. The result can depend on the order of merging in
// its last bits, so parts should be added in a fixed order.
void MeshMeasure::Sum::Add(const Sum& other) {
  Add(other.sum);
  Add(other.compensation);
}

MeshMeasure::MeshMeasure(std::string source, double scale,
                         StoredPrecision precision, bool second_moments)
    : source_(std::move(source)), scale_(scale), precision_(precision) {
  // Set before the first triangle, because AddMeasures consults the flag each time and triangles
  // added earlier would be left out of the second moments.
  sums_.second_moments = second_moments;
}

void MeshMeasure::Fail(const std::string& what) const { Bad(source_, what); }

bool MeshMeasure::Finite(const Triangle& triangle) {
  for (const Vector3* p : {&triangle.A, &triangle.B, &triangle.C}) {
    if (!std::isfinite(p->X) || !std::isfinite(p->Y) || !std::isfinite(p->Z)) {
      return false;
    }
  }
  return true;
}

// The corners are relative to an origin that the sums do not record. The same origin must be given
// to SecondMoments or FinishSums, or the centres come out displaced.
void MeshMeasure::Sums::AddMeasures(const Vector3& a, const Vector3& b,
                                    const Vector3& c) {
  if (AddTriangleTerms(a, b, c, volume6, cx, cy, cz, area2)) ++degenerate;
  if (second_moments) AddSecondMomentTerms(a, b, c, solid, skin_first, skin);
}

void MeshMeasure::Sums::Add(const Sums& other) {
  volume6.Add(other.volume6);
  cx.Add(other.cx);
  cy.Add(other.cy);
  cz.Add(other.cz);
  area2.Add(other.area2);
  degenerate += other.degenerate;
  // The flag spreads from any part that has second moments. The parts of one mesh must therefore
  // all gather them or all leave them out, or the total would cover only some of the triangles.
  if (!other.second_moments) return;
  second_moments = true;
  for (int k = 0; k < 6; ++k) {
    solid[k].Add(other.solid[k]);
    skin[k].Add(other.skin[k]);
  }
  for (int i = 0; i < 3; ++i) skin_first[i].Add(other.skin_first[i]);
}

MeshSecondMoments MeshMeasure::SecondMoments(const Vector3& origin,
                                             const Sums& sums) {
  MeshSecondMoments m;
  // These sums hold each tetrahedron's sixfold volume times the sum of its corners, which is four
  // times its centroid; hence the divisor 6 × 4 = 24 for the first moments.
  const Sum first[3] = {sums.cx, sums.cy, sums.cz};
  FinishSecondMoments(sums.volume6, first, sums.solid, {6, 24, 120}, origin,
                      m.volume, m.centroid, m.volume_inertia);
  FinishSecondMoments(sums.area2, sums.skin_first, sums.skin, {2, 6, 24},
                      origin, m.area, m.area_centroid, m.area_inertia);
  return m;
}

void MeshMeasure::Add(const Triangle& triangle) {
  // Counted before the tests, so messages number the triangles from 1.
  ++count_;
  if (!Finite(triangle)) {
    Fail("triangle " + std::to_string(count_) +
         " has a coordinate that is not a finite number.");
  }
  const auto scaled = [this](const Vector3& v) {
    return Vector3{v.X * scale_, v.Y * scale_, v.Z * scale_};
  };
  const Vector3 a = scaled(triangle.A), b = scaled(triangle.B),
                c = scaled(triangle.C);
  // Taking the sums from a point on the mesh keeps the products small when the mesh lies far from
  // the coordinate origin, where large terms would cancel and lose digits.
  if (count_ == 1) origin_ = a;
  sums_.AddMeasures(Minus(a, origin_), Minus(b, origin_), Minus(c, origin_));
  // The checks get the triangle as it was read, without the scale, so they work on the source's
  // own coordinates.
  check_.Add(triangle, count_);
  shells_.Add(triangle, count_);
}

MeshProperties MeshMeasure::Finish() {
  if (count_ == 0) Fail("the mesh has no triangles.");
  // The surface is judged before the figures, since the volume of an open or inconsistently wound
  // mesh has no meaning.
  const SurfaceFindings findings = check_.Finish();
  RaiseSurfaceFaults(source_, findings, precision_);
  const ShellFindings shells = NeedsShellSplit(findings)
                                   ? shells_.Finish(check_.Repeats())
                                   : ShellFindings{};
  return FinishSums(source_, origin_, sums_, count_,
                    JudgeShells(source_, findings, shells, count_));
}

MeshProperties MeshMeasure::FinishSums(const std::string& source,
                                       const Vector3& origin, const Sums& sums,
                                       int64_t count,
                                       const SurfaceShape& shape) {
  // Finish has already tested this; the test here serves callers that gathered the sums
  // themselves.
  if (count == 0) Bad(source, "the mesh has no triangles.");
  const double volume6 = sums.volume6.Value();
  MeshProperties result;
  result.triangles = count;
  result.volume = volume6 / 6;
  result.area = sums.area2.Value() / 2;
  // For the tetrahedron with corners at the origin and at 1 on each axis, summed from that origin,
  // volume6 and cx are both 1, and the centroid's x below is 1 / (4 × 1) = 0.25.
  const double cx = sums.cx.Value(), cy = sums.cy.Value(), cz = sums.cz.Value();
  // Overflow must be caught before the tests of the sign, because a NaN volume is neither below
  // nor equal to zero and would pass them both.
  if (!std::isfinite(result.volume) || !std::isfinite(cx) ||
      !std::isfinite(cy) || !std::isfinite(cz)) {
    Bad(source, "the mesh's coordinates are too large to measure.");
  }
  if (result.volume < 0) {
    Bad(source,
        "the mesh is inside out: its triangles are wound inward, so its "
        "volume is negative.");
  }
  if (result.volume == 0) Bad(source, "the mesh encloses no volume.");
  // Each tetrahedron's centroid is a quarter of its three vertices' sum
  // (the fourth vertex is the origin of the sums).
  result.centroid = {origin.X + cx / (4 * volume6),
                     origin.Y + cy / (4 * volume6),
                     origin.Z + cz / (4 * volume6)};
  result.shared_edges = shape.shared_edges;
  result.shells = shape.shells.shells;
  result.degenerate_triangles = sums.degenerate;
  // Shared faces do not stop the measurement: the volume stands as summed, and the note tells the
  // reader how overlapping regions were counted.
  if (shape.shells.repeats > 0) {
    result.notes.push_back(
        source + ": the mesh is made of " +
        Count(shape.shells.shells, "shell", "shells") +
        " that share faces (triangle " + std::to_string(shape.shells.repeat) +
        " repeats triangle " + std::to_string(shape.shells.repeated) + ", " +
        Count(shape.shells.repeats, "repeat", "repeats") +
        " in all); a region inside two shells counts once for each.");
  }
  // Second moments multiply two more coordinates than the volume does, so they can overflow
  // although the volume passed. The result's second moments are set only when the sums gathered
  // them.
  if (sums.second_moments) {
    const MeshSecondMoments m = SecondMoments(origin, sums);
    if (!IsFinite(m)) {
      Bad(source,
          "the mesh's coordinates are too large for its second "
          "moments.");
    }
    result.second_moments = m;
  }
  if (shape.shared_edges > 0) {
    result.notes.push_back(source + ": the mesh is closed but not manifold: " +
                           Count(shape.shared_edges, "edge is", "edges are") +
                           " shared by more than two triangles.");
  }
  if (sums.degenerate > 0) {
    result.notes.push_back(source + ": " +
                           Count(sums.degenerate, "triangle of the mesh has",
                                 "triangles of the mesh have") +
                           " no area; they add nothing to the figures.");
  }
  return result;
}

}  // namespace tarvenholm
