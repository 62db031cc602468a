/*
 * Checks the inertia figures against closed-form values for a 2 × 1 × 4 m box and against a second
 * way of reaching the same result. The study tests build parts with MeshPart, which also files
 * their triangles in meshes_. Measured then loads parts and triangles as an in-memory assembly and
 * runs the measurement whose bodies, totals and notes are compared. The last two tests need no
 * study: they call PrincipalOf and RadiiOfGyration directly on small tensors.
 */
#include "app/inertia.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "app/study.h"
#include "formats/testing/scratch_folder.h"
#include "host/sim/testing/sim_document_builder.h"
#include "mesh/mesh_measure.h"
#include "mesh/testing/box_inertia.h"
#include "mesh/testing/mesh_generators.h"

namespace tarvenholm {
namespace {

using testing::BoxSkinMoment;
using testing::BoxSolidPerMass;
using testing::Diagonal;
using testing::ExpectTensorNear;

// Each test reads the stored settings from its own empty folder.
class InertiaTest : public ScratchFolderTest {
 protected:
  // The base SetUp runs first because dir_ is read on the next line. The variable has to be set
  // before Measured makes a Study; the final 1 replaces a value the environment already has.
  void SetUp() override {
    ScratchFolderTest::SetUp();
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
  }

  // A leaf whose body is `mesh` (part coordinates) with the mesh's figures,
  // its mass fixed when given.
  SimNode MeshPart(const std::string& name, const TriangleList& mesh,
                   std::optional<double> mass = std::nullopt,
                   bool shell = false) {
    // The figures come from the triangles themselves, so centroid, volume and area agree with the
    // mesh that is stored under the same name for Measured to hand over.
    MeshMeasure measure(name);
    for (const Triangle& t : mesh) measure.Add(t);
    const MeshProperties p = measure.Finish();
    SimNode node = Part(name, p.centroid, p.volume, mass);
    node.body->area = p.area;
    node.body->inertia.shell = shell;
    meshes_[name] = mesh;
    return node;
  }

  // Call this after the MeshPart calls for its parts, since it passes on a copy of meshes_ as it
  // stands. The reference returned points into study_ and ends with the next call, which replaces
  // the study.
  Study& Measured(std::vector<SimNode> parts, double density = 500) {
    SimDocumentSpec model;
    model.title = "Boat";
    model.density = density;
    model.root = Assembly("Boat", std::move(parts));
    study_ = std::make_unique<Study>(StudyOptions());
    study_->Load(AssemblyInput(model, meshes_));
    study_->Measure();
    return *study_;
  }

  std::map<std::string, TriangleList> meshes_;
  std::unique_ptr<Study> study_;
};

// A 2 × 1 × 4 box from the origin.
constexpr double kA = 2, kB = 1, kC = 4, kV = kA * kB * kC;
// 2 · (2 + 8 + 4) = 28 m², the divisor that turns a skin's area integral into a moment per unit
// mass.
constexpr double kArea = 2 * (kA * kB + kA * kC + kB * kC);

// The rotation of 0.7 rad about (1, 2, 2) / 3 as the host's transform rows
// (p' = p · R, so R is the column rotation transposed), moved by `offset`.
std::vector<double> Turn(const Vector3& offset) {
  // The axis has unit length (1/9 + 4/9 + 4/9 = 1), which the formula below needs to give a pure
  // rotation without scale.
  const double x = 1.0 / 3, y = 2.0 / 3, z = 2.0 / 3, a = 0.7;
  const double c = std::cos(a), s = std::sin(a), t = 1 - c;
  const double m[3][3] = {
      {t * x * x + c, t * x * y - s * z, t * x * z + s * y},
      {t * x * y + s * z, t * y * y + c, t * y * z - s * x},
      {t * x * z - s * y, t * y * z + s * x, t * z * z + c}};
  std::vector<double> xform = SimIdentityTransform();
  // Row k of the transform takes column k of m: m[0][1], for example, lands in xform[3]. Copying
  // without the swap would turn the body by -0.7 rad.
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) xform[3 * k + i] = m[i][k];
  // The translation follows the nine rotation terms. It moves the centroid but must leave the
  // tensor about the centroid unchanged.
  xform[9] = offset.X;
  xform[10] = offset.Y;
  xform[11] = offset.Z;
  return xform;
}

TEST_F(InertiaTest, BodiesAreSolidsShellsOrPointsAboutTheirCentres) {
  const TriangleList box = testing::MakeBox({0, 0, 0}, {kA, kB, kC}, 2, 2, 2);
  const Vector3 offset{10, -3, 2};
  // A quarter turn about z carries x to y.
  std::vector<double> quarter = SimIdentityTransform();
  // Row 0 becomes (0, 1, 0) and row 1 (-1, 0, 0), so the point (1, 0, 0) goes to (0, 1, 0) before
  // the shift of 4 along x.
  quarter[0] = 0;
  quarter[1] = 1;
  quarter[3] = -1;
  quarter[4] = 0;
  quarter[9] = 4;
  Study& study = Measured({
      MeshPart("Quarter-1", box).Transform(quarter),
      MeshPart("Turned-1", box).Transform(Turn(offset)),
      MeshPart("Moved-1",
               testing::Moved(box, {1.0 / 3, 2.0 / 3, 2.0 / 3}, 0.7, offset)),
      MeshPart("Skin-1", box, 100, true),
      MeshPart("Given-1", box, 100),
      Part("Point-1", {5, 5, 5}, 0.1),
  });
  const Measurement& m = study.Measured();
  ASSERT_EQ(6u, m.bodies.size());
  // Even the body without a mesh must have a tensor, a zero one, and the checks below dereference
  // each of them.
  for (const MeasuredBody& body : m.bodies) ASSERT_TRUE(body.inertia);
  const double solid = 500 * kV;
  const Tensor3 per_mass = BoxSolidPerMass(kA, kB, kC);
  {
    // At 4000 kg the box has 4000 · (1 + 16) / 12 ≈ 5667 about its own x and 4000 · (4 + 16) / 12
    // ≈ 6667 about y; after the turn these change places and the moment about z stays.
    SCOPED_TRACE("a quarter turn trades the moments about x and y");
    ExpectTensorNear(Diagonal(solid * per_mass[1][1], solid * per_mass[0][0],
                              solid * per_mass[2][2]),
                     *m.bodies[0].inertia, 1e-9);
  }
  {
    // Turned-1 keeps the part's mesh and turns through its placement, while Moved-1 has the
    // rotation worked into its vertices. Agreement shows that the tensor is turned in the right
    // sense, not by the inverse rotation.
    SCOPED_TRACE("a placement turns the part's tensor as the mesh turns");
    ExpectTensorNear(*m.bodies[2].inertia, *m.bodies[1].inertia, 1e-9);
    // A nonzero product of inertia shows that the turn is oblique, so the comparison above covers
    // the terms off the diagonal too.
    EXPECT_NE(0, (*m.bodies[1].inertia)[0][1]);
  }
  {
    SCOPED_TRACE("a skin of a given mass");
    ExpectTensorNear(Diagonal(100 * BoxSkinMoment(kA, kB, kC) / kArea,
                              100 * BoxSkinMoment(kB, kA, kC) / kArea,
                              100 * BoxSkinMoment(kC, kA, kB) / kArea),
                     *m.bodies[3].inertia, 1e-9);
  }
  {
    SCOPED_TRACE("a uniform solid of a given mass");
    ExpectTensorNear(Diagonal(100 * per_mass[0][0], 100 * per_mass[1][1],
                              100 * per_mass[2][2]),
                     *m.bodies[4].inertia, 1e-9);
  }
  // The tolerance is 0: a point body's own tensor is exactly zero, not merely small.
  ExpectTensorNear(Tensor3{}, *m.bodies[5].inertia, 0);

  // About G, each body's own with its mass at its distance from G: the
  // moment about x, term by term.
  const Vector3 g = m.totals.MassCenter;
  // The parallel-axis term for x uses only the y and z distances, as moving a mass along x leaves
  // its moment about x alone.
  double xx = 0;
  for (const MeasuredBody& body : m.bodies) {
    const Vector3 d = Minus(body.record.Centroid, g);
    xx += (*body.inertia)[0][0] + body.record.Mass * (d.Y * d.Y + d.Z * d.Z);
  }
  ASSERT_TRUE(m.inertia);
  EXPECT_NEAR(xx, (*m.inertia)[0][0], 1e-9 * xx);

  std::vector<std::string> notes;
  for (const Note& note : study.Measured().inertia_notes)
    notes.push_back(note.text);
  // The order is part of the check: the point body's note comes first although Given-1 stands
  // before it in the assembly. Skin-1 also has a given mass but gets no note, as it is already
  // taken as a shell.
  EXPECT_EQ((std::vector<std::string>{
                "Point-1 is given by a centroid alone: for the inertia, its "
                "mass is taken at its centroid, with no inertia of its own.",
                "Given-1's mass is given rather than its density times its "
                "volume, so its inertia, a uniform solid's of that mass, may "
                "be far off; \"inertia\": \"shell\" on its body in the "
                "assembly file takes a thin skin's instead."}),
            notes);
}

// Two components of one part (its triangles shared): each has the part's
// tensor turned its own way, which keeps the trace.
TEST_F(InertiaTest, ComponentsOfOnePartTurnItsTensorEachTheirWay) {
  const TriangleList box = testing::MakeBox({0, 0, 0}, {kA, kB, kC});
  SimNode first = MeshPart("Box-1", box);
  SimNode second = first.Transform(Turn({1, 2, 3}));
  // The copy still carries the first part's name. Meshes are looked up by component name, so it
  // needs a name and an entry of its own.
  second.name = "Box-2";
  meshes_["Box-2"] = box;
  Study& study = Measured({first, second});
  const Measurement& m = study.Measured();
  const Tensor3 expected =
      Diagonal(500 * kV * BoxSolidPerMass(kA, kB, kC)[0][0],
               500 * kV * BoxSolidPerMass(kA, kB, kC)[1][1],
               500 * kV * BoxSolidPerMass(kA, kB, kC)[2][2]);
  ExpectTensorNear(expected, *m.bodies[0].inertia, 1e-9);
  const Tensor3& turned = *m.bodies[1].inertia;
  // For this box the trace is 4000 · (4 + 1 + 16) / 6 = 14000 kg·m², whatever way the component is
  // turned.
  EXPECT_NEAR(expected[0][0] + expected[1][1] + expected[2][2],
              turned[0][0] + turned[1][1] + turned[2][2], 1e-9);
  // The trace alone would also pass for a tensor left unturned; a product of inertia well away
  // from zero rules that out.
  EXPECT_GT(std::abs(turned[0][1]), 1);
  EXPECT_TRUE(study.Measured().inertia_notes.empty());
}

TEST(PrincipalInertiaTest, GivesTheMomentsSmallestFirstOnRightHandedAxes) {
  struct Case {
    const char* name;
    Tensor3 tensor;
    Vector3 moments;
  };
  // R diag(1, 2, 3) Rᵀ for the turn above.
  const std::vector<double> r = Turn({});
  Tensor3 turned{};
  // The factor k + 1 supplies the moments 1, 2 and 3, which makes the columns of r the principal
  // axes.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k)
        turned[i][j] += r[3 * i + k] * (k + 1) * r[3 * j + k];
  // With two equal moments or a zero tensor the axes are not unique, so the loop tests the
  // properties they must have rather than particular vectors.
  const Case kCases[] = {
      {"on the axes, out of order", Diagonal(3, 1, 2), {1, 2, 3}},
      {"turned", turned, {1, 2, 3}},
      {"two equal", Diagonal(2, 5, 2), {2, 2, 5}},
      {"none", Tensor3{}, {0, 0, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const PrincipalInertia p = PrincipalOf(c.tensor);
    EXPECT_NEAR(c.moments.X, p.moments.X, 1e-12);
    EXPECT_NEAR(c.moments.Y, p.moments.Y, 1e-12);
    EXPECT_NEAR(c.moments.Z, p.moments.Z, 1e-12);
    const Vector3 a{p.axes[0][0], p.axes[0][1], p.axes[0][2]};
    const Vector3 b{p.axes[1][0], p.axes[1][1], p.axes[1][2]};
    const Vector3 n{p.axes[2][0], p.axes[2][1], p.axes[2][2]};
    EXPECT_NEAR(1, Dot(a, a), 1e-12);
    EXPECT_NEAR(1, Dot(b, b), 1e-12);
    EXPECT_NEAR(0, Dot(a, b), 1e-12);
    // A left-handed set would give -1 here.
    EXPECT_NEAR(1, Dot(Cross(a, b), n), 1e-12);
    // Each axis is one the tensor only stretches, by its moment.
    const double moments[3] = {p.moments.X, p.moments.Y, p.moments.Z};
    for (int k = 0; k < 3; ++k) {
      for (int i = 0; i < 3; ++i) {
        double stretched = 0;
        for (int j = 0; j < 3; ++j) stretched += c.tensor[i][j] * p.axes[k][j];
        EXPECT_NEAR(moments[k] * p.axes[k][i], stretched, 1e-12)
            << "axis " << k;
      }
    }
  }
  // The smallest moment, 1, lies on y and the next, 2, on z, so the third axis is y × z = +x. This
  // pins the signs, which the loop above leaves open.
  const PrincipalInertia on_axes = PrincipalOf(Diagonal(3, 1, 2));
  EXPECT_EQ(1, on_axes.axes[0][1]);
  EXPECT_EQ(1, on_axes.axes[1][2]);
  EXPECT_EQ(1, on_axes.axes[2][0]);
}

// √(8/2) = 2, √(18/2) = 3 and √(32/2) = 4. No mass must give an absent value, not a division by
// zero.
TEST(RadiiOfGyrationTest, AreTheRootsOfTheMomentsPerMass) {
  const std::optional<Vector3> k = RadiiOfGyration(Diagonal(8, 18, 32), 2);
  ASSERT_TRUE(k);
  EXPECT_DOUBLE_EQ(2, k->X);
  EXPECT_DOUBLE_EQ(3, k->Y);
  EXPECT_DOUBLE_EQ(4, k->Z);
  EXPECT_FALSE(RadiiOfGyration(Diagonal(1, 1, 1), 0));
}

}  // namespace
}  // namespace tarvenholm
