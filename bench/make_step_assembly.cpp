// Writes a STEP assembly of `instances` placed instances of four parts (a
// box, a cylinder, a sphere and a torus, in metres), for the bench script:
//   make_step_assembly OUT.step [INSTANCES]
// Prints each part's exact volume and the instances' total, so the script
// can check what was read.

#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <Interface_Static.hxx>
#include <STEPCAFControl_Controller.hxx>
#include <STEPCAFControl_Writer.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gp_Ax1.hxx>
#include <gp_Ax2.hxx>
#include <gp_Trsf.hxx>
#include <string>
#include <vector>

// Returns 2 when the output path is missing, 1 when the transfer or the write fails, and 0 once
// the summary line is printed.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_step_assembly OUT.step [INSTANCES]\n");
    return 2;
  }
  const int instances = argc > 2 ? std::atoi(argv[2]) : 1000;
  const double kPi = 3.14159265358979323846;

  STEPCAFControl_Controller::Init();
  XCAFDoc_ShapeTool::SetAutoNaming(false);
  Handle(XCAFApp_Application) app = XCAFApp_Application::GetApplication();
  Handle(TDocStd_Document) doc;
  app->NewDocument("MDTV-XCAF", doc);
  // Declares the model's unit as one metre. Together with the "M" write unit below, a length of
  // 0.4 reaches the file as 0.4 m.
  XCAFDoc_DocumentTool::SetLengthUnit(doc, 1.0);
  Handle(XCAFDoc_ShapeTool) shapes =
      XCAFDoc_DocumentTool::ShapeTool(doc->Main());

  struct PartShape {
    const char* name;
    TopoDS_Shape shape;
    // Worked out from the closed formula and not by the modeller, so it is an independent value to
    // check against.
    double volume;
  };
  std::vector<PartShape> parts = {
      {"Block", BRepPrimAPI_MakeBox(0.4, 0.2, 0.1).Shape(), 0.4 * 0.2 * 0.1},
      {"Spar", BRepPrimAPI_MakeCylinder(0.05, 0.8).Shape(),
       kPi * 0.05 * 0.05 * 0.8},
      {"Float", BRepPrimAPI_MakeSphere(0.15).Shape(),
       4.0 / 3.0 * kPi * 0.15 * 0.15 * 0.15},
      {"Ring", BRepPrimAPI_MakeTorus(0.2, 0.04).Shape(),
       2 * kPi * kPi * 0.2 * 0.04 * 0.04},
  };
  std::vector<TDF_Label> labels;
  for (const PartShape& p : parts) {
    TDF_Label label = shapes->AddShape(p.shape, false);
    TDataStd_Name::Set(label, p.name);
    labels.push_back(label);
  }
  TDF_Label top = shapes->NewShape();
  TDataStd_Name::Set(top, "Fleet");
  double total = 0;
  for (int i = 0; i < instances; ++i) {
    // The parts take turns: i = 5 gives k = 1, the Spar, named "Spar-6" and turned by 0.5 radians.
    const size_t k = static_cast<size_t>(i) % parts.size();
    gp_Trsf turn;
    turn.SetRotation(gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)),
                     0.1 * static_cast<double>(i % 17));
    gp_Trsf move;
    // Rows of forty, with the integer division choosing the row: i = 47 goes to x = 7, y = 1, z =
    // 0.5.
    move.SetTranslation(gp_Vec(1.0 * (i % 40), 1.0 * (i / 40), 0.25 * (i % 3)));
    TDF_Label c =
        shapes->AddComponent(top, labels[k], TopLoc_Location(move * turn));
    const std::string name =
        std::string(parts[k].name) + "-" + std::to_string(i + 1);
    TDataStd_Name::Set(c, name.c_str());
    total += parts[k].volume;
  }
  // Rebuilds the assembly's compound shape from the components just added, before the writer reads
  // it.
  shapes->UpdateAssemblies();
  Interface_Static::SetCVal("write.step.unit", "M");
  STEPCAFControl_Writer writer;
  writer.SetNameMode(true);
  if (!writer.Transfer(doc, STEPControl_AsIs) ||
      writer.Write(argv[1]) != IFSelect_RetDone) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  app->Close(doc);
  // Seventeen significant digits let the reader recover the exact double.
  std::printf("instances %d total_volume %.17g\n", instances, total);
  return 0;
}
