// Runs the built tarvenholm program on STEP files as users have them: parts
// made of shells and loose surfaces, instance names that are label entries,
// files cut short, triangulations asked too fine.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
#include <TopoDS_Compound.hxx>
#include <TopoDS_Shell.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <algorithm>
#include <fstream>
#include <gp_Ax2.hxx>
#include <gp_Trsf.hxx>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/testing/program_test.h"

namespace tarvenholm {
namespace {

// One placed part of the assembly that WriteStep makes. The product's name decides which part it
// uses: two instances with the same product share the shape given by the first, and the shape of
// the second is not looked at.
struct Instance {
  const char* product;
  TopoDS_Shape shape;
  const char* name;  // null: none
  double x;          // placed this far along X, metres
};

// Writes the instances as one assembly "Top" in a STEP file in millimetres;
// instances of one product share its part.
void WriteStep(const std::string& path, const std::vector<Instance>& parts) {
  // Sets up the STEP translator and its parameters, which must exist before write.step.unit can be
  // set below.
  STEPCAFControl_Controller::Init();
  // Open CASCADE would otherwise name new labels itself, and an instance whose name is null would
  // not stay without one.
  XCAFDoc_ShapeTool::SetAutoNaming(false);
  Handle(XCAFApp_Application) application =
      XCAFApp_Application::GetApplication();
  Handle(TDocStd_Document) document;
  application->NewDocument("MDTV-XCAF", document);
  // The document counts in metres while the file is written in millimetres, so a side of 1 here
  // stands in the file as 1000. A reader that ignored the file's unit would get volumes wrong by a
  // factor of 1e9.
  XCAFDoc_DocumentTool::SetLengthUnit(document, 1.0);
  Handle(XCAFDoc_ShapeTool) shapes =
      XCAFDoc_DocumentTool::ShapeTool(document->Main());
  TDF_Label top = shapes->NewShape();
  TDataStd_Name::Set(top, "Top");
  std::map<std::string, TDF_Label> products;
  for (const Instance& instance : parts) {
    // The map gives a null label for a product it has not seen, which marks its first instance.
    // The reference lets the new label be stored in the map for the instances that follow.
    TDF_Label& product = products[instance.product];
    if (product.IsNull()) {
      // With false a compound is added as one part and not broken up into an assembly, so the
      // cubes and surfaces of SwitchShape stay together in one component.
      product = shapes->AddShape(instance.shape, false);
      TDataStd_Name::Set(product, instance.product);
    }
    gp_Trsf placement;
    placement.SetTranslation(gp_Vec(instance.x, 0, 0));
    TDF_Label component =
        shapes->AddComponent(top, product, TopLoc_Location(placement));
    if (instance.name) TDataStd_Name::Set(component, instance.name);
  }
  // Adding components does not by itself bring the shape of "Top" up to date; this rebuilds it
  // from them before the transfer.
  shapes->UpdateAssemblies();
  Interface_Static::SetCVal("write.step.unit", "MM");
  STEPCAFControl_Writer writer;
  writer.SetNameMode(true);
  // ASSERT_ macros return from the function they stand in, which is why WriteStep returns void.
  ASSERT_TRUE(writer.Transfer(document, STEPControl_AsIs));
  ASSERT_EQ(IFSelect_RetDone, writer.Write(path.c_str()));
  // The application is one object for the whole process, and tests call this function several
  // times, so each document is closed once it is written.
  application->Close(document);
}

TopoDS_Shape Box(double side) {
  return BRepPrimAPI_MakeBox(side, side, side).Shape();
}

// The faces of a cube numbered as BRepPrimAPI_MakeBox makes them (0 and 1
// at X, 2 and 3 at Y, 4 and 5 at Z), as one shell.
TopoDS_Shape Shell(const std::vector<int>& faces, double side) {
  TopoDS_Shell shell;
  BRep_Builder builder;
  builder.MakeShell(shell);
  int index = 0;
  // The explorer visits the faces in the order the box builder made them, so index is the face
  // number used in the list.
  for (TopExp_Explorer e(Box(side), TopAbs_FACE); e.More(); e.Next(), ++index)
    if (std::count(faces.begin(), faces.end(), index))
      builder.Add(shell, e.Current());
  // The builder does not work out whether a shell is closed, so the flag is set here: all six
  // faces close the cube, fewer leave it open. The list must name each face once, since its length
  // decides this.
  shell.Closed(faces.size() == 6);
  return shell;
}

// A face of 1 m by 1 m in the plane z = 0: it has an area but encloses nothing, so it stands for a
// part made of a loose surface.
TopoDS_Shape Square() {
  return BRepBuilderAPI_MakeFace(
             BRepBuilderAPI_MakePolygon(gp_Pnt(0, 0, 0), gp_Pnt(1, 0, 0),
                                        gp_Pnt(1, 1, 0), gp_Pnt(0, 1, 0), true)
                 .Wire(),
             true)
      .Face();
}

// Six cubes of 0.1 m and two decorative surfaces of two faces each.
TopoDS_Shape SwitchShape() {
  TopoDS_Compound compound;
  BRep_Builder builder;
  builder.MakeCompound(compound);
  // The cubes start at x = 0, 0.2 and so on up to 1.0, which leaves gaps of 0.1 between them, so
  // they stay six separate solids. Their volume is 6 × 0.001 = 0.006 cubic metres.
  for (int i = 0; i < 6; ++i) {
    builder.Add(
        compound,
        BRepPrimAPI_MakeBox(gp_Pnt(0.2 * i, 0, 0), 0.1, 0.1, 0.1).Shape());
  }
  gp_Trsf up;
  up.SetTranslation(gp_Vec(0, 0, 1));
  // Faces 0 and 2 meet along an edge, as do 1 and 4 below, so each pair is one open surface and
  // the program should count two surfaces, not four. They are raised to z = 1 and z = 2, clear of
  // the cubes.
  builder.Add(compound, Shell({0, 2}, 0.1).Moved(TopLoc_Location(up)));
  up.SetTranslation(gp_Vec(0, 0, 2));
  builder.Add(compound, Shell({1, 4}, 0.1).Moved(TopLoc_Location(up)));
  return compound;
}

class StepInputTest : public ProgramTest {
 protected:
  // WriteStep runs in the test's own process and needs the full path; the program is given the
  // bare name, found from its working folder.
  std::string Path(const std::string& name) {
    return (folder_ / name).string();
  }
};

TEST_F(StepInputTest, MeasuresWhatPartsHoldAndSaysWhatItLeftOut) {
  struct Case {
    const char* label;
    std::vector<Instance> parts;
    std::vector<std::string> extra;
    int status;
    const char* out;  // a line of the output, or null
    const char* err;  // after "tarvenholm: " and the file's name
  };
  // A closed shell counts as a body without a note, so the first case measures 1 + 1 = 2 cubic
  // metres. An open surface beside solids, or alone in a component, is left out with a note while
  // something measurable remains. Under --strict the component without a body becomes an error,
  // with no "note: " in front and status 1. With the open face alone the note still comes first,
  // then the error that nothing could be measured.
  const Case kCases[] = {
      {"a solid and a closed shell",
       {{"Solid", Box(1), "Solid-1", 0},
        {"Shell", Shell({0, 1, 2, 3, 4, 5}, 1), "Shell-1", 2}},
       {},
       0,
       "Volume = 2.0000 cubic meters",
       ""},
      {"six solids and two open surfaces",
       {{"Switch", SwitchShape(), "Switch-1", 0}},
       {},
       0,
       "Volume = .0060 cubic meters",
       "note: @: component 'Switch-1': 2 open surfaces beside its solids "
       "enclose no volume and are left out; its 6 solids are measured.\n"},
      {"a solid and an open face",
       {{"Chip", Box(1), "Chip-1", 0}, {"Label", Square(), "Label-1", 2}},
       {},
       0,
       "Volume = 1.0000 cubic meters",
       "note: @: component 'Label-1' has no solid and no closed shell, only 1 "
       "open surface, which encloses no volume; it is read as a component "
       "without a body.\n"},
      {"a solid and an open face, strictly",
       {{"Chip", Box(1), "Chip-1", 0}, {"Label", Square(), "Label-1", 2}},
       {"--strict"},
       1,
       nullptr,
       "@: component 'Label-1' has no solid and no closed shell, only 1 open "
       "surface, which encloses no volume; a strict read refuses a component "
       "without a body.\n"},
      {"an open face alone",
       {{"Label", Square(), "Label-1", 0}},
       {},
       1,
       nullptr,
       "note: @: component 'Label-1' has no solid and no closed shell, only 1 "
       "open surface, which encloses no volume; it is read as a component "
       "without a body.\n"
       "tarvenholm: @: Could not measure the selection: Nothing measurable "
       "was "
       "found: no component in the selection or the assembly has a body that "
       "the options let in.\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    WriteStep(Path("part.step"), c.parts);
    // Both commands read the part the same way, so one expected text serves for the two of them.
    for (const char* command : {"measure", "float"}) {
      SCOPED_TRACE(command);
      std::vector<std::string> args = {command, "part.step"};
      args.insert(args.end(), c.extra.begin(), c.extra.end());
      const ProgramRun run = Run(args);
      EXPECT_EQ(c.status, run.status);
      std::string err = c.err;
      if (!err.empty()) {
        err = "tarvenholm: " + err;
        // Each "@" stands for the file's name. The loop ends because "part.step" has no "@" in it;
        // the last case holds two, one in the note and one in the error.
        for (size_t at = err.find('@'); at != std::string::npos;
             at = err.find('@'))
          err.replace(at, 1, "part.step");
      }
      if (std::string(command) == "float" && c.status == 0) {
        // float's own notes may follow.
        EXPECT_EQ(err, run.err.substr(0, err.size()));
      } else {
        EXPECT_EQ(err, run.err);
      }
      if (c.out && std::string(command) == "measure") {
        // The added newline makes the expected text reach the end of its line, so a longer unit or
        // further words after it would not match.
        EXPECT_THAT(run.out, ::testing::HasSubstr(std::string(c.out) + "\n"));
      }
    }
  }
}

TEST_F(StepInputTest, SelectsInstancesNamedByLabelEntriesByTheirProducts) {
  // Names such as "=>[0:1:1:2]" are label entries that some exporters write where a name belongs.
  // They tell a user nothing, so the program goes by the product: "cuerpo", used once, keeps its
  // plain name, and the second instance of "pines" is called "pines-2".
  WriteStep(Path("sw.step"), {{"pines", Box(0.1), "=>[0:1:1:2]", 0},
                              {"pines", Box(0.1), "=>[0:1:1:3]", 1},
                              {"cuerpo", Box(0.5), "=>[0:1:1:4]", 2},
                              {"boton", Box(0.2), "=>[0:1:1:5]", 3}});
  const ProgramRun run = Run({"measure", "sw.step", "--select", "cuerpo",
                              "--select", "pines-2", "--list"});
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ("", run.err);
  EXPECT_THAT(run.out, ::testing::StartsWith("cuerpo\npines-2\n\n"));
  // 0.5³ + 0.1³ = 0.125 + 0.001 = 0.126, so exactly one of the two "pines" is counted and "boton",
  // which would add 0.008, is not.
  EXPECT_THAT(run.out, ::testing::HasSubstr("Volume = .1260 cubic meters\n"));
}

TEST_F(StepInputTest, SaysWhereAFileCutShortEnds) {
  WriteStep(Path("whole.step"), {{"Box", Box(1), "Box-1", 0}});
  std::stringstream text;
  text << std::ifstream(folder_ / "whole.step").rdbuf();
  const std::string whole = text.str();
  // Half of the file keeps the STEP header, so it is still known as STEP, but loses the end of the
  // data.
  const std::string cut = whole.substr(0, whole.size() / 2);
  Write("cut.step", cut);
  const std::string line =
      std::to_string(1 + std::count(cut.begin(), cut.end(), '\n'));
  for (const char* command : {"measure", "float"}) {
    SCOPED_TRACE(command);
    const ProgramRun run = Run({command, "cut.step"});
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("", run.out);
    EXPECT_EQ("tarvenholm: cut.step: its STEP data ends early, at line " +
                  line + ": the file looks cut short.\n",
              run.err);
  }
  // A body's STEP file named in an assembly file says the same after the
  // assembly file's place.
  Write("boat.json", R"({"root": {"name": "Boat", "components": [
    {"name": "Hull-1", "body": {"step": "cut.step"}}]}})");
  // Reached through an assembly file, the message gives the component's place first and then the
  // STEP file by its full path, where the direct run gave the name as typed.
  const ProgramRun body = Run({"measure", "boat.json"});
  EXPECT_EQ(1, body.status);
  EXPECT_EQ(
      "tarvenholm: boat.json: at /root/components/0/body (component "
      "\"Hull-1\"): " +
          Path("cut.step") + ": its STEP data ends early, at line " + line +
          ": the file looks cut short.\n",
      body.err);
}

TEST_F(StepInputTest, NotesWhatABodysStepFileLeftOut) {
  // The instance has no name here, so the note has to call the component by its product, "Switch".
  WriteStep(Path("switch.step"), {{"Switch", SwitchShape(), nullptr, 0}});
  Write("board.json", R"({"root": {"name": "Board", "components": [
    {"name": "SW1", "body": {"step": "switch.step"}},
    {"name": "SW2", "body": {"step": "switch.step"}}]}})");
  const std::string note =
      "tarvenholm: note: " + Path("switch.step") +
      ": component 'Switch': 2 open surfaces beside its solids enclose no "
      "volume and are left out; its 6 solids are measured.\n";
  const ProgramRun measure = Run({"measure", "board.json"});
  EXPECT_EQ(0, measure.status);
  // Two components use the same file of 0.006 cubic metres, and both are measured: 0.012.
  EXPECT_THAT(measure.out,
              ::testing::HasSubstr("Volume = .0120 cubic meters\n"));
  // Once, though two components use the file.
  EXPECT_EQ(note, measure.err);
  const ProgramRun floating = Run({"float", "board.json"});
  EXPECT_EQ(0, floating.status);
  // float may add notes of its own after this one, so only the beginning is compared; the search
  // that starts behind it then shows that the note is not repeated.
  EXPECT_EQ(note, floating.err.substr(0, note.size()));
  EXPECT_EQ(std::string::npos, floating.err.find(note, note.size()));
}

// The inertia tensor of each body of `run`'s JSON, term [i][j] of body b.
double InertiaTerm(const nlohmann::json& doc, size_t b, int i, int j) {
  // at() throws on a missing key or index, so a report with another layout fails the test and no
  // wrong number is read.
  return doc.at("bodies").at(b).at("inertia_kg_m2").at(i).at(j).get<double>();
}

// A STEP box and cylinder against their closed forms: the exact solids'
// inertia at the file's density, wherever their instances are placed, and
// a box's skin from its triangulation, whose flat faces it covers exactly.
TEST_F(StepInputTest, GivesTheInertiaOfTheExactSolidsAndOfASkin) {
  // The block has a corner at the origin and the spar stands at x = 3, so neither has its centroid
  // there. Terms taken about the origin would be larger than the closed forms below.
  const TopoDS_Shape block = BRepPrimAPI_MakeBox(2, 1, 0.5).Shape();
  const TopoDS_Shape spar =
      BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), 0.3, 2)
          .Shape();
  WriteStep(Path("parts.step"),
            {{"Block", block, "Block-1", 0}, {"Spar", spar, "Spar-1", 3}});
  const ProgramRun solids = Run({"measure", "parts.step", "--format", "json"});
  ASSERT_EQ(0, solids.status) << solids.err;
  const nlohmann::json doc = nlohmann::json::parse(solids.out);
  // At 1000 kg per cubic metre the block of 1 cubic metre weighs 1000 kg. The spar's 0.09 is its
  // radius squared, 0.3², and 2 its length, which gives about 565.5 kg.
  const double block_mass = 1000 * 2 * 1 * 0.5;
  const double spar_mass = 1000 * 3.14159265358979323846 * 0.09 * 2;
  struct Case {
    size_t body;
    int i, j;
    double expected;
  };
  // Terms about each body's own centroid. For a box, the term about an axis is the mass times the
  // sum of the squares of the other two sides, over 12: about x, 1000 × (1 + 0.25) / 12 = 104.17.
  // For the cylinder along z it is m(r²/4 + L²/12) about x and y, and mr²/2 about z. The products
  // of inertia are zero by symmetry.
  const Case kCases[] = {
      {0, 0, 0, block_mass * (1 + 0.25) / 12},
      {0, 1, 1, block_mass * (4 + 0.25) / 12},
      {0, 2, 2, block_mass * (4 + 1) / 12},
      {0, 0, 1, 0},
      {1, 0, 0, spar_mass * (0.09 / 4 + 4.0 / 12)},
      {1, 1, 1, spar_mass * (0.09 / 4 + 4.0 / 12)},
      {1, 2, 2, spar_mass * 0.09 / 2},
      {1, 1, 2, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE("body " + std::to_string(c.body) + ", term " +
                 std::to_string(c.i) + std::to_string(c.j));
    EXPECT_NEAR(c.expected, InertiaTerm(doc, c.body, c.i, c.j), 1e-6);
  }

  WriteStep(Path("block.step"), {{"Block", block, "Block-1", 0}});
  // With "inertia" set to "shell" the 70 kg are spread over the box's surface and not through its
  // volume.
  Write("skin.json", R"({"root": {"name": "Boat", "components": [
    {"name": "Skin-1",
     "body": {"step": "block.step", "mass": 70, "inertia": "shell"}}]}})");
  const ProgramRun skin = Run({"measure", "skin.json", "--format", "json"});
  ASSERT_EQ(0, skin.status) << skin.err;
  const nlohmann::json shell = nlohmann::json::parse(skin.out);
  // The box's faces, 2 × 1 × 0.5, as a skin of 70 kg: ∫ (y² + z²) dA
  // over the faces across x, across y and across z.
  const double area = 2 * (2 * 1 + 2 * 0.5 + 1 * 0.5);
  // Lengths are taken from the box's centre. The faces across y lie at y = ±0.5, hence the
  // constant 1/4; those across z lie at z = ±0.25, hence 0.25/4. The three kinds give 0.0521,
  // 0.2708 and 0.2917, doubled 1.2292. With the area of 7 that makes 70 × 1.2292 / 7 = 12.29.
  const double xx =
      2 * (1 * 0.5 * (1 + 0.25) / 12 + 2 * 0.5 * (1.0 / 4 + 0.25 / 12) +
           2 * 1 * (1.0 / 12 + 0.25 / 4));
  EXPECT_NEAR(70 * xx / area, InertiaTerm(shell, 0, 0, 0), 1e-9);
}

// Every command that reads geometry refuses the same part under --strict.
TEST_F(StepInputTest, StrictRefusesInEveryCommand) {
  // The same solid and open face that measure and float refuse under --strict in the first test;
  // here the other two commands must give the same words.
  WriteStep(Path("part.step"),
            {{"Chip", Box(1), "Chip-1", 0}, {"Label", Square(), "Label-1", 2}});
  const std::string refusal =
      "tarvenholm: part.step: component 'Label-1' has no solid and no closed "
      "shell, only 1 open surface, which encloses no volume; a strict read "
      "refuses a component without a body.\n";
  const std::vector<std::vector<std::string>> kRuns = {
      {"hydrostatics", "part.step", "--drafts", "0.1:0.5:0.1", "--strict"},
      {"stability", "part.step", "--heel", "0:20:10", "--strict"},
  };
  for (const std::vector<std::string>& args : kRuns) {
    SCOPED_TRACE(args[0]);
    const ProgramRun run = Run(args);
    EXPECT_EQ(1, run.status);
    EXPECT_EQ(refusal, run.err);
    // The refusal comes before any of the report is printed, though the solid alone could have
    // been computed.
    EXPECT_EQ("", run.out);
  }
}

TEST_F(StepInputTest, FloatsWithATriangulationTooFineCoarsenedAndSaysSo) {
  WriteStep(Path("spar.step"),
            {{"Spar",
              BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)),
                                       0.3, 2)
                  .Shape(),
              "Spar-1", 0}});
  const ProgramRun run =
      Run({"float", "spar.step", "--level", "--deflection", "1e-12,0.5"});
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_THAT(run.out, ::testing::HasSubstr("\nDraft = "));
  // The text is checked on both sides of the deflection really used, but not that number itself,
  // so the test does not depend on it.
  EXPECT_THAT(run.err, ::testing::StartsWith(
                           "tarvenholm: note: spar.step: component 'Spar-1' is "
                           "triangulated to within "));
  EXPECT_THAT(run.err, ::testing::HasSubstr(
                           "coarser than the 1e-12 metres and 0.5 radians "
                           "asked for: finer than 1e-05 of its size"));
}

}  // namespace
}  // namespace tarvenholm
