#include "hydrostatics/hydrostatic_figures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "base/error.h"
#include "hydrostatics/hydrostatic_table.h"
#include "hydrostatics/midship_section.h"
#include "hydrostatics/plane_integrals.h"
#include "hydrostatics/testing/floating_fixtures.h"
#include "hydrostatics/wetted_surface.h"
#include "mesh/testing/mesh_generators.h"

namespace tarvenholm {
namespace {

using testing::Joined;
using testing::MakeBox;
using testing::MakeUvSphere;
using testing::MeshBody;
using testing::Moved;

constexpr double kRho = 1025;

// The Wigley hull y = ±(B/2)(1 - (2x/L)²)(1 - (z/T)²) for |x| ≤ L/2 and
// |z| ≤ T, mirrored about its design waterline so that it closes: the keel
// at z = 0, the design waterline at z = T, the sheer at z = 2T. `nx` and
// `nz` cells along and up each side (nz even puts a row of vertices on the
// design waterline).
TriangleList MakeWigley(double L, double B, double T, int nx, int nz) {
  auto point = [&](int i, int k, double side) {
    const double x = -L / 2 + L * i / nx;
    const double zeta = -1 + 2.0 * k / nz;  // z / T - 1
    const double u = 2 * x / L;
    double y = side * (B / 2) * (1 - u * u) * (1 - zeta * zeta);
    if (i == 0 || i == nx || k == 0 || k == nz) y = 0;
    return Vector3{x, y, T * (1 + zeta)};
  };
  TriangleList mesh;
  for (int i = 0; i < nx; ++i) {
    for (int k = 0; k < nz; ++k) {
      // Each side wound so that its normal points away from the centre
      // plane.
      const Vector3 a = point(i, k, 1), b = point(i + 1, k, 1),
                    c = point(i + 1, k + 1, 1), d = point(i, k + 1, 1);
      mesh.push_back({a, c, b});
      mesh.push_back({a, d, c});
      const Vector3 pa = point(i, k, -1), pb = point(i + 1, k, -1),
                    pc = point(i + 1, k + 1, -1), pd = point(i, k + 1, -1);
      mesh.push_back({pa, pb, pc});
      mesh.push_back({pa, pc, pd});
    }
  }
  return mesh;
}

PlaneIntegrals Below(const TriangleList& mesh, const WaterPlane& plane) {
  const TriangleListSource source(mesh);
  PlaneEvaluator evaluator({&source});
  return evaluator.Evaluate(plane);
}

double MidshipArea(const TriangleList& mesh, const WaterPlane& plane,
                   const PlaneIntegrals& s) {
  const TriangleListSource source(mesh);
  return ImmersedSectionAreas({&source}, {{plane, MidshipStation(s)}})[0];
}

HydrostaticFigures FiguresAt(const TriangleList& mesh, double keel_z,
                             double draft,
                             std::optional<double> kg = std::nullopt) {
  const WaterPlane plane = WaterPlane::Level(keel_z + draft);
  FigureInputs in;
  in.Integrals = Below(mesh, plane);
  in.WaterDensity = kRho;
  in.KeelW = -draft;
  in.MidshipDraft = draft;
  in.MidshipArea = MidshipArea(mesh, plane, in.Integrals);
  in.KG = kg;
  return ComputeHydrostaticFigures(in);
}

// A box barge L × B × D floating at draft T: every figure in closed form.
TEST(HydrostaticFiguresTest, BoxBargeInClosedForm) {
  const double L = 20, B = 6, D = 4, T = 1.5, x0 = 3, y0 = -1;
  const TriangleList box = MakeBox({x0, y0, 0}, {x0 + L, y0 + B, D}, 4, 3, 2);
  const HydrostaticFigures f = FiguresAt(box, 0, T);
  const double volume = L * B * T;
  const double mass = kRho * volume;
  EXPECT_NEAR(volume, f.Volume, 1e-11);
  EXPECT_NEAR(mass, f.Displacement, 1e-8);
  EXPECT_NEAR(mass / 1000, f.DisplacementTonnes, 1e-11);
  EXPECT_NEAR(x0 + L / 2, f.LCB, 1e-12);
  EXPECT_NEAR(y0 + B / 2, f.CenterOfBuoyancy.Y, 1e-12);
  EXPECT_NEAR(-T / 2, f.CenterOfBuoyancy.Z, 1e-12);
  EXPECT_NEAR(T / 2, f.KB, 1e-12);
  ASSERT_TRUE(f.WaterplaneArea && f.LCF && f.TCF && f.BMT && f.BML);
  EXPECT_NEAR(L * B, *f.WaterplaneArea, 1e-11);
  EXPECT_NEAR(x0 + L / 2, *f.LCF, 1e-12);
  EXPECT_NEAR(y0 + B / 2, *f.TCF, 1e-12);
  EXPECT_NEAR(L * B * B * B / 12, *f.WaterplaneIT, 1e-9);
  EXPECT_NEAR(B * L * L * L / 12, *f.WaterplaneIL, 1e-8);
  EXPECT_NEAR(0, *f.WaterplaneIxy, 1e-9);
  EXPECT_NEAR(B * B / (12 * T), *f.BMT, 1e-12);
  EXPECT_NEAR(L * L / (12 * T), *f.BML, 1e-11);
  EXPECT_NEAR(T / 2 + B * B / (12 * T), *f.KMT, 1e-12);
  EXPECT_NEAR(T / 2 + L * L / (12 * T), *f.KML, 1e-11);
  EXPECT_NEAR(kRho / 1000 * L * B / 100, *f.TPC, 1e-13);
  // Without G, BM_L stands in for GM_L.
  EXPECT_TRUE(f.MCTFromBML);
  EXPECT_NEAR(mass / 1000 * (L * L / (12 * T)) / (100 * L), *f.MCT, 1e-11);
  EXPECT_FALSE(f.GMT);
  EXPECT_FALSE(f.GML);
  EXPECT_NEAR(L, *f.LWL, 0);
  EXPECT_NEAR(B, *f.BWL, 0);
  EXPECT_NEAR(B * T, *f.MidshipArea, 1e-12);
  for (const std::optional<double>& c : {f.Cb, f.Cp, f.Cm, f.Cw}) {
    ASSERT_TRUE(c);
    EXPECT_NEAR(1, *c, 1e-13);
  }
  EXPECT_NEAR(L * B + 2 * (L + B) * T, f.WettedArea, 1e-11);

  // With G given the metacentric heights and MCT use it.
  const double kg = 2.5;
  const HydrostaticFigures g = FiguresAt(box, 0, T, kg);
  EXPECT_FALSE(g.MCTFromBML);
  ASSERT_TRUE(g.GMT && g.GML && g.MCT);
  EXPECT_NEAR(T / 2 + B * B / (12 * T) - kg, *g.GMT, 1e-12);
  const double gml = T / 2 + L * L / (12 * T) - kg;
  EXPECT_NEAR(gml, *g.GML, 1e-11);
  EXPECT_NEAR(mass / 1000 * gml / (100 * L), *g.MCT, 1e-11);
}

// Nothing crosses the waterplane: the body wholly submerged, or the plane
// below it. The waterplane figures are absent, never 0.
TEST(HydrostaticFiguresTest, NoWaterplaneLeavesItsFiguresAbsent) {
  const TriangleList box = MakeBox({0, 0, 0}, {10, 4, 2});
  struct Case {
    const char* name;
    double draft;
    double volume;
  };
  const Case kCases[] = {{"above the top", 3, 80}, {"below the keel", -1, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const HydrostaticFigures f = FiguresAt(box, 0, c.draft, 1.0);
    EXPECT_NEAR(c.volume, f.Volume, 1e-12);
    for (const std::optional<double>& figure : {f.WaterplaneArea,
                                                f.LCF,
                                                f.TCF,
                                                f.WaterplaneIT,
                                                f.WaterplaneIL,
                                                f.WaterplaneIxy,
                                                f.LWL,
                                                f.BWL,
                                                f.BMT,
                                                f.BML,
                                                f.KMT,
                                                f.KML,
                                                f.TPC,
                                                f.MCT,
                                                f.GMT,
                                                f.GML,
                                                f.Cb,
                                                f.Cp,
                                                f.Cm,
                                                f.Cw}) {
      EXPECT_FALSE(figure);
    }
  }
}

// A plane along the junction of a fin and the hull above it leaves a
// section of rounding errors (the hull's keel line, the fin's top face on
// the plane): no waterplane, not a Cb of 10¹².
TEST(HydrostaticFiguresTest, SectionOfRoundingIsNoWaterplane) {
  FigureInputs in;
  in.Integrals.Volume = 0.1;
  in.Integrals.Area = 5e-14;
  in.Integrals.MinX = 4;
  in.Integrals.MaxX = 6;
  in.Integrals.MinY = -1.3e-14;
  in.Integrals.MaxY = 1.3e-14;
  in.MidshipDraft = 1.3;
  in.MidshipArea = 0.15;
  const HydrostaticFigures touching = ComputeHydrostaticFigures(in);
  EXPECT_FALSE(touching.WaterplaneArea);
  EXPECT_FALSE(touching.Cb);
  EXPECT_FALSE(touching.LWL);
  // A narrow section of real area stays.
  in.Integrals.Area = 2e-3;
  in.Integrals.MinY = -5e-4;
  in.Integrals.MaxY = 5e-4;
  ASSERT_TRUE(ComputeHydrostaticFigures(in).Cb);
}

// Two demihulls b wide, their centre lines 2s apart: the waterplane's
// transverse moment takes each hull's own plus its area times s².
TEST(HydrostaticFiguresTest, CatamaranBMFollowsTheParallelAxisTheorem) {
  const double L = 12, b = 1.2, s = 2.5, T = 0.6;
  const TriangleList cat =
      Joined(MakeBox({0, -s - b / 2, 0}, {L, -s + b / 2, 1.5}, 3, 2, 2),
             MakeBox({0, s - b / 2, 0}, {L, s + b / 2, 1.5}, 3, 2, 2));
  const HydrostaticFigures f = FiguresAt(cat, 0, T);
  const double it = 2 * (L * b * b * b / 12 + L * b * s * s);
  const double volume = 2 * L * b * T;
  ASSERT_TRUE(f.BMT && f.BWL && f.Cb && f.Cw);
  EXPECT_NEAR(it, *f.WaterplaneIT, 1e-9);
  EXPECT_NEAR(it / volume, *f.BMT, 1e-11);
  EXPECT_NEAR(0, *f.TCF, 1e-12);
  // The beam spans both hulls; the midship section is both hulls' sections.
  EXPECT_NEAR(2 * s + b, *f.BWL, 1e-12);
  EXPECT_NEAR(2 * b * T, *f.MidshipArea, 1e-12);
  EXPECT_NEAR(2 * b / (2 * s + b), *f.Cb, 1e-12);
  EXPECT_NEAR(2 * b / (2 * s + b), *f.Cw, 1e-12);
}

// The Wigley hull at its design draft: Cb = 4/9 and Cw = Cm = Cp = 2/3,
// BM_T = 3 B² / (35 T) and KB = 5 T / 8; the polyhedral figures converge on
// them as 1/N² as the mesh is refined.
TEST(HydrostaticFiguresTest, WigleyHullConvergesOnItsClosedForms) {
  const double L = 10, B = 1, T = 0.625;
  struct Figure {
    const char* name;
    double exact;
    std::optional<double> HydrostaticFigures::*value;
  };
  const Figure kFigures[] = {
      {"Cb", 4.0 / 9, &HydrostaticFigures::Cb},
      {"Cw", 2.0 / 3, &HydrostaticFigures::Cw},
      {"Cm", 2.0 / 3, &HydrostaticFigures::Cm},
      {"Cp", 2.0 / 3, &HydrostaticFigures::Cp},
      {"BMT", 3 * B * B / (35 * T), &HydrostaticFigures::BMT},
      {"BML", (B * L * L * L / 30) / (4 * L * B * T / 9),
       &HydrostaticFigures::BML},
  };
  std::vector<double> last_error(std::size(kFigures), 0);
  double last_kb_error = 0;
  for (int n : {8, 16, 32}) {
    const HydrostaticFigures f = FiguresAt(MakeWigley(L, B, T, 2 * n, n), 0, T);
    SCOPED_TRACE(n);
    EXPECT_NEAR(L, *f.LWL, 1e-12);
    EXPECT_NEAR(B, *f.BWL, 1e-12);
    for (size_t k = 0; k < std::size(kFigures); ++k) {
      SCOPED_TRACE(kFigures[k].name);
      const std::optional<double>& value = f.*(kFigures[k].value);
      ASSERT_TRUE(value);
      const double error = std::abs(*value - kFigures[k].exact);
      if (last_error[k] > 0) {
        // Halving the cells divides the error by about four.
        EXPECT_GT(last_error[k] / error, 3.5);
        EXPECT_LT(last_error[k] / error, 4.5);
      }
      last_error[k] = error;
    }
    const double kb_error = std::abs(f.KB - 5 * T / 8);
    if (last_kb_error > 0) {
      EXPECT_GT(last_kb_error / kb_error, 3.5);
    }
    last_kb_error = kb_error;
  }
  for (size_t k = 0; k < std::size(kFigures); ++k)
    EXPECT_LT(last_error[k], 2e-3 * kFigures[k].exact) << kFigures[k].name;
}

// The immersed section of a box: level, with the plane's origin moved
// along it (the station is in the plane's frame), heeled, and at a
// station clear of the box. All cuts come from one pass.
TEST(MidshipSectionTest, ImmersedAreaOfKnownSections) {
  const double theta = 0.2;
  WaterPlane heeled;
  heeled.Origin = {0, 0, 1};
  heeled.U = {1, 0, 0};
  heeled.V = {0, std::cos(theta), std::sin(theta)};
  heeled.N = {0, -std::sin(theta), std::cos(theta)};
  const TriangleList box = MakeBox({-5, -2, 0}, {5, 2, 3}, 3, 3, 3);
  struct Case {
    const char* name;
    WaterPlane plane;
    double station;
    double area;
  };
  const Case kCases[] = {
      {"level box", WaterPlane::Level(1.2), 0.3, 4 * 1.2},
      {"box moved along its plane", WaterPlane::Level(1.2, 7, 3), 0.3 - 7,
       4 * 1.2},
      // Heeled about the centre line 1 above the bottom: a trapezium whose
      // mean depth is still 1, the waterline staying within the sides.
      {"heeled box", heeled, 0, 4 * 1.0},
      {"station clear of the box", WaterPlane::Level(1.2), 6, 0},
  };
  const TriangleListSource source(box);
  std::vector<SectionCut> cuts;
  for (const Case& c : kCases) cuts.push_back({c.plane, c.station});
  const std::vector<double> areas = ImmersedSectionAreas({&source}, cuts);
  for (size_t i = 0; i < std::size(kCases); ++i) {
    SCOPED_TRACE(kCases[i].name);
    EXPECT_NEAR(kCases[i].area, areas[i], 1e-12);
    // Alone, a cut takes the path of cuts that share their axis; in the
    // mixed batch every cut tries every triangle. Both give the same bits.
    EXPECT_EQ(areas[i], ImmersedSectionAreas({&source}, {cuts[i]})[0]);
  }
  // Many parallel cuts at once, the stations on vertices and between.
  const TriangleList fine = MakeBox({-5, -2, 0}, {5, 2, 3}, 20, 4, 6);
  const TriangleListSource fine_source(fine);
  std::vector<SectionCut> parallel;
  for (int k = -12; k <= 12; ++k)
    parallel.push_back({WaterPlane::Level(1.5), k * 0.5});
  const std::vector<double> sections =
      ImmersedSectionAreas({&fine_source}, parallel);
  for (size_t k = 0; k < parallel.size(); ++k) {
    SCOPED_TRACE(parallel[k].Station);
    // A station on an end face takes the section just short of it, as a
    // vertex on the station counts as beyond it: the whole section at
    // x = 5, none at x = -5.
    const double x = parallel[k].Station;
    const bool inside = x > -5 && x <= 5;
    EXPECT_NEAR(inside ? 4 * 1.5 : 0, sections[k], 1e-12);
  }
}

// A box L × B at draft T: the wetted mesh lies at or below z = 0, has area
// L B + 2 (L + B) T and is closed by the waterplane's rectangle, so its
// divergence volume (with the open top adding none at z = 0) is L B T.
TEST(WettedSurfaceTest, BoxAreaAndVolumeInClosedForm) {
  const double L = 8, B = 3, T = 1.25;
  const TriangleList box =
      Moved(MakeBox({0, 0, 0}, {L, B, 2.5}, 3, 2, 3), {0, 0, 1}, 0, {2, 1, -1});
  const TriangleListSource source(box);
  const TriangleList wet = WettedSurface({&source}, WaterPlane::Level(T - 1));
  double area = 0, volume = 0, highest = -1;
  for (const Triangle& t : wet) {
    const Vector3 u{t.B.X - t.A.X, t.B.Y - t.A.Y, t.B.Z - t.A.Z};
    const Vector3 v{t.C.X - t.A.X, t.C.Y - t.A.Y, t.C.Z - t.A.Z};
    const Vector3 n{u.Y * v.Z - u.Z * v.Y, u.Z * v.X - u.X * v.Z,
                    u.X * v.Y - u.Y * v.X};
    area += std::sqrt(n.X * n.X + n.Y * n.Y + n.Z * n.Z) / 2;
    // ∫ z n_z dA over the open surface: the top at z = 0 adds nothing.
    volume += n.Z * (t.A.Z + t.B.Z + t.C.Z) / 6;
    highest = std::max({highest, t.A.Z, t.B.Z, t.C.Z});
  }
  EXPECT_NEAR(L * B + 2 * (L + B) * T, area, 1e-11);
  EXPECT_NEAR(L * B * T, volume, 1e-11);
  EXPECT_EQ(0, highest);
  // Nothing below: an empty surface.
  EXPECT_TRUE(WettedSurface({&source}, WaterPlane::Level(-2)).empty());
}

// A sphere of radius r wetted to a height h above its lowest point: the
// zone's area 2 π r h, which the facets approach.
TEST(WettedSurfaceTest, SphericalZoneApproachesItsArea) {
  const double r = 1, h = 0.7;
  const TriangleList sphere = MakeUvSphere({0, 0, 0}, r, 128, 64);
  const TriangleListSource source(sphere);
  double area = 0;
  for (const Triangle& t :
       WettedSurface({&source}, WaterPlane::Level(-r + h))) {
    const Vector3 u{t.B.X - t.A.X, t.B.Y - t.A.Y, t.B.Z - t.A.Z};
    const Vector3 v{t.C.X - t.A.X, t.C.Y - t.A.Y, t.C.Z - t.A.Z};
    area += std::hypot(u.Y * v.Z - u.Z * v.Y, u.Z * v.X - u.X * v.Z,
                       u.X * v.Y - u.Y * v.X) /
            2;
  }
  const double pi = std::acos(-1.0);
  EXPECT_NEAR(2 * pi * r * h, area, 2e-3 * area);
}

// The table evaluates all drafts in one pass over the planes and gives
// each row what the figures of that draft alone give; the keel is the
// lowest point, and rows clear of the hull have no waterplane figures.
TEST(HydrostaticTableTest, RowsMatchSingleDraftsAndKeepTheKeelDatum) {
  const TriangleList box = MakeBox({0, 0, -0.5}, {10, 4, 1.5}, 2, 2, 2);
  FloatingModel model;
  model.Bodies = {MeshBody("Box", 0, box)};
  model.WaterDensity = kRho;
  const std::vector<double> drafts = {0, 0.5, 1.0, 2.5};
  const HydrostaticTable table = ComputeHydrostaticTable(model, 0, drafts);
  EXPECT_EQ(-0.5, table.KeelZ);
  ASSERT_EQ(drafts.size(), table.Rows.size());
  for (size_t i = 0; i < drafts.size(); ++i) {
    SCOPED_TRACE(drafts[i]);
    const TableRow& row = table.Rows[i];
    EXPECT_EQ(drafts[i], row.Draft);
    EXPECT_EQ(drafts[i] - 0.5, row.WaterplaneZ);
    const HydrostaticFigures alone = FiguresAt(box, -0.5, drafts[i]);
    EXPECT_EQ(alone.Volume, row.Figures.Volume);
    EXPECT_EQ(alone.KB, row.Figures.KB);
    EXPECT_EQ(alone.Cm, row.Figures.Cm);
    EXPECT_EQ(alone.BMT, row.Figures.BMT);
  }
  EXPECT_FALSE(table.Rows[0].Figures.WaterplaneArea);  // on the flat bottom
  EXPECT_FALSE(table.Rows[3].Figures.WaterplaneArea);  // above the deck
  EXPECT_NEAR(80, table.Rows[3].Figures.Volume, 1e-12);
  EXPECT_NEAR(10 * 4 * 0.5, table.Rows[1].Figures.Volume, 1e-12);
}

// Every waterline and every transverse section of the Wigley hull has the
// same shape, scaled: Cw = Cp = 2/3 at every draft, and with s = d/T - 1,
// Cm = (s - s³/3 + 2/3) / ((1 - s²)(1 + s)); the table's rows give them.
TEST(HydrostaticTableTest, WigleyCoefficientsAtEveryDraft) {
  const double L = 10, B = 1, T = 0.625;
  FloatingModel model;
  model.Bodies = {MeshBody("Wigley", 0, MakeWigley(L, B, T, 64, 32))};
  const std::vector<double> drafts = {0.25 * T, 0.5 * T, T, 1.25 * T};
  const HydrostaticTable table = ComputeHydrostaticTable(model, 0, drafts);
  EXPECT_EQ(0, table.KeelZ);
  for (const TableRow& row : table.Rows) {
    SCOPED_TRACE(row.Draft);
    const HydrostaticFigures& f = row.Figures;
    ASSERT_TRUE(f.Cw && f.Cp && f.Cm && f.Cb);
    const double s = row.Draft / T - 1;
    const double cm = (s - s * s * s / 3 + 2.0 / 3) / ((1 - s * s) * (1 + s));
    EXPECT_NEAR(2.0 / 3, *f.Cw, 2e-3);
    EXPECT_NEAR(2.0 / 3, *f.Cp, 2e-3);
    EXPECT_NEAR(cm, *f.Cm, 2e-3);
    EXPECT_NEAR(cm * 2 / 3, *f.Cb, 2e-3);
    EXPECT_NEAR(L, *f.LWL, 1e-12);
  }
}

// A body with no geometry counts wholly below the water once its centroid
// is below the plane, and as dry on it; it adds no waterplane.
TEST(HydrostaticTableTest, PointBodiesCountBelowTheirCentroid) {
  FloatingModel model;
  model.Bodies = {testing::PointBody("Ballast", 0, 0.5, {5, 2, 1}),
                  MeshBody("Box", 0, MakeBox({0, 0, 0}, {10, 4, 2}))};
  const HydrostaticTable table =
      ComputeHydrostaticTable(model, 0, {0.5, 1, 1.5});
  EXPECT_EQ(0, table.KeelZ);  // the mesh's, not the point body's
  EXPECT_NEAR(20, table.Rows[0].Figures.Volume, 1e-12);
  EXPECT_NEAR(40, table.Rows[1].Figures.Volume, 1e-12);  // on it: dry
  EXPECT_NEAR(60.5, table.Rows[2].Figures.Volume, 1e-12);
  EXPECT_NEAR(40, *table.Rows[2].Figures.WaterplaneArea, 1e-12);

  FloatingModel empty;
  try {
    ComputeHydrostaticTable(empty, 0, {1});
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(ErrorKind::kBadInput, e.kind());
    EXPECT_STREQ("There is nothing to float: no body has geometry or volume.",
                 e.what());
  }
}

// A keel height the model gives is the datum of the drafts and of KB, in
// place of the lowest point.
TEST(HydrostaticTableTest, ModelsKeelHeightIsTheDatum) {
  FloatingModel model;
  model.Bodies = {MeshBody("Box", 0, MakeBox({0, 0, 0}, {10, 4, 2}))};
  model.KeelHeight = -0.5;
  const HydrostaticTable table = ComputeHydrostaticTable(model, 0, {1});
  EXPECT_EQ(-0.5, table.KeelZ);
  EXPECT_EQ(0.5, table.Rows[0].WaterplaneZ);
  EXPECT_NEAR(20, table.Rows[0].Figures.Volume, 1e-12);
  EXPECT_NEAR(0.75, table.Rows[0].Figures.KB, 1e-12);

  model.KeelHeight = std::numeric_limits<double>::infinity();
  try {
    ComputeHydrostaticTable(model, 0, {1});
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(ErrorKind::kBadInput, e.kind());
    EXPECT_STREQ("The keel height must be a finite number of meters.",
                 e.what());
  }
}

}  // namespace
}  // namespace tarvenholm
