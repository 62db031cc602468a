/*
 * Drives the STEP reader with real files: shapes are built in an OpenCASCADE document, written to
 * a temporary STEP file and read back through ReadStepAssembly or ReadStepPart. The results are
 * compared with volumes, centres, inertias and placements worked out by hand from simple boxes and
 * cylinders. Files the writer would not produce, such as cut, malformed or inverted ones, come
 * from editing the written text before reading it. Error texts and notes are mostly compared word
 * for word with the path in front, so a change of wording in the reader shows up here. The fixture
 * relies on process-wide OpenCASCADE settings, which it sets again for each document.
 */
#include "formats/step_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRep_Builder.hxx>
#include <Interface_Static.hxx>
#include <STEPCAFControl_Controller.hxx>
#include <STEPCAFControl_Writer.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Shell.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gp_Ax2.hxx>
#include <gp_Trsf.hxx>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/error.h"

namespace tarvenholm {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Builds an XDE document whose geometry is in metres and writes it as STEP
// in the length unit asked for.
class StepFixture {
 public:
  // Init comes first because it registers the STEP controller together with its static parameters,
  // among them the length unit that Write sets by name.
  StepFixture() {
    STEPCAFControl_Controller::Init();
    // Automatic naming is a process-wide switch. Left on, OpenCASCADE would give generated names
    // to shapes and instances added with a null name, and the tests of unnamed instances would not
    // see any.
    XCAFDoc_ShapeTool::SetAutoNaming(false);
    application_ = XCAFApp_Application::GetApplication();
    application_->NewDocument("MDTV-XCAF", document_);
    // The unit is given as its length in metres, so 1.0 makes one model unit a metre. The writer
    // scales from this to the file's unit: a side of 2 becomes 2000 in a millimetre file.
    XCAFDoc_DocumentTool::SetLengthUnit(document_, 1.0);
    shapes_ = XCAFDoc_DocumentTool::ShapeTool(document_->Main());
  }
  // The application is a singleton that keeps its open documents, so each fixture has to close its
  // own or documents would pile up over the run.
  ~StepFixture() { application_->Close(document_); }

  // Adds a shape as one product. The false argument stops OpenCASCADE from splitting a compound
  // into an assembly of its members, which the tests with several solids or shells in one part
  // depend on. A null name leaves the product unnamed.
  TDF_Label Part(const TopoDS_Shape& shape, const char* name) {
    TDF_Label label = shapes_->AddShape(shape, false);
    if (name) TDataStd_Name::Set(label, name);
    return label;
  }
  // Makes an empty shape label, which turns into an assembly once Place adds a first component to
  // it.
  TDF_Label Assembly(const char* name) {
    TDF_Label label = shapes_->NewShape();
    TDataStd_Name::Set(label, name);
    return label;
  }
  // Adds an instance that refers to `shape` rather than copying it, so placing one label twice
  // gives two instances of one product. The placement is relative to `assembly`, not to the top of
  // the tree, and `shape` may be an assembly itself. A null name leaves the instance unnamed.
  TDF_Label Place(const TDF_Label& assembly, const TDF_Label& shape,
                  const gp_Trsf& placement, const char* name) {
    TDF_Label component =
        shapes_->AddComponent(assembly, shape, TopLoc_Location(placement));
    if (name) TDataStd_Name::Set(component, name);
    return component;
  }

  // Updates the assemblies first, because adding components does not by itself rebuild the
  // compound shapes that stand for them. The unit parameter is process-wide and outlives the call,
  // so it is set each time, also for the default. A failed ASSERT here returns from this method
  // only, and the calling test goes on.
  void Write(const std::string& path, const char* unit = "M") {
    shapes_->UpdateAssemblies();
    // The writer takes its unit when it is made.
    Interface_Static::SetCVal("write.step.unit", unit);
    STEPCAFControl_Writer writer;
    writer.SetNameMode(true);
    ASSERT_TRUE(writer.Transfer(document_, STEPControl_AsIs));
    ASSERT_EQ(IFSelect_RetDone, writer.Write(path.c_str()));
  }

 private:
  Handle(XCAFApp_Application) application_;
  Handle(TDocStd_Document) document_;
  Handle(XCAFDoc_ShapeTool) shapes_;
};

// Owns a path in the test's temporary directory, not an open file. The destructor removes whatever
// lies there, also when a failed ASSERT ends the test early.
class TempFile {
 public:
  // Only composes the path; nothing is created until something is written to it. The process id
  // keeps test processes running side by side apart, but two objects with the same stem in one
  // process share a path.
  explicit TempFile(const std::string& stem) {
    path_ = ::testing::TempDir() + "tarvenholm_" + stem + "_" +
            std::to_string(::getpid()) + ".step";
  }
  ~TempFile() {
    // Setting KEEPSTEP in the environment, to whatever value, keeps the files for a look in a CAD
    // program.
    if (!std::getenv("KEEPSTEP")) std::remove(path_.c_str());
  }
  const std::string& path() const { return path_; }
  // Replaces the file's whole content. The stream is a temporary that closes at the end of the
  // statement, so the bytes are on file before a reader opens it, and binary mode keeps line ends
  // as given.
  void Write(const std::string& text) const {
    std::ofstream(path_, std::ios::binary) << text;
  }

 private:
  std::string path_;
};

gp_Trsf Translation(double x, double y, double z) {
  gp_Trsf t;
  t.SetTranslation(gp_Vec(x, y, z));
  return t;
}

// A quarter turn about Z, then the translation.
gp_Trsf QuarterTurn(double x, double y, double z) {
  gp_Trsf r;
  r.SetRotation(gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), kPi / 2);
  // Multiplied applies its argument first, so the turn is about the origin and the offset is not
  // turned with it. Swapping the two would send the offset (0, 5, 0) to (-5, 0, 0).
  return Translation(x, y, z).Multiplied(r);
}

// p' = p . R + t, as the host's transform is applied.
Vector3 Apply(const std::vector<double>& m, const Vector3& p) {
  // The point is a row vector, so each result takes a column of the rotation: X uses elements 0, 3
  // and 6. With the rotation rows (0, 1, 0), (-1, 0, 0), (0, 0, 1) and the translation (0, 5, 0),
  // the point (1, 0.5, 0.25) gives X = -0.5, Y = 1 + 5 = 6 and Z = 0.25. Elements 12 to 15 are not
  // used.
  return Vector3{m[0] * p.X + m[3] * p.Y + m[6] * p.Z + m[9],
                 m[1] * p.X + m[4] * p.Y + m[7] * p.Z + m[10],
                 m[2] * p.X + m[5] * p.Y + m[8] * p.Z + m[11]};
}

// Sums A · (B × C), six times the signed volume of the tetrahedron between each triangle and the
// origin. For a closed mesh the origin's position cancels out. The sign tells the winding: a unit
// cube gives 1 when its triangles face outward and -1 when they face inward, so comparing with a
// positive volume also checks the orientation.
double MeshVolume(const TriangleList& triangles) {
  double six_v = 0;
  for (const Triangle& t : triangles) {
    six_v += t.A.X * (t.B.Y * t.C.Z - t.B.Z * t.C.Y) -
             t.A.Y * (t.B.X * t.C.Z - t.B.Z * t.C.X) +
             t.A.Z * (t.B.X * t.C.Y - t.B.Y * t.C.X);
  }
  return six_v / 6;
}

// Compares each coordinate on its own, so the tolerance bounds a box around the expected point,
// not a distance. A NaN coordinate fails, because a comparison with NaN is false.
MATCHER_P2(NearVector, expected, tolerance, "") {
  return std::abs(arg.X - expected.X) <= tolerance &&
         std::abs(arg.Y - expected.Y) <= tolerance &&
         std::abs(arg.Z - expected.Z) <= tolerance;
}

// Lists the names depth first, each node before its children and those before its next sibling.
// This is the order in which the tests expect the names to be made unique.
std::vector<std::string> Names(const std::vector<StepNode>& nodes) {
  std::vector<std::string> names;
  for (const StepNode& node : nodes) {
    names.push_back(node.name);
    for (const std::string& child : Names(node.children))
      names.push_back(child);
  }
  return names;
}

// Writes the same geometry in different units and expects the same metres back, which catches a
// scale applied twice or not at all. The volume tolerance is relative and tight because the
// measure comes from the exact surfaces; a triangulated cylinder would miss it.
TEST(StepReaderTest, MeasuresSinglePartsExactlyInEveryFileUnit) {
  const TopoDS_Shape box =
      BRepPrimAPI_MakeBox(gp_Pnt(1, 2, 3), 2, 1, 0.5).Shape();
  const TopoDS_Shape cylinder =
      BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(0.5, -1, 0), gp_Dir(0, 0, 1)), 0.3,
                               2)
          .Shape();
  struct Case {
    const char* label;
    TopoDS_Shape shape;
    const char* unit;
    double unit_m;
    double volume;
    Vector3 centroid;
    // The inertia tensor per unit volume about the centroid: the box's
    // (b² + c², a² + c², a² + b²) / 12, the cylinder's r² / 4 + h² / 12
    // across and r² / 2 along its axis.
    Vector3 gyration;
  };
  // The box has sides 2, 1 and 0.5, so the sums of squares are 1 + 0.25 = 1.25, 4 + 0.25 = 4.25
  // and 4 + 1 = 5. The cylinder has r² = 0.09 and h² = 4.
  const Vector3 box_gyration{1.25 / 12, 4.25 / 12, 5.0 / 12};
  const Vector3 cylinder_gyration{0.09 / 4 + 4.0 / 12, 0.09 / 4 + 4.0 / 12,
                                  0.09 / 2};
  const Case kCases[] = {
      {"box in metres", box, "M", 1, 1, {2, 2.5, 3.25}, box_gyration},
      {"box in millimetres", box, "MM", 0.001, 1, {2, 2.5, 3.25}, box_gyration},
      {"box in inches", box, "INCH", 0.0254, 1, {2, 2.5, 3.25}, box_gyration},
      {"cylinder in metres",
       cylinder,
       "M",
       1,
       kPi * 0.09 * 2,
       {0.5, -1, 1},
       cylinder_gyration},
      {"cylinder in millimetres",
       cylinder,
       "MM",
       0.001,
       kPi * 0.09 * 2,
       {0.5, -1, 1},
       cylinder_gyration},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    StepFixture fixture;
    fixture.Part(c.shape, "Keel");
    TempFile file("single");
    fixture.Write(file.path(), c.unit);

    const StepAssembly assembly = ReadStepAssembly(file.path());
    ASSERT_EQ(1u, assembly.components.size());
    const StepNode& node = assembly.components[0];
    EXPECT_EQ("Keel", node.name);
    // The box's corner at (1, 2, 3) is part of its geometry and not a placement. The node's
    // transform therefore stays the identity and the offset shows in the centroid instead: 1 + 2/2
    // = 2, 2 + 1/2 = 2.5 and 3 + 0.5/2 = 3.25.
    EXPECT_EQ(
        (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}),
        node.transform);
    ASSERT_TRUE(node.part);
    EXPECT_EQ(1, node.part->solid_count);
    EXPECT_NEAR(c.volume, node.part->volume_m3, 1e-9 * c.volume);
    EXPECT_THAT(node.part->centroid_m, NearVector(c.centroid, 1e-9));
    const Tensor3& inertia = node.part->inertia_m5;
    // Dividing the inertia, in m⁵, by the volume, in m³, leaves the m² of the expected values.
    EXPECT_NEAR(c.gyration.X, inertia[0][0] / c.volume, 1e-9);
    EXPECT_NEAR(c.gyration.Y, inertia[1][1] / c.volume, 1e-9);
    EXPECT_NEAR(c.gyration.Z, inertia[2][2] / c.volume, 1e-9);
    // Both shapes are symmetric about planes through their centroid parallel to the axes, so the
    // products of inertia vanish. Taken about the file's origin instead of the centroid they would
    // not.
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        if (i != j) {
          EXPECT_NEAR(0, inertia[i][j], 1e-9) << i << j;
        }
      }
    }
  }
}

// Places one block twice in a millimetre file, so the translation of 10 metres stands as 10000 in
// the file and has to come back as 10.
TEST(StepReaderTest, PlacesInstancesOfOnePartAndMeasuresThePartOnce) {
  StepFixture fixture;
  const TDF_Label block =
      fixture.Part(BRepPrimAPI_MakeBox(2, 1, 0.5).Shape(), "Block");
  const TDF_Label top = fixture.Assembly("Boat");
  fixture.Place(top, block, Translation(10, 0, 0), "Port");
  fixture.Place(top, block, QuarterTurn(0, 5, 0), "Starboard");
  TempFile file("instances");
  fixture.Write(file.path(), "MM");

  const StepAssembly assembly = ReadStepAssembly(file.path());
  EXPECT_EQ("Boat", assembly.name);
  ASSERT_EQ(1u, assembly.parts.size());
  ASSERT_EQ(2u, assembly.components.size());
  const StepNode& port = assembly.components[0];
  const StepNode& starboard = assembly.components[1];
  EXPECT_EQ("Port", port.name);
  EXPECT_EQ("Starboard", starboard.name);
  // Comparing shared pointers compares addresses, so this passes only if both instances hold the
  // very object in `parts`, not an equal copy measured again.
  EXPECT_EQ(assembly.parts[0], port.part);
  EXPECT_EQ(assembly.parts[0], starboard.part);
  EXPECT_EQ(0, port.part->part_id);
  EXPECT_EQ("Block", port.part->name);
  // Half of each side, in the part's own coordinates: the instance's offset of 10 must not be in
  // it.
  EXPECT_THAT(port.part->centroid_m, NearVector(Vector3{1, 0.5, 0.25}, 1e-12));

  EXPECT_THAT(port.transform,
              testing::Pointwise(testing::DoubleNear(1e-12),
                                 {1., 0., 0., 0., 1., 0., 0., 0., 1., 10., 0.,
                                  0., 1., 0., 0., 0.}));
  // The quarter turn carries the X axis onto Y.
  EXPECT_THAT(starboard.transform,
              testing::Pointwise(testing::DoubleNear(1e-12),
                                 {0., 1., 0., -1., 0., 0., 0., 0., 1., 0., 5.,
                                  0., 1., 0., 0., 0.}));
  // The turn takes (1, 0.5, 0.25) to (-0.5, 1, 0.25) and the translation then adds 5 to Y. A
  // transposed rotation would give (0.5, 4, 0.25).
  EXPECT_THAT(Apply(starboard.transform, starboard.part->centroid_m),
              NearVector(Vector3{-0.5, 6, 0.25}, 1e-12));
}

// Checks that a nested node's transform leads straight to the top assembly's coordinates, so that
// a caller need not multiply along the tree.
TEST(StepReaderTest, ComposesPlacementsDownTheTree) {
  StepFixture fixture;
  const TDF_Label block =
      fixture.Part(BRepPrimAPI_MakeBox(2, 1, 0.5).Shape(), "Block");
  const TDF_Label rig = fixture.Assembly("Rig");
  fixture.Place(rig, block, Translation(1, 0, 0), "Mast");
  const TDF_Label top = fixture.Assembly("Boat");
  fixture.Place(top, rig, QuarterTurn(0, 0, 2), "Rig-A");
  TempFile file("nested");
  fixture.Write(file.path());

  const StepAssembly assembly = ReadStepAssembly(file.path());
  ASSERT_EQ(1u, assembly.components.size());
  const StepNode& rig_node = assembly.components[0];
  EXPECT_EQ("Rig-A", rig_node.name);
  // An assembly node has children and no part; the ASSERT on its children below comes before the
  // first of them is used.
  EXPECT_FALSE(rig_node.part);
  EXPECT_THAT(rig_node.transform,
              testing::Pointwise(testing::DoubleNear(1e-12),
                                 {0., 1., 0., -1., 0., 0., 0., 0., 1., 0., 0.,
                                  2., 1., 0., 0., 0.}));
  ASSERT_EQ(1u, rig_node.children.size());
  const StepNode& mast = rig_node.children[0];
  EXPECT_EQ("Mast", mast.name);
  // The mast's offset of 1 along the rig's X lies along the boat's Y.
  EXPECT_THAT(mast.transform,
              testing::Pointwise(testing::DoubleNear(1e-12),
                                 {0., 1., 0., -1., 0., 0., 0., 0., 1., 0., 1.,
                                  2., 1., 0., 0., 0.}));
  // In the rig the centroid lies at (1 + 1, 0.5, 0.25). The rig's quarter turn takes that to
  // (-0.5, 2, 0.25), and its lift of 2 gives Z = 2.25.
  EXPECT_THAT(Apply(mast.transform, mast.part->centroid_m),
              NearVector(Vector3{-0.5, 2, 2.25}, 1e-12));
}

// Names are settled in tree order, and a suffixed name counts as taken. The first bolt keeps
// "Bolt"; the frame's bolt becomes "Bolt-2"; the unnamed one finds both taken and becomes
// "Bolt-3". The last is called "Bolt-2" in the file, but that is gone by then, so it becomes
// "Bolt-2-2".
TEST(StepReaderTest, NamesInstancesUniquelyInTreeOrder) {
  StepFixture fixture;
  const TDF_Label bolt =
      fixture.Part(BRepPrimAPI_MakeBox(0.1, 0.1, 0.1).Shape(), "Bolt");
  const TDF_Label frame = fixture.Assembly("Frame");
  fixture.Place(frame, bolt, Translation(0, 0, 1), "Bolt");
  const TDF_Label top = fixture.Assembly("Boat");
  fixture.Place(top, bolt, Translation(0, 0, 0), "Bolt");
  fixture.Place(top, frame, Translation(1, 0, 0), nullptr);
  fixture.Place(top, bolt, Translation(2, 0, 0), nullptr);
  fixture.Place(top, bolt, Translation(3, 0, 0), "Bolt-2");
  TempFile file("names");
  fixture.Write(file.path());

  const StepAssembly assembly = ReadStepAssembly(file.path());
  // Unnamed instances take their product's name; later duplicates a suffix.
  EXPECT_EQ((std::vector<std::string>{"Bolt", "Frame", "Bolt-2", "Bolt-3",
                                      "Bolt-2-2"}),
            Names(assembly.components));
  // Four of the five nodes are bolts, all instances of the one measured part.
  EXPECT_EQ(1u, assembly.parts.size());
}

TEST(StepReaderTest, TriangulatesOutlinesOutwardInMetresAtTheGivenDeflection) {
  const TopoDS_Shape cylinder =
      BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(0.5, -1, 0), gp_Dir(0, 0, 1)), 0.3,
                               2)
          .Shape();
  // Holds the triangle count of the first unit, zero until then, for the second unit to be
  // compared with.
  size_t triangles_in_metres = 0;
  for (const char* unit : {"M", "MM"}) {
    SCOPED_TRACE(unit);
    StepFixture fixture;
    fixture.Part(cylinder, "Spar");
    TempFile file("outline");
    fixture.Write(file.path(), unit);

    const StepAssembly fine = ReadStepAssembly(file.path());
    const TriangleList& outline = fine.components[0].part->outline;
    const double exact = kPi * 0.09 * 2;
    // Inscribed facets lose a little volume, never gain it.
    EXPECT_LT(MeshVolume(outline), exact);
    // At the default deflection of 1e-4 a chord on the radius of 0.3 spans about 0.052 radians. An
    // inscribed polygon loses about that angle squared over 6 of the circle's area, some 0.04 %,
    // which lies within the 0.1 % allowed here.
    EXPECT_GT(MeshVolume(outline), exact * (1 - 1e-3));
    // Each corner must lie within the cylinder about the axis at (0.5, -1), from Z = 0 to 2. An
    // outline left in millimetres would fail at once. ASSERT stops at the first bad corner instead
    // of reporting thousands.
    for (const Triangle& t : outline) {
      for (const Vector3& p : {t.A, t.B, t.C}) {
        ASSERT_LE(std::hypot(p.X - 0.5, p.Y + 1), 0.3 + 1e-9);
        ASSERT_GE(p.Z, -1e-9);
        ASSERT_LE(p.Z, 2 + 1e-9);
      }
    }
    // The deflection is a length in metres whatever the file's unit.
    if (triangles_in_metres == 0) triangles_in_metres = outline.size();
    EXPECT_EQ(triangles_in_metres, outline.size());

    // A hundredfold deflection makes the chords about ten times longer, since the gap between
    // chord and arc grows with the square of the chord, so a quarter of the triangles is a
    // generous bound.
    StepReadOptions coarse;
    coarse.linear_deflection_m = 1e-2;
    coarse.angular_deflection_rad = 0.5;
    EXPECT_LT(
        ReadStepAssembly(file.path(), {}, coarse).parts[0]->outline.size(),
        outline.size() / 4);
    StepReadOptions none;
    none.outline = false;
    EXPECT_TRUE(
        ReadStepAssembly(file.path(), {}, none).parts[0]->outline.empty());
  }
}

TEST(StepReaderTest, ReportsProgressUpToTheEnd) {
  StepFixture fixture;
  fixture.Part(BRepPrimAPI_MakeBox(1, 1, 1).Shape(), "Box");
  TempFile file("progress");
  fixture.Write(file.path());

  std::vector<double> fractions;
  ReadStepAssembly(file.path(),
                   [&](double f, bool) { fractions.push_back(f); });
  // Guards front() and back() below, which must not be called on an empty vector. A sorted list
  // that starts at 0 or more and ends at 1 has no value outside that range.
  ASSERT_FALSE(fractions.empty());
  EXPECT_GE(fractions.front(), 0);
  EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
  EXPECT_EQ(1.0, fractions.back());
}

// The triangulation, which takes the longest, reports its progress in
// steps of its own after the reading's, and says it is triangulating.
TEST(StepReaderTest, ReportsProgressWhileTriangulating) {
  StepFixture fixture;
  fixture.Part(BRepPrimAPI_MakeCylinder(0.3, 2).Shape(), "Spar");
  // Two products without an assembly around them, so the file holds two parts to triangulate.
  fixture.Part(BRepPrimAPI_MakeCylinder(0.2, 1).Shape(), "Mast");
  TempFile file("progress_mesh");
  fixture.Write(file.path());
  // Finer than the defaults in both measures, so that there is enough meshing to report on the
  // way.
  StepReadOptions fine;
  fine.linear_deflection_m = 1e-5;
  fine.angular_deflection_rad = 0.05;

  std::vector<double> fractions;
  std::vector<bool> triangulating;
  ReadStepAssembly(
      file.path(),
      [&](double f, bool t) {
        fractions.push_back(f);
        triangulating.push_back(t);
      },
      fine);
  EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
  EXPECT_EQ(1.0, fractions.back());
  // Counts only calls strictly between 0.6 and 1, so a reader that jumped from the end of reading
  // straight to 1 would fail.
  const auto meshing = std::count_if(fractions.begin(), fractions.end(),
                                     [](double f) { return f > 0.6 && f < 1; });
  EXPECT_GE(meshing, 4);
  // Reading first, then triangulating to the end.
  EXPECT_FALSE(triangulating.front());
  // False sorts before true, so a sorted list means that the flag changes at most once and does
  // not go back to reading.
  EXPECT_TRUE(std::is_sorted(triangulating.begin(), triangulating.end()));
  EXPECT_GE(std::count(triangulating.begin(), triangulating.end(), true), 4);
}

// ReadStepPart returns no node to carry a transform, so the placement has to be worked into the
// part itself. A centroid still at (1, 0.5, 0.25) would mean it was lost. The volumes cannot show
// this, as moving a body leaves them alone, but they do show that unit and facing are right.
TEST(StepReaderTest, ReadsASinglePartWhereTheFilePlacesIt) {
  StepFixture fixture;
  const TDF_Label block =
      fixture.Part(BRepPrimAPI_MakeBox(2, 1, 0.5).Shape(), "Block");
  const TDF_Label top = fixture.Assembly("Holder");
  fixture.Place(top, block, QuarterTurn(0, 5, 0), "Only");
  TempFile file("one_part");
  fixture.Write(file.path(), "MM");

  const StepPart part = ReadStepPart(file.path());
  EXPECT_NEAR(1, part.volume_m3, 1e-12);
  EXPECT_THAT(part.centroid_m, NearVector(Vector3{-0.5, 6, 0.25}, 1e-12));
  EXPECT_NEAR(1, MeshVolume(part.outline), 1e-9);
}

// Both instances are of one block, yet the count in the message is 2: what matters for a body's
// file is how many times a part is placed, not how many distinct parts there are.
TEST(StepReaderTest, RefusesAPartFileWithSeveralParts) {
  StepFixture fixture;
  const TDF_Label block =
      fixture.Part(BRepPrimAPI_MakeBox(2, 1, 0.5).Shape(), "Block");
  const TDF_Label top = fixture.Assembly("Pair");
  fixture.Place(top, block, Translation(0, 0, 0), "A");
  fixture.Place(top, block, Translation(5, 0, 0), "B");
  TempFile file("two_parts");
  fixture.Write(file.path());

  try {
    ReadStepPart(file.path());
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(ErrorKind::kBadInput, e.kind());
    EXPECT_EQ(file.path() +
                  ": it holds 2 parts; a body's STEP file must hold exactly "
                  "one.",
              std::string(e.what()));
  }
}

// A shell of the faces `faces` of the cube at `corner`, numbered as
// BRepPrimAPI_MakeBox makes them: 0 and 1 at the least and greatest X, 2 and
// 3 at Y, 4 and 5 at Z. The faces share their edges.
TopoDS_Shape BoxShell(const std::vector<int>& faces,
                      gp_Pnt corner = gp_Pnt(0, 0, 0), double side = 1) {
  const TopoDS_Shape box =
      BRepPrimAPI_MakeBox(corner, side, side, side).Shape();
  TopoDS_Shell shell;
  BRep_Builder builder;
  builder.MakeShell(shell);
  // The position in the explorer's walk is the face's number, so the walk's order must stay the
  // one described above. The faces keep their outward orientation and the edges they share within
  // this box.
  int index = 0;
  for (TopExp_Explorer e(box, TopAbs_FACE); e.More(); e.Next(), ++index)
    if (std::count(faces.begin(), faces.end(), index))
      builder.Add(shell, e.Current());
  // The builder does not work out whether a shell is closed, so the flag is set by hand. The test
  // looks at the length of the list only, so `faces` must not repeat a number.
  shell.Closed(faces.size() == 6);
  return shell;
}

// Groups shapes into one, so that the fixture's Part can store several solids or shells as a
// single product.
TopoDS_Shape Compound(const std::vector<TopoDS_Shape>& shapes) {
  TopoDS_Compound compound;
  BRep_Builder builder;
  builder.MakeCompound(compound);
  for (const TopoDS_Shape& shape : shapes) builder.Add(compound, shape);
  return compound;
}

// The six sides of the unit box as separate faces, each with edges of its
// own, as some writers give a closed surface.
TopoDS_Shape LooseBoxFaces() {
  // The corners of each side run so that its normal points out of the box. For the first, (0, 1,
  // 0) × (1, 0, 0) = (0, 0, -1), which is downward at the bottom.
  const double kCorners[6][4][3] = {
      {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}},
      {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
      {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}},
      {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}},
      {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}},
      {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}},
  };
  std::vector<TopoDS_Shape> faces;
  for (const auto& side : kCorners) {
    auto point = [&](int i) {
      return gp_Pnt(side[i][0], side[i][1], side[i][2]);
    };
    // Each polygon makes vertices and edges of its own, and the last argument closes it.
    // Neighbouring faces therefore coincide along their borders without sharing an edge, and the
    // reader can join them only by position.
    BRepBuilderAPI_MakePolygon polygon(point(0), point(1), point(2), point(3),
                                       true);
    faces.push_back(BRepBuilderAPI_MakeFace(polygon.Wire(), true).Face());
  }
  return Compound(faces);
}

TEST(StepReaderTest, RejectsFilesItCannotMeasure) {
  struct Case {
    const char* label;
    // Either a shape to write as the part "Hull", or the file's text.
    TopoDS_Shape shape;
    const char* text;
    const char* error;
  };
  const Case kCases[] = {
      {"text file", {}, "solid box 1 1 1\n", "it is not a STEP file."},
      {"empty file", {}, "", "it is not a STEP file."},
      {"header cut short",
       {},
       "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n",
       "its STEP data ends early, at line 3: the file looks cut short."},
      {"STEP without shapes",
       {},
       "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n"
       "FILE_NAME('','',(''),(''),'','','');\nFILE_SCHEMA(('AUTOMOTIVE_DESIGN')"
       ");\n"
       "ENDSEC;\nDATA;\n#1=CARTESIAN_POINT('',(0.,0.,0.));\nENDSEC;\n"
       "END-ISO-10303-21;\n",
       "its shapes could not be transferred."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    TempFile file("bad");
    if (c.text) {
      file.Write(c.text);
    } else {
      StepFixture fixture;
      fixture.Part(c.shape, "Hull");
      fixture.Write(file.path());
    }
    try {
      ReadStepAssembly(file.path());
      // ADD_FAILURE records the failure and goes on, where FAIL would leave the test and skip the
      // remaining cases.
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(ErrorKind::kBadInput, e.kind());
      EXPECT_EQ(file.path() + ": " + c.error, std::string(e.what()));
    }
  }
}

// A closed shell, or shells and faces that close together, bound a solid,
// and are measured as that solid beside a part that holds a real one.
TEST(StepReaderTest, MeasuresClosedShellsAsTheSolidsTheyBound) {
  // Reversing the shell as a whole turns its six faces together: they still agree with each other
  // but point inward.
  TopoDS_Shape inside_out = BoxShell({0, 1, 2, 3, 4, 5});
  inside_out.Reverse();
  // The same shell with one face turned the wrong way.
  TopoDS_Shell one_turned;
  {
    // Here only face 4, the one at the least Z, is turned, so the faces disagree with each other
    // and reversing the whole shell would not mend it.
    BRep_Builder builder;
    builder.MakeShell(one_turned);
    int index = 0;
    for (TopExp_Explorer e(BRepPrimAPI_MakeBox(1, 1, 1).Shape(), TopAbs_FACE);
         e.More(); e.Next(), ++index)
      builder.Add(one_turned,
                  index == 4 ? e.Current().Reversed() : e.Current());
    one_turned.Closed(true);
  }
  struct Case {
    const char* label;
    TopoDS_Shape shell;
  };
  // The two open shells hold opposite corners of the cube, three faces each. They come from
  // separate BoxShell calls and so from separate boxes, which means they share no edges and have
  // to be joined where their borders coincide.
  const Case kCases[] = {
      {"one closed shell", BoxShell({0, 1, 2, 3, 4, 5})},
      {"two open shells that close together",
       Compound({BoxShell({0, 2, 4}), BoxShell({1, 3, 5})})},
      {"six faces with edges of their own", LooseBoxFaces()},
      {"a closed shell facing inward", inside_out},
      {"a closed shell with one face turned", one_turned},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    StepFixture fixture;
    const TDF_Label solid =
        fixture.Part(BRepPrimAPI_MakeBox(2, 1, 0.5).Shape(), "Solid");
    const TDF_Label shell = fixture.Part(c.shell, "Shell");
    const TDF_Label top = fixture.Assembly("Pair");
    fixture.Place(top, solid, Translation(0, 0, 0), "Solid-1");
    fixture.Place(top, shell, Translation(5, 0, 0), "Shell-1");
    TempFile file("closed_shell");
    fixture.Write(file.path(), "MM");

    const StepAssembly assembly = ReadStepAssembly(file.path());
    // Measuring a closed shell as a solid is not a loss, so it leaves no note.
    EXPECT_THAT(assembly.notes, testing::IsEmpty());
    ASSERT_EQ(2u, assembly.components.size());
    ASSERT_TRUE(assembly.components[0].part);
    EXPECT_NEAR(1, assembly.components[0].part->volume_m3, 1e-9);
    const std::shared_ptr<const StepPart>& part = assembly.components[1].part;
    ASSERT_TRUE(part);
    EXPECT_EQ(1, part->solid_count);
    // The solid beside it has a volume of 1 too, so it is the centroid below that tells the two
    // apart. It lies at (0.5, 0.5, 0.5), because the offset of 5 belongs to the instance.
    EXPECT_NEAR(1, part->volume_m3, 1e-9);
    EXPECT_THAT(part->centroid_m, NearVector(Vector3{0.5, 0.5, 0.5}, 1e-9));
    // The outline faces outward too.
    EXPECT_NEAR(1, MeshVolume(part->outline), 1e-9);
  }
}

// A closed shell in the same part as a solid is a second body, unless it
// only repeats that solid's surface, which some writers add beside it.
TEST(StepReaderTest, MeasuresAClosedShellBesideASolidOnceEach) {
  struct Case {
    const char* label;
    gp_Pnt shell_corner;
    double volume;
    std::vector<std::string> notes;  // after the path
  };
  // The first shell stands clear of the solid at X = 3 and adds a second cube. The second
  // coincides with the solid, so counting it would double the volume to 2.
  const Case kCases[] = {
      {"a shell of its own", gp_Pnt(3, 0, 0), 2, {}},
      {"the solid's own surface",
       gp_Pnt(0, 0, 0),
       1,
       {": component 'Boxes': 1 closed shell bounds the same space as one of "
        "its solids and is not measured twice."}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    StepFixture fixture;
    fixture.Part(Compound({BRepPrimAPI_MakeBox(1, 1, 1).Shape(),
                           BoxShell({0, 1, 2, 3, 4, 5}, c.shell_corner)}),
                 "Boxes");
    TempFile file("twin");
    fixture.Write(file.path());

    const StepAssembly assembly = ReadStepAssembly(file.path());
    ASSERT_EQ(1u, assembly.parts.size());
    EXPECT_NEAR(c.volume, assembly.parts[0]->volume_m3, 1e-9);
    // Unit cubes: each 1/6 about its own centre, and the parallel-axis
    // terms of their distance from the part's centre.
    const double apart = (c.volume - 1) * 1.5;
    const Tensor3& inertia = assembly.parts[0]->inertia_m5;
    // The cubes are apart along X only, which adds nothing about the X axis. About Y and Z two
    // cubes give 2/6 + 2 · 1.5² = 4.8333, and a single one gives 1/6.
    EXPECT_NEAR(c.volume / 6, inertia[0][0], 1e-9);
    EXPECT_NEAR(c.volume / 6 + c.volume * apart * apart, inertia[1][1], 1e-9);
    EXPECT_NEAR(c.volume / 6 + c.volume * apart * apart, inertia[2][2], 1e-9);
    std::vector<std::string> notes;
    for (const std::string& note : c.notes) notes.push_back(file.path() + note);
    EXPECT_EQ(notes, assembly.notes);
  }
}

// Products of inertia carry their minus sign: two unit cubes on a
// diagonal of the x-y plane, each 1 off the part's centre along x and y.
TEST(StepReaderTest, GivesThePartsProductsOfInertiaWithTheirSign) {
  StepFixture fixture;
  fixture.Part(
      Compound({BRepPrimAPI_MakeBox(1, 1, 1).Shape(),
                BRepPrimAPI_MakeBox(gp_Pnt(2, 2, 0), 1, 1, 1).Shape()}),
      "Pair");
  TempFile file("pair");
  fixture.Write(file.path());

  const StepAssembly assembly = ReadStepAssembly(file.path());
  ASSERT_EQ(1u, assembly.parts.size());
  // The centres (0.5, 0.5, 0.5) and (2.5, 2.5, 0.5) lie at ±(1, 1, 0) from the part's centre. Each
  // cube adds y² + z² = 1 about X, x² + y² = 2 about Z and -x·y = -1 to the X-Y product, which
  // gives 2, 4 and -2 for the pair. Without the minus sign the product would be +2.
  const Tensor3& inertia = assembly.parts[0]->inertia_m5;
  EXPECT_NEAR(2.0 / 6 + 2, inertia[0][0], 1e-9);
  EXPECT_NEAR(2.0 / 6 + 4, inertia[2][2], 1e-9);
  EXPECT_NEAR(-2, inertia[0][1], 1e-9);
  EXPECT_NEAR(-2, inertia[1][0], 1e-9);
  EXPECT_NEAR(0, inertia[0][2], 1e-9);
}

TEST(StepReaderTest, LeavesOutOpenSurfacesBesideSolidsWithANote) {
  std::vector<TopoDS_Shape> shapes;
  for (int i = 0; i < 6; ++i)
    shapes.push_back(
        BRepPrimAPI_MakeBox(gp_Pnt(0.2 * i, 0, 0), 0.1, 0.1, 0.1).Shape());
  // Two decorative surfaces of two faces each.
  shapes.push_back(BoxShell({0, 2}, gp_Pnt(0, 1, 0), 0.1));
  shapes.push_back(BoxShell({1, 4}, gp_Pnt(0, 2, 0), 0.1));
  StepFixture fixture;
  fixture.Part(Compound(shapes), "Switch");
  TempFile file("open_beside");
  fixture.Write(file.path());

  const StepAssembly assembly = ReadStepAssembly(file.path());
  ASSERT_EQ(1u, assembly.parts.size());
  EXPECT_EQ(6, assembly.parts[0]->solid_count);
  EXPECT_NEAR(6e-3, assembly.parts[0]->volume_m3, 1e-12);
  // The cubes' centres run from X = 0.05 in steps of 0.2, so their mean is 0.05 + 0.2 · 2.5 =
  // 0.55. The surfaces at Y = 1 and 2 must not pull it along Y.
  EXPECT_THAT(assembly.parts[0]->centroid_m,
              NearVector(Vector3{0.55, 0.05, 0.05}, 1e-9));
  // Each pair of faces shares an edge and counts as one surface, so the note says 2 and not 4. Nor
  // do the two shells close together, as they lie 1 apart along Y.
  EXPECT_EQ(std::vector<std::string>{file.path() +
                                     ": component 'Switch': 2 open surfaces "
                                     "beside its solids enclose no volume and "
                                     "are left out; its 6 solids are "
                                     "measured."},
            assembly.notes);
}

// A part with neither a solid nor a closed shell has no body: the reader
// says so, or refuses it when asked to be strict.
TEST(StepReaderTest, ReadsAPartWithoutSolidOrClosedShellAsHavingNoBody) {
  const TopoDS_Shape face =
      BRepBuilderAPI_MakeFace(
          BRepBuilderAPI_MakePolygon(gp_Pnt(0, 0, 0), gp_Pnt(1, 0, 0),
                                     gp_Pnt(1, 1, 0), gp_Pnt(0, 1, 0), true)
              .Wire(),
          true)
          .Face();
  const TopoDS_Shape edge =
      BRepBuilderAPI_MakeEdge(gp_Pnt(0, 0, 0), gp_Pnt(1, 0, 0)).Edge();
  struct Case {
    const char* label;
    TopoDS_Shape shape;
    bool beside_a_solid;
    const char* what;
  };
  // The texts leave out the path and the ending, because a lenient and a strict read of the same
  // file share this middle part. The two open shells stand apart along X, so they cannot close
  // together.
  const Case kCases[] = {
      {"an open face beside a solid", face, true,
       "component 'Label' has no solid and no closed shell, only 1 open "
       "surface, which encloses no volume"},
      {"an open face alone", face, false,
       "component 'Label' has no solid and no closed shell, only 1 open "
       "surface, which encloses no volume"},
      {"two open shells alone",
       Compound({BoxShell({0, 2}), BoxShell({3, 5}, gp_Pnt(3, 0, 0))}), false,
       "component 'Label' has no solid and no closed shell, only 2 open "
       "surfaces, which enclose no volume"},
      {"a wire alone", edge, false,
       "component 'Label' has no solid and no surface"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    StepFixture fixture;
    const TDF_Label label = fixture.Part(c.shape, "Label");
    const TDF_Label top = fixture.Assembly("Board");
    // The solid is placed before the label, so the part under test is the last component in either
    // layout and back() finds it below.
    if (c.beside_a_solid) {
      fixture.Place(top,
                    fixture.Part(BRepPrimAPI_MakeBox(1, 1, 1).Shape(), "Chip"),
                    Translation(0, 0, 0), "Chip");
    }
    fixture.Place(top, label, Translation(0, 0, 2), "Label");
    TempFile file("no_body");
    fixture.Write(file.path());

    const StepAssembly assembly = ReadStepAssembly(file.path());
    EXPECT_EQ(std::vector<std::string>{file.path() + ": " + c.what +
                                       "; it is read as a component without "
                                       "a body."},
              assembly.notes);
    // The part without a body stays in the tree as a component, but it gets no entry in `parts`.
    ASSERT_EQ(c.beside_a_solid ? 2u : 1u, assembly.components.size());
    EXPECT_EQ("Label", assembly.components.back().name);
    EXPECT_FALSE(assembly.components.back().part);
    EXPECT_EQ(c.beside_a_solid ? 1u : 0u, assembly.parts.size());

    // The same file is read again: strictness turns what was a note into an error.
    StepReadOptions strict;
    strict.strict = true;
    try {
      ReadStepAssembly(file.path(), {}, strict);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(ErrorKind::kBadInput, e.kind());
      EXPECT_EQ(file.path() + ": " + c.what +
                    "; a strict read refuses a component without a body.",
                std::string(e.what()));
    }
    // With the chip beside it the file does hold one part with a body, so the message below fits
    // only the other cases.
    if (c.beside_a_solid) continue;
    try {
      ReadStepPart(file.path());
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(file.path() +
                    ": it holds no part with a solid or closed shell; a "
                    "body's STEP file must hold exactly one.",
                std::string(e.what()));
    }
  }
}

// Some writers store OpenCASCADE's label entries as instance names; those
// are no names, and the product's name is used in their place.
TEST(StepReaderTest, NamesInstancesNamedByLabelEntriesAfterTheirProducts) {
  StepFixture fixture;
  const TDF_Label pins =
      fixture.Part(BRepPrimAPI_MakeBox(0.1, 0.1, 0.1).Shape(), "pines");
  const TDF_Label body =
      fixture.Part(BRepPrimAPI_MakeBox(1, 1, 0.2).Shape(), "cuerpo");
  const TDF_Label button =
      fixture.Part(BRepPrimAPI_MakeBox(0.2, 0.2, 0.2).Shape(), "boton");
  const TDF_Label top = fixture.Assembly("SW_Push");
  // The two pins carry different entries, but both fall back to "pines". The fallback therefore
  // comes before names are made unique, which gives the second its suffix.
  fixture.Place(top, pins, Translation(0, 0, 0), "=>[0:1:1:2]");
  fixture.Place(top, pins, Translation(1, 0, 0), "=>[0:1:1:3]");
  fixture.Place(top, body, Translation(0, 0, 0), "=>[0:1:1:4]");
  fixture.Place(top, button, Translation(0, 0, 0.2), "=>[0:1:1:5]");
  // A name that only looks similar is a name.
  fixture.Place(top, button, Translation(0, 0, 0.2), "=>[spare]");
  TempFile file("label_entries");
  fixture.Write(file.path(), "MM");

  const StepAssembly assembly = ReadStepAssembly(file.path());
  EXPECT_EQ((std::vector<std::string>{"pines", "pines-2", "cuerpo", "boton",
                                      "=>[spare]"}),
            Names(assembly.components));
  // Parts are numbered as they are first met: the pins are 0 although placed twice, the body is 1
  // and the button is 2.
  EXPECT_EQ("cuerpo", assembly.parts[1]->name);
}

// The cut STEP text, from `text` cut at `keep` characters.
std::string Cut(const std::string& text, size_t keep) {
  return text.substr(0, keep);
}

// Gives the number, from 1, of the line on which the text ends. After a final line break that is
// the empty line that follows: "a\nb\n" gives 3, so callers that want the last line with text
// subtract 1.
int LineOf(const std::string& text) {
  return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST(StepReaderTest, ReadsAFileThatStartsWithAByteOrderMark) {
  // Editors on Windows save UTF-8 text with one.
  StepFixture fixture;
  fixture.Part(BRepPrimAPI_MakeBox(2, 1, 0.5).Shape(), "Hull");
  TempFile file("byte_order_mark");
  fixture.Write(file.path());
  // The whole text is taken into memory before the write below, which empties the same file first.
  std::stringstream whole;
  whole << std::ifstream(file.path(), std::ios::binary).rdbuf();
  file.Write("\xEF\xBB\xBF" + whole.str());

  const StepAssembly assembly = ReadStepAssembly(file.path());
  ASSERT_EQ(1u, assembly.components.size());
  EXPECT_EQ("Hull", assembly.components[0].name);
  ASSERT_TRUE(assembly.components[0].part);
  EXPECT_NEAR(1.0, assembly.components[0].part->volume_m3, 1e-9);
}

TEST(StepReaderTest, SaysWhereAFileCutShortEnds) {
  StepFixture fixture;
  fixture.Part(BRepPrimAPI_MakeBox(1, 1, 1).Shape(), "Hull");
  TempFile file("cut_short");
  fixture.Write(file.path());
  std::stringstream whole;
  whole << std::ifstream(file.path()).rdbuf();
  const std::string text = whole.str();
  // Looks for the cuts from the middle of the text, well away from the header. The searches for a
  // line end and an entity end step past what they find, so the break stays in the kept text.
  const size_t half = text.size() / 2;
  const size_t line_end = text.find('\n', half) + 1;
  const size_t entity_end = text.find(";\n", half) + 2;
  // The header has an ENDSEC of its own, so the search starts at DATA. The cut falls before the
  // word, right after the last entity's line break.
  const size_t data_end = text.find("ENDSEC;", text.find("DATA;"));
  struct Case {
    const char* label;
    std::string kept;
    int line;  // where the cut text ends
  };
  // The first cut ends inside a line, and that line is the one reported. The other three end with
  // a line break, so LineOf counts one empty line too many and 1 is taken off.
  const Case kCases[] = {
      {"within a line", Cut(text, half), LineOf(Cut(text, half))},
      {"at the end of a line", Cut(text, line_end),
       LineOf(Cut(text, line_end)) - 1},
      {"after a whole entity", Cut(text, entity_end),
       LineOf(Cut(text, entity_end)) - 1},
      {"before the data's end", Cut(text, data_end),
       LineOf(Cut(text, data_end)) - 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    file.Write(c.kept);
    try {
      ReadStepAssembly(file.path());
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(ErrorKind::kBadInput, e.kind());
      EXPECT_EQ(file.path() + ": its STEP data ends early, at line " +
                    std::to_string(c.line) + ": the file looks cut short.",
                std::string(e.what()));
    }
  }
}

// A deflection finer than the part's size resolves, or one that would make
// more triangles than the budget allows, is coarsened with a note.
TEST(StepReaderTest, BoundsTheTriangulationAndSaysWhenItIsCoarser) {
  const TopoDS_Shape cylinder =
      BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), 0.3, 2)
          .Shape();
  const double exact = kPi * 0.09 * 2;
  const TopoDS_Shape box = BRepPrimAPI_MakeBox(2, 1, 0.5).Shape();
  struct Case {
    const char* label;
    TopoDS_Shape shape;
    double volume;
    double linear_m;
    double angular_rad;
    long budget;
    const char* note;  // a part of the note, or null for none
    size_t most_triangles;
  };
  // The cylinder fits a box of 0.6 by 0.6 by 2, with a diagonal of √4.72 = 2.17256, so the finest
  // deflection is about 2.2e-5 metres, far above the 1e-12 asked for. The flat box needs two
  // triangles for each of its six faces however fine the request, so it gets 12 and no note.
  const Case kCases[] = {
      {"the default", cylinder, exact, 1e-4, 0.1, 500000, nullptr, 100000},
      {"finer than the part resolves", cylinder, exact, 1e-12, 0.5, 500000,
       "coarser than the 1e-12 metres and 0.5 radians asked for: finer than "
       "1e-05 of its size (a diagonal of 2.17256 metres) is beyond what a "
       "triangulation resolves.",
       100000},
      {"beyond the budget", cylinder, exact, 1e-7, 0.01, 3000,
       "coarser than the 1e-07 metres and 0.01 radians asked for: finer "
       "would make more than 3000 triangles.",
       6000},
      {"planes, alike at every deflection", box, 1, 1e-12, 0.5, 500000, nullptr,
       12},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    StepFixture fixture;
    fixture.Part(c.shape, "Spar");
    TempFile file("bounded");
    fixture.Write(file.path(), "MM");
    StepReadOptions options;
    options.linear_deflection_m = c.linear_m;
    options.angular_deflection_rad = c.angular_rad;
    options.triangle_budget = c.budget;

    const StepAssembly assembly = ReadStepAssembly(file.path(), {}, options);
    const TriangleList& outline = assembly.parts[0]->outline;
    EXPECT_LE(outline.size(), c.most_triangles);
    // Wide enough for a coarsened cylinder, yet it still catches an outline that has holes, faces
    // inward or is in the wrong unit.
    EXPECT_NEAR(c.volume, MeshVolume(outline), 2e-2 * c.volume);
    if (!c.note) {
      EXPECT_THAT(assembly.notes, testing::IsEmpty());
      continue;
    }
    ASSERT_EQ(1u, assembly.notes.size());
    // The deflection reached stands between the beginning and the rest of the note. It depends on
    // the meshing, so the test checks the text on either side and not the figure.
    EXPECT_THAT(assembly.notes[0],
                testing::StartsWith(file.path() +
                                    ": component 'Spar' is triangulated to "
                                    "within "));
    EXPECT_THAT(assembly.notes[0], testing::HasSubstr(c.note));
  }
}

// Each instance places a copy of its part's outline, so a part placed many
// times gets a smaller share of the budget for each copy.
TEST(StepReaderTest, SharesTheTriangleBudgetAmongInstances) {
  StepFixture fixture;
  const TDF_Label spar = fixture.Part(
      BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), 0.3, 2)
          .Shape(),
      "Spar");
  const TDF_Label block =
      fixture.Part(BRepPrimAPI_MakeBox(2, 1, 0.5).Shape(), "Block");
  const TDF_Label top = fixture.Assembly("Rig");
  // The spar is placed before the block, so it is the first part met and becomes parts[0].
  for (int i = 0; i < 4; ++i)
    fixture.Place(top, spar, Translation(i, 0, 0), nullptr);
  fixture.Place(top, block, Translation(0, 5, 0), nullptr);
  TempFile file("shared_budget");
  fixture.Write(file.path());
  StepReadOptions options;
  options.linear_deflection_m = 1e-7;
  options.angular_deflection_rad = 0.01;
  // Shared between two parts, 8000 gives 4000 to each. The spar's four instances divide that into
  // 1000 triangles for its outline, the number quoted in the note.
  options.triangle_budget = 8000;

  const StepAssembly assembly = ReadStepAssembly(file.path(), {}, options);
  ASSERT_EQ(2u, assembly.parts.size());
  // Half the budget is the spar's, a quarter of that for each instance.
  EXPECT_LE(assembly.parts[0]->outline.size(), 2000u);
  // The lower bound catches a reader that coarsens much further than the budget asks.
  EXPECT_GE(assembly.parts[0]->outline.size(), 250u);
  EXPECT_EQ(12u, assembly.parts[1]->outline.size());
  // Only the spar leaves a note: the block's 12 triangles are far below its share, so nothing
  // about it was coarsened.
  ASSERT_EQ(1u, assembly.notes.size());
  EXPECT_THAT(assembly.notes[0],
              testing::HasSubstr("finer would make more than 1000 triangles, "
                                 "its share of the file's budget for each of "
                                 "its 4 instances."));
}

// A directory, a device or a FIFO where a STEP file is expected is refused
// before it is opened, so a FIFO with no writer cannot hang the read.
TEST(StepReaderTest, RefusesWhatIsNotARegularFile) {
  const std::string fifo = ::testing::TempDir() + "tarvenholm_fifo_" +
                           std::to_string(::getpid()) + ".step";
  // Creating a FIFO fails when the path already exists, which the process id in the name makes
  // unlikely. ASSERT ends the test here, since without the FIFO the third case would meet a
  // missing file.
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  for (const std::string& path :
       {::testing::TempDir(), std::string("/dev/null"), fifo}) {
    SCOPED_TRACE(path);
    // Both entry points must refuse the path with the same message, and as an input/output error,
    // since the content was not looked at.
    for (bool part : {false, true}) {
      try {
        if (part) {
          ReadStepPart(path);
        } else {
          ReadStepAssembly(path);
        }
        ADD_FAILURE() << "no error";
      } catch (const Error& e) {
        EXPECT_EQ(ErrorKind::kIo, e.kind());
        EXPECT_EQ(path +
                      ": cannot read the STEP file: it is not a regular "
                      "file.",
                  std::string(e.what()));
      }
    }
  }
  // No TempFile owns this path, so it is removed by hand.
  std::remove(fifo.c_str());
}

// OpenCASCADE's transfer follows a reference to an entity of the wrong type
// into a null pointer; such a file must be refused, not crash the host.
TEST(StepReaderTest, RefusesAnEntityOfTheWrongTypeBeforeTransfer) {
  StepFixture fixture;
  fixture.Part(BRepPrimAPI_MakeBox(1, 1, 1).Shape(), "Hull");
  TempFile file("wrong_type");
  fixture.Write(file.path());
  std::stringstream text;
  text << std::ifstream(file.path()).rdbuf();
  std::string step = text.str();
  // Group 1 is the entity's number. It is kept when the entity is replaced, so references to it
  // still resolve but lead to another type.
  const std::regex kPoint(
      R"(#(\d+) = CARTESIAN_POINT\('',\(([^,]*),([^,]*),([^)]*)\)\);)");
  // The match holds iterators into `step`, so its position, length and number are read in the call
  // that changes the text; it must not be used after that.
  std::smatch point;
  ASSERT_TRUE(std::regex_search(step, point, kPoint));
  // The point becomes a direction; the placement that uses it goes wrong.
  step.replace(point.position(), point.length(),
               "#" + point[1].str() + " = DIRECTION('',(0.,0.,1.));");
  file.Write(step);

  try {
    ReadStepAssembly(file.path());
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(ErrorKind::kBadInput, e.kind());
    // The writer chooses the entity numbers, so the message is matched with a pattern rather than
    // a fixed number.
    EXPECT_THAT(e.what(),
                testing::MatchesRegex(".*wrong_type.*\\.step: STEP entity "
                                      "#[0-9]+ is malformed\\."));
  }
}

TEST(StepReaderTest, ReportsAMissingFileAsAnInputOutputError) {
  try {
    ReadStepAssembly("/nonexistent/boat.step");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(ErrorKind::kIo, e.kind());
    // The tail of the message is the system's own text for a missing file, which tells this apart
    // from a path that exists but is not a regular file.
    EXPECT_EQ(
        "/nonexistent/boat.step: cannot open the STEP file: No such file or "
        "directory.",
        std::string(e.what()));
  }
}

// Turns every face of the file inside out by flipping the sense in which
// each face uses its surface.
std::string InsideOut(const std::string& step) {
  // Group 1 runs up to the comma before the face's last argument and group 2 is that flag, T or F.
  // Excluding semicolons keeps a match within one entity, while line breaks inside it are allowed.
  static const std::regex kFace(R"((ADVANCED_FACE\([^;]*,)\.([TF])\.\);)");
  std::string out;
  auto begin = std::sregex_iterator(step.begin(), step.end(), kFace);
  // The end of the last match in the input. Each round copies the untouched text from here to the
  // next match, then the face with its flag swapped: ",.T.);" becomes ",.F.);". The text after the
  // last match is added on return, and without a match the input comes back unchanged.
  size_t copied = 0;
  for (auto it = begin; it != std::sregex_iterator(); ++it) {
    out += step.substr(copied, it->position() - copied);
    out += (*it)[1].str() + ((*it)[2] == "T" ? ".F.);" : ".T.);");
    copied = it->position() + it->length();
  }
  return out + step.substr(copied);
}

// OpenCASCADE's healing during transfer turns a closed shell that faces
// inward the right way out, so such a file measures as the solid it
// describes rather than as a negative volume.
TEST(StepReaderTest, MeasuresAnInsideOutSolidAsTheSolidItDescribes) {
  StepFixture fixture;
  fixture.Part(BRepPrimAPI_MakeBox(gp_Pnt(1, 0, 0), 2, 1, 0.5).Shape(), "Hull");
  TempFile file("inverted");
  fixture.Write(file.path());
  std::stringstream text;
  text << std::ifstream(file.path()).rdbuf();
  const std::string inverted = InsideOut(text.str());
  // Makes sure that the pattern matched something; otherwise the test would pass on an ordinary,
  // uninverted box.
  ASSERT_NE(text.str(), inverted);
  file.Write(inverted);

  const StepAssembly assembly = ReadStepAssembly(file.path());
  EXPECT_NEAR(1, assembly.parts[0]->volume_m3, 1e-12);
  EXPECT_THAT(assembly.parts[0]->centroid_m,
              NearVector(Vector3{2, 0.5, 0.25}, 1e-12));
  // A mesh that kept the file's inward facing would give -1 here.
  EXPECT_NEAR(1, MeshVolume(assembly.parts[0]->outline), 1e-9);
}

}  // namespace
}  // namespace tarvenholm
