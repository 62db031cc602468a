#include "formats/step_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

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
#include <TopoDS_Shell.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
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
  StepFixture() {
    STEPCAFControl_Controller::Init();
    XCAFDoc_ShapeTool::SetAutoNaming(false);
    application_ = XCAFApp_Application::GetApplication();
    application_->NewDocument("MDTV-XCAF", document_);
    XCAFDoc_DocumentTool::SetLengthUnit(document_, 1.0);
    shapes_ = XCAFDoc_DocumentTool::ShapeTool(document_->Main());
  }
  ~StepFixture() { application_->Close(document_); }

  TDF_Label Part(const TopoDS_Shape& shape, const char* name) {
    TDF_Label label = shapes_->AddShape(shape, false);
    if (name) TDataStd_Name::Set(label, name);
    return label;
  }
  TDF_Label Assembly(const char* name) {
    TDF_Label label = shapes_->NewShape();
    TDataStd_Name::Set(label, name);
    return label;
  }
  TDF_Label Place(const TDF_Label& assembly, const TDF_Label& shape,
                  const gp_Trsf& placement, const char* name) {
    TDF_Label component =
        shapes_->AddComponent(assembly, shape, TopLoc_Location(placement));
    if (name) TDataStd_Name::Set(component, name);
    return component;
  }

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

class TempFile {
 public:
  explicit TempFile(const std::string& stem) {
    path_ = ::testing::TempDir() + "tarvenholm_" + stem + "_" +
            std::to_string(::getpid()) + ".step";
  }
  ~TempFile() {
    if (!std::getenv("KEEPSTEP")) std::remove(path_.c_str());
  }
  const std::string& path() const { return path_; }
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
  return Translation(x, y, z).Multiplied(r);
}

// p' = p . R + t, as the host's transform is applied.
Vector3 Apply(const std::vector<double>& m, const Vector3& p) {
  return Vector3{m[0] * p.X + m[3] * p.Y + m[6] * p.Z + m[9],
                 m[1] * p.X + m[4] * p.Y + m[7] * p.Z + m[10],
                 m[2] * p.X + m[5] * p.Y + m[8] * p.Z + m[11]};
}

double MeshVolume(const TriangleList& triangles) {
  double six_v = 0;
  for (const Triangle& t : triangles) {
    six_v += t.A.X * (t.B.Y * t.C.Z - t.B.Z * t.C.Y) -
             t.A.Y * (t.B.X * t.C.Z - t.B.Z * t.C.X) +
             t.A.Z * (t.B.X * t.C.Y - t.B.Y * t.C.X);
  }
  return six_v / 6;
}

MATCHER_P2(NearVector, expected, tolerance, "") {
  return std::abs(arg.X - expected.X) <= tolerance &&
         std::abs(arg.Y - expected.Y) <= tolerance &&
         std::abs(arg.Z - expected.Z) <= tolerance;
}

std::vector<std::string> Names(const std::vector<StepNode>& nodes) {
  std::vector<std::string> names;
  for (const StepNode& node : nodes) {
    names.push_back(node.name);
    for (const std::string& child : Names(node.children))
      names.push_back(child);
  }
  return names;
}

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
  };
  const Case kCases[] = {
      {"box in metres", box, "M", 1, 1, {2, 2.5, 3.25}},
      {"box in millimetres", box, "MM", 0.001, 1, {2, 2.5, 3.25}},
      {"box in inches", box, "INCH", 0.0254, 1, {2, 2.5, 3.25}},
      {"cylinder in metres", cylinder, "M", 1, kPi * 0.09 * 2, {0.5, -1, 1}},
      {"cylinder in millimetres",
       cylinder,
       "MM",
       0.001,
       kPi * 0.09 * 2,
       {0.5, -1, 1}},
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
    EXPECT_EQ(
        (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}),
        node.transform);
    ASSERT_TRUE(node.part);
    EXPECT_EQ(1, node.part->solid_count);
    EXPECT_NEAR(c.volume, node.part->volume_m3, 1e-9 * c.volume);
    EXPECT_THAT(node.part->centroid_m, NearVector(c.centroid, 1e-9));
  }
}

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
  EXPECT_EQ(assembly.parts[0], port.part);
  EXPECT_EQ(assembly.parts[0], starboard.part);
  EXPECT_EQ(0, port.part->part_id);
  EXPECT_EQ("Block", port.part->name);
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
  EXPECT_THAT(Apply(starboard.transform, starboard.part->centroid_m),
              NearVector(Vector3{-0.5, 6, 0.25}, 1e-12));
}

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
  EXPECT_THAT(Apply(mast.transform, mast.part->centroid_m),
              NearVector(Vector3{-0.5, 2, 2.25}, 1e-12));
}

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
  EXPECT_EQ(1u, assembly.parts.size());
}

TEST(StepReaderTest, TriangulatesOutlinesOutwardInMetresAtTheGivenDeflection) {
  const TopoDS_Shape cylinder =
      BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(0.5, -1, 0), gp_Dir(0, 0, 1)), 0.3,
                               2)
          .Shape();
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
    EXPECT_GT(MeshVolume(outline), exact * (1 - 1e-3));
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
  ReadStepAssembly(file.path(), [&](double f) { fractions.push_back(f); });
  ASSERT_FALSE(fractions.empty());
  EXPECT_GE(fractions.front(), 0);
  EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
  EXPECT_EQ(1.0, fractions.back());
}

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
    EXPECT_EQ(
        "Could not read '" + file.path() +
            "': it holds 2 parts; a body's STEP file must hold exactly one.",
        std::string(e.what()));
  }
}

TopoDS_Shape BoxShell(int faces) {
  const TopoDS_Shape box = BRepPrimAPI_MakeBox(1, 1, 1).Shape();
  TopoDS_Shell shell;
  BRep_Builder builder;
  builder.MakeShell(shell);
  int count = 0;
  for (TopExp_Explorer e(box, TopAbs_FACE); e.More() && count < faces;
       e.Next(), ++count)
    builder.Add(shell, e.Current());
  shell.Closed(faces == 6);
  return shell;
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
      {"truncated STEP",
       {},
       "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n",
       "its STEP data could not be parsed."},
      {"STEP without shapes",
       {},
       "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n"
       "FILE_NAME('','',(''),(''),'','','');\nFILE_SCHEMA(('AUTOMOTIVE_DESIGN')"
       ");\n"
       "ENDSEC;\nDATA;\n#1=CARTESIAN_POINT('',(0.,0.,0.));\nENDSEC;\n"
       "END-ISO-10303-21;\n",
       "its shapes could not be transferred."},
      {"closed shell only", BoxShell(6), nullptr, "it holds no solid."},
      {"open shell", BoxShell(5), nullptr,
       "component 'Hull' has an open shell, which encloses no volume."},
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
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(ErrorKind::kBadInput, e.kind());
      EXPECT_EQ("Could not read '" + file.path() + "': " + c.error,
                std::string(e.what()));
    }
  }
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
  const std::regex kPoint(
      R"(#(\d+) = CARTESIAN_POINT\('',\(([^,]*),([^,]*),([^)]*)\)\);)");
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
    EXPECT_THAT(e.what(),
                testing::MatchesRegex("Could not read '.*': STEP entity "
                                      "#[0-9]+ is malformed\\."));
  }
}

TEST(StepReaderTest, ReportsAMissingFileAsAnInputOutputError) {
  try {
    ReadStepAssembly("/nonexistent/boat.step");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(ErrorKind::kIo, e.kind());
    EXPECT_EQ(
        "Could not open '/nonexistent/boat.step': No such file or directory.",
        std::string(e.what()));
  }
}

// Turns every face of the file inside out by flipping the sense in which
// each face uses its surface.
std::string InsideOut(const std::string& step) {
  static const std::regex kFace(R"((ADVANCED_FACE\([^;]*,)\.([TF])\.\);)");
  std::string out;
  auto begin = std::sregex_iterator(step.begin(), step.end(), kFace);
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
  ASSERT_NE(text.str(), inverted);
  file.Write(inverted);

  const StepAssembly assembly = ReadStepAssembly(file.path());
  EXPECT_NEAR(1, assembly.parts[0]->volume_m3, 1e-12);
  EXPECT_THAT(assembly.parts[0]->centroid_m,
              NearVector(Vector3{2, 0.5, 0.25}, 1e-12));
  EXPECT_NEAR(1, MeshVolume(assembly.parts[0]->outline), 1e-9);
}

}  // namespace
}  // namespace tarvenholm
