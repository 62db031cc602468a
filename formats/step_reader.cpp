#include "formats/step_reader.h"

#include <BRepGProp.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <IMeshTools_Parameters.hxx>
#include <Interface_InterfaceModel.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_ProgressIndicator.hxx>
#include <Message_ProgressScope.hxx>
#include <Poly_Triangulation.hxx>
#include <STEPCAFControl_Controller.hxx>
#include <STEPCAFControl_Reader.hxx>
#include <STEPConstruct_Tool.hxx>
#include <Standard_Failure.hxx>
#include <StepRepr_NextAssemblyUsageOccurrence.hxx>
#include <TCollection_AsciiString.hxx>
#include <TDF_LabelSequence.hxx>
#include <TDF_Tool.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <XSControl_WorkSession.hxx>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <gp_Trsf.hxx>
#include <locale>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <utility>

#include "base/error.h"

namespace tarvenholm {
namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& what) {
  throw Error(ErrorKind::kBadInput, "Could not read '" + path + "': " + what);
}

std::string Quoted(const std::string& name) { return "'" + name + "'"; }

// Numbers in messages, with '.' whatever the user's locale.
std::string FormatQuantity(double value) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out.precision(6);
  out << value;
  return out.str();
}

// OpenCASCADE reports its reading steps on standard output; the console
// host's standard output carries the report alone, so the printers are
// detached while a file is read.
class QuietMessenger {
 public:
  QuietMessenger() : messenger_(Message::DefaultMessenger()) {
    saved_ = messenger_->Printers();
    messenger_->ChangePrinters().Clear();
  }
  ~QuietMessenger() { messenger_->ChangePrinters() = saved_; }
  QuietMessenger(const QuietMessenger&) = delete;
  QuietMessenger& operator=(const QuietMessenger&) = delete;

 private:
  Handle(Message_Messenger) messenger_;
  Message_SequenceOfPrinters saved_;
};

// Hands OpenCASCADE's progress position to the caller's callback, at most
// once per thousandth of the work so a callback that draws stays cheap.
class ProgressBridge : public Message_ProgressIndicator {
 public:
  explicit ProgressBridge(const StepProgressFn& progress)
      : progress_(progress) {}

  void Finish() { Report(1.0); }

 protected:
  void Show(const Message_ProgressScope&, const Standard_Boolean) override {
    Report(GetPosition());
  }

 private:
  void Report(double position) {
    if (!progress_) return;
    if (position > 1) position = 1;
    if (position < last_ + 0.001 && !(position == 1 && last_ < 1)) return;
    last_ = position;
    progress_(position);
  }

  const StepProgressFn& progress_;
  double last_ = -1;
};

std::string Utf8(const TCollection_ExtendedString& text) {
  // With no replacement character the conversion writes UTF-8.
  return TCollection_AsciiString(text).ToCString();
}

std::string LabelName(const TDF_Label& label) {
  Handle(TDataStd_Name) name;
  if (label.IsNull() || !label.FindAttribute(TDataStd_Name::GetID(), name))
    return std::string();
  return Utf8(name->Get());
}

std::string LabelKey(const TDF_Label& label) {
  TCollection_AsciiString entry;
  TDF_Tool::Entry(label, entry);
  return entry.ToCString();
}

std::vector<double> HostTransform(const gp_Trsf& trsf, double unit_m) {
  std::vector<double> m(16, 0.0);
  const gp_Mat rotation = trsf.HVectorialPart();
  // The host multiplies a row vector on the right, so its rows are the
  // columns of OpenCASCADE's matrix.
  for (int column = 0; column < 3; ++column)
    for (int row = 0; row < 3; ++row)
      m[3 * column + row] = rotation.Value(row + 1, column + 1);
  const gp_XYZ& translation = trsf.TranslationPart();
  m[9] = translation.X() * unit_m;
  m[10] = translation.Y() * unit_m;
  m[11] = translation.Z() * unit_m;
  m[12] = trsf.ScaleFactor();
  return m;
}

// Gives every node a name not used before it in tree order: the second
// "Bolt" becomes "Bolt-2", the third "Bolt-3".
class UniqueNames {
 public:
  std::string Take(const std::string& wanted) {
    std::string name = wanted;
    int& next = next_suffix_[wanted];
    if (next == 0) next = 2;
    while (used_.count(name) != 0) name = wanted + "-" + std::to_string(next++);
    used_.insert(name);
    return name;
  }

 private:
  std::set<std::string> used_;
  std::map<std::string, int> next_suffix_;
};

struct PendingPart {
  TDF_Label label;
  // The first component that uses the part, named in messages.
  std::string component;
};

class AssemblyBuilder {
 public:
  AssemblyBuilder(const Handle(XCAFDoc_ShapeTool) & shapes,
                  std::set<std::string> unnamed_instances, double unit_m)
      : shapes_(shapes),
        unnamed_instances_(std::move(unnamed_instances)),
        unit_m_(unit_m) {}

  // A free shape of the document: an assembly contributes its components,
  // a part one node.
  void AddFree(const TDF_Label& label, bool only_free,
               std::vector<StepNode>& out) {
    if (XCAFDoc_ShapeTool::IsAssembly(label) && only_free) {
      AddComponents(label, gp_Trsf(), out);
      return;
    }
    out.push_back(MakeNode(label, ProductName(label), gp_Trsf()));
  }

  const std::vector<PendingPart>& parts() const { return parts_; }

  // Gives each part instance its measured part, walking the tree in the
  // order it was built.
  void Attach(std::vector<StepNode>& nodes,
              const std::vector<std::shared_ptr<const StepPart>>& measured) {
    size_t next = 0;
    AttachTo(nodes, measured, next);
  }

 private:
  std::string ProductName(const TDF_Label& label) {
    std::string name = LabelName(label);
    return name.empty() ? "Component" : name;
  }

  void AddComponents(const TDF_Label& assembly, const gp_Trsf& placement,
                     std::vector<StepNode>& out) {
    TDF_LabelSequence components;
    XCAFDoc_ShapeTool::GetComponents(assembly, components);
    for (int i = 1; i <= components.Length(); ++i) {
      const TDF_Label& component = components.Value(i);
      TDF_Label referred;
      if (!XCAFDoc_ShapeTool::GetReferredShape(component, referred)) continue;
      std::string name;
      if (unnamed_instances_.count(LabelKey(component)) == 0)
        name = LabelName(component);
      if (name.empty()) name = ProductName(referred);
      const gp_Trsf local =
          XCAFDoc_ShapeTool::GetLocation(component).Transformation();
      out.push_back(MakeNode(referred, name, placement.Multiplied(local)));
    }
  }

  void AttachTo(std::vector<StepNode>& nodes,
                const std::vector<std::shared_ptr<const StepPart>>& measured,
                size_t& next) {
    for (StepNode& node : nodes) {
      const int part = node_parts_[next++];
      if (part >= 0) node.part = measured[part];
      AttachTo(node.children, measured, next);
    }
  }

  StepNode MakeNode(const TDF_Label& shape, const std::string& name,
                    const gp_Trsf& placement) {
    StepNode node;
    node.name = names_.Take(name);
    node.transform = HostTransform(placement, unit_m_);
    if (XCAFDoc_ShapeTool::IsAssembly(shape)) {
      node_parts_.push_back(-1);
      AddComponents(shape, placement, node.children);
    } else {
      const std::string key = LabelKey(shape);
      auto found = part_index_.find(key);
      if (found == part_index_.end()) {
        found = part_index_.emplace(key, static_cast<int>(parts_.size())).first;
        parts_.push_back({shape, node.name});
      }
      node_parts_.push_back(found->second);
    }
    return node;
  }

  Handle(XCAFDoc_ShapeTool) shapes_;
  std::set<std::string> unnamed_instances_;
  double unit_m_;
  UniqueNames names_;
  std::map<std::string, int> part_index_;
  std::vector<PendingPart> parts_;
  // For each node in tree order, its index in parts_, or -1 for an
  // assembly node.
  std::vector<int> node_parts_;
};

Vector3 Scaled(const gp_Pnt& point, double unit_m) {
  return Vector3{point.X() * unit_m, point.Y() * unit_m, point.Z() * unit_m};
}

void AppendOutline(const TopoDS_Shape& solid, double unit_m,
                   TriangleList& outline) {
  for (TopExp_Explorer faces(solid, TopAbs_FACE); faces.More(); faces.Next()) {
    const TopoDS_Face& face = TopoDS::Face(faces.Current());
    TopLoc_Location location;
    const Handle(Poly_Triangulation)& mesh =
        BRep_Tool::Triangulation(face, location);
    if (mesh.IsNull()) continue;
    const gp_Trsf trsf = location.Transformation();
    const bool reversed = face.Orientation() == TopAbs_REVERSED;
    for (int i = 1; i <= mesh->NbTriangles(); ++i) {
      int a = 0, b = 0, c = 0;
      mesh->Triangle(i).Get(a, b, c);
      if (reversed) std::swap(b, c);
      outline.push_back(
          Triangle{Scaled(mesh->Node(a).Transformed(trsf), unit_m),
                   Scaled(mesh->Node(b).Transformed(trsf), unit_m),
                   Scaled(mesh->Node(c).Transformed(trsf), unit_m)});
    }
  }
}

// Measures the solids of one part; returns null for a part without solids.
std::shared_ptr<StepPart> MeasurePart(const std::string& path,
                                      const PendingPart& pending, int part_id,
                                      double unit_m,
                                      const StepReadOptions& options,
                                      const Message_ProgressRange& range) {
  const TopoDS_Shape shape = XCAFDoc_ShapeTool::GetShape(pending.label);
  for (TopExp_Explorer shells(shape, TopAbs_SHELL); shells.More();
       shells.Next()) {
    if (!BRep_Tool::IsClosed(shells.Current()))
      Fail(path, "component " + Quoted(pending.component) +
                     " has an open shell, which encloses no volume.");
  }
  auto part = std::make_shared<StepPart>();
  part->part_id = part_id;
  part->name = LabelName(pending.label);
  double volume = 0;
  gp_XYZ moment(0, 0, 0);
  for (TopExp_Explorer solids(shape, TopAbs_SOLID); solids.More();
       solids.Next()) {
    ++part->solid_count;
    GProp_GProps properties;
    BRepGProp::VolumeProperties(solids.Current(), properties);
    const double solid_volume = properties.Mass();
    const std::string which = "solid " + std::to_string(part->solid_count) +
                              " of component " + Quoted(pending.component);
    if (solid_volume < 0)
      Fail(path, which + " has a negative volume (" +
                     FormatQuantity(solid_volume * unit_m * unit_m * unit_m) +
                     " cubic metres): its faces are inverted.");
    if (!(solid_volume > 0)) Fail(path, which + " encloses no volume.");
    volume += solid_volume;
    moment += properties.CentreOfMass().XYZ() * solid_volume;
  }
  if (part->solid_count == 0) return nullptr;
  part->volume_m3 = volume * unit_m * unit_m * unit_m;
  part->centroid_m = Scaled(gp_Pnt(moment / volume), unit_m);
  if (options.outline) {
    IMeshTools_Parameters parameters;
    parameters.Deflection = options.linear_deflection_m / unit_m;
    parameters.Angle = options.angular_deflection_rad;
    parameters.InParallel = Standard_True;
    BRepMesh_IncrementalMesh mesher(shape, parameters, range);
    for (TopExp_Explorer solids(shape, TopAbs_SOLID); solids.More();
         solids.Next())
      AppendOutline(solids.Current(), unit_m, part->outline);
  }
  return part;
}

void CheckStepHeader(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    throw Error(ErrorKind::kIo,
                "Could not open '" + path + "': " + std::strerror(errno) + ".");
  }
  char head[64] = {};
  file.read(head, sizeof head - 1);
  std::string text(head, static_cast<size_t>(file.gcount()));
  size_t start = 0;
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;
  while (start < text.size() &&
         std::isspace(static_cast<unsigned char>(text[start])))
    ++start;
  if (text.compare(start, 12, "ISO-10303-21") != 0)
    Fail(path, "it is not a STEP file.");
}

// An entity that failed to parse, or that refers to one of the wrong type,
// is kept with empty fields, and OpenCASCADE's transfer follows those
// without checking; such a file is refused before it is transferred.
void RejectMalformedEntities(const std::string& path,
                             STEPCAFControl_Reader& reader) {
  Handle(Interface_InterfaceModel) model = reader.Reader().Model();
  if (model.IsNull()) Fail(path, "its STEP data could not be parsed.");
  for (int i = 1; i <= model->NbEntities(); ++i) {
    if (!model->IsErrorEntity(i)) continue;
    Handle(TCollection_HAsciiString) label =
        model->StringLabel(model->Value(i));
    Fail(path, "STEP entity " +
                   std::string(label.IsNull() ? "#" + std::to_string(i)
                                              : label->ToCString()) +
                   " is malformed.");
  }
}

// Component labels whose assembly usage carries an empty name. The reader
// names those after the usage's identifier, but the product name is the
// name a user knows them by.
std::set<std::string> UnnamedInstances(STEPCAFControl_Reader& reader,
                                       const Handle(XCAFDoc_ShapeTool) &
                                           shapes) {
  std::set<std::string> unnamed;
  const STEPControl_Reader& step = reader.Reader();
  Handle(Interface_InterfaceModel) model = step.Model();
  if (model.IsNull()) return unnamed;
  STEPConstruct_Tool tool(step.WS());
  for (int i = 1; i <= model->NbEntities(); ++i) {
    Handle(StepRepr_NextAssemblyUsageOccurrence) usage =
        Handle(StepRepr_NextAssemblyUsageOccurrence)::DownCast(model->Value(i));
    if (usage.IsNull()) continue;
    if (!usage->Name().IsNull() && usage->Name()->Length() > 0) continue;
    TDF_Label label = STEPCAFControl_Reader::FindInstance(
        usage, shapes, tool, reader.GetShapeLabelMap());
    if (!label.IsNull()) unnamed.insert(LabelKey(label));
  }
  return unnamed;
}

void CollectInstances(const std::vector<StepNode>& nodes,
                      std::vector<const StepNode*>& instances) {
  for (const StepNode& node : nodes) {
    if (node.part) instances.push_back(&node);
    CollectInstances(node.children, instances);
  }
}

Vector3 Placed(const Vector3& p, const std::vector<double>& m) {
  return Vector3{m[12] * (m[0] * p.X + m[3] * p.Y + m[6] * p.Z) + m[9],
                 m[12] * (m[1] * p.X + m[4] * p.Y + m[7] * p.Z) + m[10],
                 m[12] * (m[2] * p.X + m[5] * p.Y + m[8] * p.Z) + m[11]};
}

}  // namespace

StepAssembly ReadStepAssembly(const std::string& path,
                              const StepProgressFn& progress,
                              const StepReadOptions& options) {
  CheckStepHeader(path);
  QuietMessenger quiet;
  Handle(ProgressBridge) indicator = new ProgressBridge(progress);
  Message_ProgressScope root(indicator->Start(), "STEP", 100);

  STEPCAFControl_Controller::Init();
  Handle(XCAFApp_Application) application =
      XCAFApp_Application::GetApplication();
  Handle(TDocStd_Document) document;
  application->NewDocument("MDTV-XCAF", document);
  // The document is closed on every path out, so a failed read leaves no
  // document behind in the application.
  struct Closer {
    Handle(XCAFApp_Application) application;
    Handle(TDocStd_Document) document;
    ~Closer() {
      if (!document.IsNull() && document->IsOpened())
        application->Close(document);
    }
  } closer{application, document};

  STEPCAFControl_Reader reader;
  reader.SetNameMode(true);
  reader.SetColorMode(false);
  reader.SetLayerMode(false);
  reader.SetPropsMode(false);
  reader.SetGDTMode(false);
  reader.SetMatMode(false);
  reader.SetViewMode(false);

  StepAssembly assembly;
  std::vector<PendingPart> pending;
  std::vector<StepNode> components;
  try {
    {
      Message_ProgressRange reading = root.Next(25);
      if (reader.ReadFile(path.c_str()) != IFSelect_RetDone)
        Fail(path, "its STEP data could not be parsed.");
    }
    RejectMalformedEntities(path, reader);
    bool transferred = false;
    try {
      transferred = reader.Transfer(document, root.Next(25));
    } catch (const Standard_Failure& failure) {
      Fail(path, std::string("its shapes could not be transferred: ") +
                     failure.GetMessageString() + ".");
    }
    Handle(XCAFDoc_ShapeTool) shapes =
        XCAFDoc_DocumentTool::ShapeTool(document->Main());
    TDF_LabelSequence free_shapes;
    shapes->GetFreeShapes(free_shapes);
    if (!transferred || free_shapes.IsEmpty())
      Fail(path, "its shapes could not be transferred.");

    // The reader converts lengths into the document's unit (millimetres
    // unless configured otherwise) and records that unit on the document.
    double unit_m = 0.001;
    Standard_Real document_unit = 0;
    if (XCAFDoc_DocumentTool::GetLengthUnit(document, document_unit) &&
        document_unit > 0)
      unit_m = document_unit;

    AssemblyBuilder builder(shapes, UnnamedInstances(reader, shapes), unit_m);
    const bool single = free_shapes.Length() == 1;
    for (int i = 1; i <= free_shapes.Length(); ++i)
      builder.AddFree(free_shapes.Value(i), single, components);
    assembly.name = LabelName(free_shapes.Value(1));
    pending = builder.parts();

    Message_ProgressScope measuring(root.Next(50), "parts",
                                    pending.empty() ? 1 : pending.size());
    std::vector<std::shared_ptr<const StepPart>> by_index(pending.size());
    int next_id = 0;
    for (size_t i = 0; i < pending.size(); ++i) {
      std::shared_ptr<StepPart> part = MeasurePart(
          path, pending[i], next_id, unit_m, options, measuring.Next());
      if (part) {
        ++next_id;
        assembly.parts.push_back(part);
        by_index[i] = part;
      }
    }
    if (assembly.parts.empty()) Fail(path, "it holds no solid.");
    builder.Attach(components, by_index);
  } catch (const Standard_Failure& failure) {
    Fail(path, std::string("OpenCASCADE failed: ") +
                   failure.GetMessageString() + ".");
  }
  assembly.components = std::move(components);
  indicator->Finish();
  return assembly;
}

StepPart ReadStepPart(const std::string& path, const StepProgressFn& progress,
                      const StepReadOptions& options) {
  StepAssembly assembly = ReadStepAssembly(path, progress, options);
  std::vector<const StepNode*> instances;
  CollectInstances(assembly.components, instances);
  if (instances.size() != 1)
    Fail(path, "it holds " + std::to_string(instances.size()) +
                   " parts; a body's STEP file must hold exactly one.");
  const StepNode& node = *instances.front();
  StepPart part = *node.part;
  // The body lies where the file places it, so its instance's placement is
  // applied; for a bare part it is the identity.
  part.centroid_m = Placed(part.centroid_m, node.transform);
  for (Triangle& t : part.outline) {
    t.A = Placed(t.A, node.transform);
    t.B = Placed(t.B, node.transform);
    t.C = Placed(t.C, node.transform);
  }
  return part;
}

}  // namespace tarvenholm
