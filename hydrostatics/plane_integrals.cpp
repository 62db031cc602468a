#include "hydrostatics/plane_integrals.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <utility>

#include "mesh/plane_clip.h"
#include "mesh/slice_threads.h"

namespace tarvenholm {

namespace {

// Flux of fields (0, 0, g) with g = 0 on the plane through one triangle of
// the wet part: ∫ g n_w dA = (N_w / 2) × the mean of g over the triangle,
// where N is the cross product of two edges. g = w gives the volume, g = xw
// and yw the first moments in x and y, g = w²/2 the first moment in w.
void AddWetTriangle(const PlanePoint& p0, const PlanePoint& p1,
                    const PlanePoint& p2, PlaneIntegrals& s) {
  const double ux = p1.x - p0.x, uy = p1.y - p0.y, uw = p1.w - p0.w;
  const double vx = p2.x - p0.x, vy = p2.y - p0.y, vw = p2.w - p0.w;
  const double cx = uy * vw - uw * vy;
  const double cy = uw * vx - ux * vw;
  const double nz = ux * vy - uy * vx;
  s.WettedArea += std::sqrt(cx * cx + cy * cy + nz * nz) / 2;
  if (nz == 0) return;
  const double x[3] = {p0.x, p1.x, p2.x};
  const double y[3] = {p0.y, p1.y, p2.y};
  const double w[3] = {p0.w, p1.w, p2.w};
  const double sx = x[0] + x[1] + x[2];
  const double sy = y[0] + y[1] + y[2];
  const double sw = w[0] + w[1] + w[2];
  // The mean of a product of two linear functions over a triangle is
  // (Σ a_i b_i + Σa Σb) / 12.
  s.Volume += nz * sw / 6;
  s.Vx += nz * (x[0] * w[0] + x[1] * w[1] + x[2] * w[2] + sx * sw) / 24;
  s.Vy += nz * (y[0] * w[0] + y[1] * w[1] + y[2] * w[2] + sy * sw) / 24;
  s.Vw += nz * (w[0] * w[0] + w[1] * w[1] + w[2] * w[2] + sw * sw) / 48;
}

// Green's theorem over one directed boundary edge P -> Q of the section.
void AddCut(double px, double py, double qx, double qy, PlaneIntegrals& s) {
  const double cross = px * qy - qx * py;
  s.Area += cross / 2;
  s.Ax += (px + qx) * cross / 6;
  s.Ay += (py + qy) * cross / 6;
  s.Axx += (px * px + px * qx + qx * qx) * cross / 12;
  s.Ayy += (py * py + py * qy + qy * qy) * cross / 12;
  s.Axy += (px * qy + 2 * px * py + 2 * qx * qy + qx * py) * cross / 24;
}

}  // namespace

WaterPlane WaterPlane::Level(double z, double x, double y) {
  WaterPlane plane;
  plane.Origin = {x, y, z};
  return plane;
}

Vector3 WaterPlane::ToPlane(const Vector3& p) const {
  const Vector3 d{p.X - Origin.X, p.Y - Origin.Y, p.Z - Origin.Z};
  return {Dot(U, d), Dot(V, d), Dot(N, d)};
}

Vector3 WaterPlane::FromPlane(const Vector3& q) const {
  return {Origin.X + q.X * U.X + q.Y * V.X + q.Z * N.X,
          Origin.Y + q.X * U.Y + q.Y * V.Y + q.Z * N.Y,
          Origin.Z + q.X * U.Z + q.Y * V.Z + q.Z * N.Z};
}

void PlaneIntegrals::Add(const PlaneIntegrals& o) {
  Volume += o.Volume;
  Vx += o.Vx;
  Vy += o.Vy;
  Vw += o.Vw;
  Area += o.Area;
  Ax += o.Ax;
  Ay += o.Ay;
  Axx += o.Axx;
  Ayy += o.Ayy;
  Axy += o.Axy;
  WettedArea += o.WettedArea;
  MinX = std::min(MinX, o.MinX);
  MaxX = std::max(MaxX, o.MaxX);
  MinY = std::min(MinY, o.MinY);
  MaxY = std::max(MaxY, o.MaxY);
}

void PlaneIntegrals::AddVolume(double volume, const Vector3& point) {
  Volume += volume;
  Vx += volume * point.X;
  Vy += volume * point.Y;
  Vw += volume * point.Z;
}

void AddTriangleBelow(const WaterPlane& plane, const Triangle& triangle,
                      PlaneIntegrals& sums) {
  const Vector3 a = plane.ToPlane(triangle.A);
  const Vector3 b = plane.ToPlane(triangle.B);
  const Vector3 c = plane.ToPlane(triangle.C);
  const PlanePoint v[3] = {{a.X, a.Y, a.Z}, {b.X, b.Y, b.Z}, {c.X, c.Y, c.Z}};
  // The wet part of the triangle, in its own (outward) order: the triangle
  // itself, or a triangle or quadrilateral ending on the plane.
  const ClippedTriangle wet = ClipBelowPlane(v);
  if (wet.below == 0) return;
  for (int k = 1; k + 1 < wet.count; ++k)
    AddWetTriangle(wet.polygon[0], wet.polygon[k], wet.polygon[k + 1], sums);
  // The wet polygon runs along the plane from its exit point to its entry
  // point. The section, the top face of the submerged solid with its normal
  // up, runs the other way along that edge.
  if (wet.below < 3) {
    AddCut(wet.entry.x, wet.entry.y, wet.exit.x, wet.exit.y, sums);
    for (const PlanePoint& p : {wet.entry, wet.exit}) {
      sums.MinX = std::min(sums.MinX, p.x);
      sums.MaxX = std::max(sums.MaxX, p.x);
      sums.MinY = std::min(sums.MinY, p.y);
      sums.MaxY = std::max(sums.MaxY, p.y);
    }
  }
}

namespace {

bool SameVector(const Vector3& a, const Vector3& b) {
  return a.X == b.X && a.Y == b.Y && a.Z == b.Z;
}

// Where a triangle lies against the heights [lo, hi] along a normal: wholly
// below every plane there (w < 0 at each vertex), wholly above every one
// (a vertex on a plane counts as above), or possibly straddling one.
enum class Side { kBelow, kAbove, kStraddling };

// The height of `p` above `plane`, as WaterPlane::ToPlane takes it.
double Height(const WaterPlane& plane, const Vector3& p) {
  return Dot(plane.N, Minus(p, plane.Origin));
}

// Where the box [lo, hi] lies against `plane`: wholly on or above it (every
// triangle in it dry), wholly below it (every triangle wet) or possibly
// across it. The corners nearest and farthest along the normal decide, with
// a margin far above the rounding of a vertex's height.
Side BoxSide(const WaterPlane& plane, const Vector3& lo, const Vector3& hi) {
  const Vector3& n = plane.N;
  const Vector3 low{n.X >= 0 ? lo.X : hi.X, n.Y >= 0 ? lo.Y : hi.Y,
                    n.Z >= 0 ? lo.Z : hi.Z};
  const Vector3 high{n.X >= 0 ? hi.X : lo.X, n.Y >= 0 ? hi.Y : lo.Y,
                     n.Z >= 0 ? hi.Z : lo.Z};
  double scale = 0;
  for (const Vector3* v : {&lo, &hi, &plane.Origin}) {
    scale = std::max(scale, std::max(std::abs(v->X),
                                     std::max(std::abs(v->Y), std::abs(v->Z))));
  }
  const double margin = 1e-12 * (1 + 2 * scale);
  if (Height(plane, low) >= margin) return Side::kAbove;
  if (Height(plane, high) < -margin) return Side::kBelow;
  return Side::kStraddling;
}

// A block's triangles folded for every normal at once: the fold sums of
// FoldTriangle are linear in the normal through ν = (twice the area
// vector)·N, so the block keeps them as vectors and any plane's normal
// takes them out with a dot product.
struct BlockFold {
  Vector3 reference;
  Vector3 n;     // Σ area vector
  Vector3 s[3];  // Σ area vector × S
  Vector3 m[6];  // Σ area vector × (Σ p pᵀ + S Sᵀ)
  double wetted = 0;

  void Build(const Triangle* t, size_t count, const Vector3& ref);
  void AddBelow(const WaterPlane& plane, PlaneIntegrals& sums) const;
};

// Planes of one normal are evaluated together when there are at least this
// many; fewer are clipped one by one, exactly as each alone.
constexpr size_t kGroupPlanes = 4;
// Triangles are tested against the planes taken one by one a block at a
// time: a plane the block's box lies above skips the whole block.
constexpr size_t kBlockTriangles = 256;

Side SideOf(const Triangle& t, const Vector3& normal, double lo, double hi) {
  const double a = Dot(normal, t.A), b = Dot(normal, t.B), c = Dot(normal, t.C);
  if (std::max(a, std::max(b, c)) < lo) return Side::kBelow;
  if (std::min(a, std::min(b, c)) >= hi) return Side::kAbove;
  return Side::kStraddling;
}

// Folds the triangle a, b, c (about the reference point) into `f` as wholly
// below planes of unit normal `normal`: the terms of AddWetTriangle with the
// plane's offsets left out.
void FoldTriangle(const Vector3& normal, const Vector3& a, const Vector3& b,
                  const Vector3& c, PlaneEvaluator::FoldSums& f) {
  const Vector3 u = Minus(b, a), v = Minus(c, a);
  const Vector3 cross{u.Y * v.Z - u.Z * v.Y, u.Z * v.X - u.X * v.Z,
                      u.X * v.Y - u.Y * v.X};
  f.wetted += std::sqrt(Dot(cross, cross)) / 2;
  const double nu = Dot(cross, normal);
  if (nu == 0) return;
  const double sx = a.X + b.X + c.X, sy = a.Y + b.Y + c.Y, sz = a.Z + b.Z + c.Z;
  f.n += nu;
  f.s[0] += nu * sx;
  f.s[1] += nu * sy;
  f.s[2] += nu * sz;
  f.m[0] += nu * (a.X * a.X + b.X * b.X + c.X * c.X + sx * sx);
  f.m[1] += nu * (a.Y * a.Y + b.Y * b.Y + c.Y * c.Y + sy * sy);
  f.m[2] += nu * (a.Z * a.Z + b.Z * b.Z + c.Z * c.Z + sz * sz);
  f.m[3] += nu * (a.X * a.Y + b.X * b.Y + c.X * c.Y + sx * sy);
  f.m[4] += nu * (a.X * a.Z + b.X * b.Z + c.X * c.Z + sx * sz);
  f.m[5] += nu * (a.Y * a.Z + b.Y * b.Z + c.Y * c.Z + sy * sz);
}

// Adds what the folded triangles put below `plane` (its normal the folds'):
// with o the plane's origin about the reference point, α = U·o, β = V·o and
// d = N·o, each vertex lies at x = U·p - α, y = V·p - β, w = N·p - d, and
// the sums of AddWetTriangle expand into the folds' sums.
void AddFolded(const PlaneEvaluator::FoldSums& f, const Vector3& reference,
               const WaterPlane& plane, PlaneIntegrals& sums) {
  sums.WettedArea += f.wetted;
  // Nothing folded adds no volume. Every sum must be looked at: about a
  // centred reference a closed block's n and diagonal moments cancel.
  bool empty = f.n == 0;
  for (double v : f.s) empty = empty && v == 0;
  for (double v : f.m) empty = empty && v == 0;
  if (empty) return;
  const Vector3 o = Minus(plane.Origin, reference);
  const Vector3 &U = plane.U, &V = plane.V, &N = plane.N;
  const double alpha = Dot(U, o), beta = Dot(V, o), d = Dot(N, o);
  const Vector3 s{f.s[0], f.s[1], f.s[2]};
  const Vector3 mn{f.m[0] * N.X + f.m[3] * N.Y + f.m[4] * N.Z,
                   f.m[3] * N.X + f.m[1] * N.Y + f.m[5] * N.Z,
                   f.m[4] * N.X + f.m[5] * N.Y + f.m[2] * N.Z};
  const double ns = Dot(N, s);
  sums.Volume += (ns - 3 * d * f.n) / 6;
  sums.Vx +=
      (Dot(U, mn) - 4 * d * Dot(U, s) - 4 * alpha * ns + 12 * alpha * d * f.n) /
      24;
  sums.Vy +=
      (Dot(V, mn) - 4 * d * Dot(V, s) - 4 * beta * ns + 12 * beta * d * f.n) /
      24;
  sums.Vw += (Dot(N, mn) - 8 * d * ns + 12 * d * d * f.n) / 48;
}

void Accumulate(Vector3& sum, double k, const Vector3& v) {
  sum.X += k * v.X;
  sum.Y += k * v.Y;
  sum.Z += k * v.Z;
}

void BlockFold::Build(const Triangle* t, size_t count, const Vector3& ref) {
  *this = BlockFold();
  reference = ref;
  for (size_t i = 0; i < count; ++i) {
    const Vector3 a = Minus(t[i].A, ref), b = Minus(t[i].B, ref),
                  c = Minus(t[i].C, ref);
    const Vector3 u = Minus(b, a), v = Minus(c, a);
    const Vector3 cross{u.Y * v.Z - u.Z * v.Y, u.Z * v.X - u.X * v.Z,
                        u.X * v.Y - u.Y * v.X};
    wetted += std::sqrt(Dot(cross, cross)) / 2;
    const double sx = a.X + b.X + c.X, sy = a.Y + b.Y + c.Y,
                 sz = a.Z + b.Z + c.Z;
    Accumulate(n, 1, cross);
    Accumulate(s[0], sx, cross);
    Accumulate(s[1], sy, cross);
    Accumulate(s[2], sz, cross);
    Accumulate(m[0], a.X * a.X + b.X * b.X + c.X * c.X + sx * sx, cross);
    Accumulate(m[1], a.Y * a.Y + b.Y * b.Y + c.Y * c.Y + sy * sy, cross);
    Accumulate(m[2], a.Z * a.Z + b.Z * b.Z + c.Z * c.Z + sz * sz, cross);
    Accumulate(m[3], a.X * a.Y + b.X * b.Y + c.X * c.Y + sx * sy, cross);
    Accumulate(m[4], a.X * a.Z + b.X * b.Z + c.X * c.Z + sx * sz, cross);
    Accumulate(m[5], a.Y * a.Z + b.Y * b.Z + c.Y * c.Z + sy * sz, cross);
  }
}

void BlockFold::AddBelow(const WaterPlane& plane, PlaneIntegrals& sums) const {
  PlaneEvaluator::FoldSums f;
  const Vector3& normal = plane.N;
  f.n = Dot(n, normal);
  for (int i = 0; i < 3; ++i) f.s[i] = Dot(s[i], normal);
  for (int i = 0; i < 6; ++i) f.m[i] = Dot(m[i], normal);
  f.wetted = wetted;
  AddFolded(f, reference, plane, sums);
}

}  // namespace

void PlaneEvaluator::FoldSums::Add(const FoldSums& o) {
  n += o.n;
  for (int i = 0; i < 3; ++i) s[i] += o.s[i];
  for (int i = 0; i < 6; ++i) m[i] += o.m[i];
  wetted += o.wetted;
}

// Planes of one normal, many of them: sorted by their offset along it from
// the first one's origin, so that a triangle finds by binary search the
// planes it straddles and those it lies wholly below.
struct PlaneEvaluator::Group {
  Vector3 normal;
  Vector3 reference;
  std::vector<size_t> order;    // plane indices by offset
  std::vector<double> offsets;  // their offsets, ascending
  // Heights here and those each plane takes itself differ by rounding
  // below this: a triangle within it of a plane is clipped, so that it is
  // judged wet or dry as clipping judges it.
  double margin = 0;
};

// The triangles that may straddle the band, held in memory: one list per
// slice of the pass that found them.
struct PlaneEvaluator::Held {
  std::vector<TriangleListSource> parts;
};

// One slice's share of a pass, kept apart until all are combined in order.
struct PlaneEvaluator::SlicePart {
  std::vector<PlaneIntegrals> direct;  // by plane
  // By group, by sorted position: triangles wholly below the plane at that
  // position and not below the one before it.
  std::vector<std::vector<FoldSums>> folds;
  FoldSums narrowed;  // newly below the pending band
  TriangleList held;  // newly found straddling the pending band
  size_t triangles = 0;
  std::exception_ptr error;
};

PlaneEvaluator::PlaneEvaluator(std::vector<const TriangleSource*> sources,
                               int threads)
    : sources_(std::move(sources)), threads_(threads < 1 ? 1 : threads) {}

PlaneEvaluator::~PlaneEvaluator() = default;
PlaneEvaluator::PlaneEvaluator(PlaneEvaluator&&) noexcept = default;
PlaneEvaluator& PlaneEvaluator::operator=(PlaneEvaluator&&) noexcept = default;

bool PlaneEvaluator::Accepts(const std::vector<WaterPlane>& planes,
                             const Band& band) const {
  for (const WaterPlane& plane : planes) {
    if (!SameVector(plane.N, band.normal)) return false;
    const double h = Dot(plane.N, plane.Origin);
    if (!(h >= band.lo && h <= band.hi)) return false;
  }
  return true;
}

std::vector<PlaneIntegrals> PlaneEvaluator::Evaluate(
    const std::vector<WaterPlane>& planes) {
  ++passes_;
  // A plane outside the promise is evaluated over every triangle, and the
  // promise kept for the planes that follow it.
  const Band* latest = pending_ ? &*pending_ : band_ ? &*band_ : nullptr;
  const bool narrowed = latest == nullptr || Accepts(planes, *latest);
  return Pass(planes, latest != nullptr && narrowed);
}

PlaneIntegrals PlaneEvaluator::Evaluate(const WaterPlane& plane) {
  return Evaluate(std::vector<WaterPlane>{plane})[0];
}

std::vector<PlaneIntegrals> PlaneEvaluator::Pass(
    const std::vector<WaterPlane>& planes, bool narrowed) {
  // What this pass reads: the held copy, or the sources with what the band
  // already accounts for skipped.
  std::vector<const TriangleSource*> read;
  const Band* filter = nullptr;
  if (narrowed && held_) {
    for (const TriangleListSource& part : held_->parts) read.push_back(&part);
  } else {
    read = sources_;
    if (narrowed && band_) filter = &*band_;
  }
  const Band* applying = narrowed && pending_ ? &*pending_ : nullptr;
  if (applying && !band_) {
    fold_origin_ = planes.empty() ? Vector3{} : planes[0].Origin;
  }

  // Planes of one normal, when many, go together.
  std::vector<Group> groups;
  std::vector<size_t> alone;
  {
    std::vector<std::vector<size_t>> by_normal;
    for (size_t p = 0; p < planes.size(); ++p) {
      size_t g = 0;
      while (g < by_normal.size() &&
             !SameVector(planes[by_normal[g][0]].N, planes[p].N))
        ++g;
      if (g == by_normal.size()) by_normal.emplace_back();
      by_normal[g].push_back(p);
    }
    for (const std::vector<size_t>& members : by_normal) {
      if (members.size() < kGroupPlanes) {
        alone.insert(alone.end(), members.begin(), members.end());
        continue;
      }
      Group group;
      group.normal = planes[members[0]].N;
      group.reference = planes[members[0]].Origin;
      std::vector<std::pair<double, size_t>> keyed;
      for (size_t p : members) {
        keyed.emplace_back(
            Dot(group.normal, Minus(planes[p].Origin, group.reference)), p);
      }
      std::stable_sort(
          keyed.begin(), keyed.end(),
          [](const std::pair<double, size_t>& a,
             const std::pair<double, size_t>& b) { return a.first < b.first; });
      for (const auto& k : keyed) {
        group.offsets.push_back(k.first);
        group.order.push_back(k.second);
      }
      const double offset_scale =
          std::max(std::abs(keyed.front().first), std::abs(keyed.back().first));
      group.margin = 1e-12 * (1 + offset_scale);
      groups.push_back(std::move(group));
    }
  }
  std::sort(alone.begin(), alone.end());

  // Slices numbered across the sources read.
  std::vector<size_t> first_slice{0};
  for (const TriangleSource* source : read)
    first_slice.push_back(first_slice.back() + source->SliceCount());
  const size_t slices = first_slice.back();
  std::vector<SlicePart> parts(slices);
  std::atomic<size_t> held_count{0};
  std::atomic<bool> hold{applying != nullptr};

  auto run_slice = [&](size_t slice) {
    SlicePart& part = parts[slice];
    part.direct.assign(planes.size(), PlaneIntegrals());
    part.folds.resize(groups.size());
    for (size_t g = 0; g < groups.size(); ++g)
      part.folds[g].assign(groups[g].order.size(), FoldSums());
    const size_t s = static_cast<size_t>(
        std::upper_bound(first_slice.begin(), first_slice.end(), slice) -
        first_slice.begin() - 1);
    bool holding = hold.load(std::memory_order_relaxed);
    size_t counted = 0;
    std::vector<size_t> wet_alone;
    wet_alone.reserve(alone.size());
    BlockFold block;
    read[s]->VisitSlice(slice - first_slice[s], [&](const Triangle* run,
                                                    size_t run_count) {
      for (size_t first = 0; first < run_count; first += kBlockTriangles) {
        const Triangle* t = run + first;
        const size_t count = std::min(kBlockTriangles, run_count - first);
        // The planes taken one by one against the box around this block of
        // triangles: a plane the whole box lies on or above leaves every
        // triangle dry, one it lies wholly below takes the block folded.
        wet_alone.clear();
        if (!alone.empty()) {
          Vector3 lo = t[0].A, hi = t[0].A;
          for (size_t i = 0; i < count; ++i) {
            for (const Vector3* v : {&t[i].A, &t[i].B, &t[i].C}) {
              lo = {std::min(lo.X, v->X), std::min(lo.Y, v->Y),
                    std::min(lo.Z, v->Z)};
              hi = {std::max(hi.X, v->X), std::max(hi.Y, v->Y),
                    std::max(hi.Z, v->Z)};
            }
          }
          // A block every triangle of which is evaluated (nothing filtered
          // out) folds once for every plane it lies wholly below.
          const bool whole = !filter && !applying;
          bool built = false;
          for (size_t p : alone) {
            const Side side = BoxSide(planes[p], lo, hi);
            if (side == Side::kAbove) continue;
            if (side == Side::kBelow && whole) {
              if (!built) {
                block.Build(t, count,
                            Vector3{(lo.X + hi.X) / 2, (lo.Y + hi.Y) / 2,
                                    (lo.Z + hi.Z) / 2});
                built = true;
              }
              block.AddBelow(planes[p], part.direct[p]);
              continue;
            }
            wet_alone.push_back(p);
          }
        }
        for (size_t i = 0; i < count; ++i) {
          const Triangle& tri = t[i];
          if (filter && SideOf(tri, filter->normal, filter->lo, filter->hi) !=
                            Side::kStraddling)
            continue;
          if (applying) {
            const Side side =
                SideOf(tri, applying->normal, applying->lo, applying->hi);
            if (side == Side::kAbove) continue;
            if (side == Side::kBelow) {
              FoldTriangle(applying->normal, Minus(tri.A, fold_origin_),
                           Minus(tri.B, fold_origin_),
                           Minus(tri.C, fold_origin_), part.narrowed);
              continue;
            }
            if (holding) part.held.push_back(tri);
          }
          ++part.triangles;
          for (size_t p : wet_alone) {
            // A triangle with no vertex below the plane adds nothing.
            const WaterPlane& plane = planes[p];
            if (Height(plane, tri.A) >= 0 && Height(plane, tri.B) >= 0 &&
                Height(plane, tri.C) >= 0)
              continue;
            AddTriangleBelow(plane, tri, part.direct[p]);
          }
          for (size_t g = 0; g < groups.size(); ++g) {
            const Group& group = groups[g];
            const Vector3 a = Minus(tri.A, group.reference);
            const Vector3 b = Minus(tri.B, group.reference);
            const Vector3 c = Minus(tri.C, group.reference);
            const double ha = Dot(group.normal, a), hb = Dot(group.normal, b),
                         hc = Dot(group.normal, c);
            // Clipped within the margin of a plane, folded only when clear of
            // it.
            const double margin =
                group.margin *
                (1 + std::max({std::abs(a.X) + std::abs(a.Y) + std::abs(a.Z),
                               std::abs(b.X) + std::abs(b.Y) + std::abs(b.Z),
                               std::abs(c.X) + std::abs(c.Y) + std::abs(c.Z)}));
            const double lo = std::min(ha, std::min(hb, hc)) - margin;
            const double hi = std::max(ha, std::max(hb, hc)) + margin;
            const auto begin = group.offsets.begin();
            const size_t k1 = static_cast<size_t>(
                std::upper_bound(begin, group.offsets.end(), lo) - begin);
            const size_t k2 = static_cast<size_t>(
                std::upper_bound(begin + k1, group.offsets.end(), hi) - begin);
            for (size_t k = k1; k < k2; ++k) {
              const size_t p = group.order[k];
              AddTriangleBelow(planes[p], tri, part.direct[p]);
            }
            if (k2 < group.order.size())
              FoldTriangle(group.normal, a, b, c, part.folds[g][k2]);
          }
        }
        // The straddling triangles are counted as they are found, so that
        // no slice holds more once all of them together pass the limit.
        if (holding) {
          const size_t found = part.held.size() - counted;
          counted = part.held.size();
          if (held_count.fetch_add(found) + found > kHeldLimit) hold = false;
          if (!hold.load(std::memory_order_relaxed)) {
            holding = false;
            TriangleList().swap(part.held);
          }
        }
      }
    });
  };

  const unsigned threads = SliceThreadCount(threads_, slices);
  const SliceRun run = RunSlices(slices, threads == 0 ? 1 : threads, {}, [&] {
    return [&](uint64_t slice) {
      try {
        run_slice(static_cast<size_t>(slice));
        return true;
      } catch (...) {
        parts[slice].error = std::current_exception();
        return false;
      }
    };
  });
  for (const SlicePart& part : parts) {
    if (part.error) std::rethrow_exception(part.error);
  }
  for (const std::exception_ptr& error : run.thread_errors) {
    if (error) std::rethrow_exception(error);
  }
  if (run.start_error && run.done < slices)
    std::rethrow_exception(run.start_error);

  // Combined in slice order.
  std::vector<PlaneIntegrals> direct(planes.size());
  std::vector<std::vector<FoldSums>> folds(groups.size());
  for (size_t g = 0; g < groups.size(); ++g)
    folds[g].assign(groups[g].order.size(), FoldSums());
  FoldSums narrowed_now;
  last_pass_triangles_ = 0;
  for (const SlicePart& part : parts) {
    for (size_t p = 0; p < planes.size(); ++p) direct[p].Add(part.direct[p]);
    for (size_t g = 0; g < groups.size(); ++g)
      for (size_t k = 0; k < folds[g].size(); ++k)
        folds[g][k].Add(part.folds[g][k]);
    narrowed_now.Add(part.narrowed);
    last_pass_triangles_ += part.triangles;
  }

  if (applying) {
    folded_.Add(narrowed_now);
    band_ = *applying;
    pending_.reset();
    if (held_count.load() <= kHeldLimit) {
      // Each slice's copy becomes a source of its own, in slice order, so
      // that nothing is copied twice.
      held_ = std::make_unique<Held>();
      for (SlicePart& part : parts) {
        if (!part.held.empty()) held_->parts.emplace_back(std::move(part.held));
      }
    } else {
      held_.reset();
    }
  }

  std::vector<PlaneIntegrals> sums(planes.size());
  for (size_t p = 0; p < planes.size(); ++p) {
    if (narrowed && band_) AddFolded(folded_, fold_origin_, planes[p], sums[p]);
  }
  for (size_t g = 0; g < groups.size(); ++g) {
    FoldSums below;
    for (size_t k = 0; k < folds[g].size(); ++k) {
      below.Add(folds[g][k]);
      const size_t p = groups[g].order[k];
      AddFolded(below, groups[g].reference, planes[p], sums[p]);
    }
  }
  for (size_t p = 0; p < planes.size(); ++p) {
    if ((narrowed && band_) || !groups.empty())
      sums[p].Add(direct[p]);
    else
      sums[p] = direct[p];
  }
  return sums;
}

void PlaneEvaluator::Reset() {
  band_.reset();
  pending_.reset();
  folded_ = FoldSums();
  held_.reset();
}

void PlaneEvaluator::Narrow(const Vector3& normal, double lo, double hi) {
  if (!(lo <= hi)) return;
  const Band* latest = pending_ ? &*pending_ : band_ ? &*band_ : nullptr;
  // A promise that does not narrow the last one starts again from every
  // triangle.
  if (latest && (!SameVector(latest->normal, normal) || lo < latest->lo ||
                 hi > latest->hi))
    Reset();
  pending_ = Band{normal, lo, hi};
}

}  // namespace tarvenholm
