#include "formats/step_reader.h"

#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepGProp.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <IMeshTools_Parameters.hxx>
#include <Interface_Check.hxx>
#include <Interface_InterfaceModel.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_Printer.hxx>
#include <Message_ProgressIndicator.hxx>
#include <Message_ProgressScope.hxx>
#include <Poly_Triangulation.hxx>
#include <STEPCAFControl_Controller.hxx>
#include <STEPCAFControl_Reader.hxx>
#include <STEPConstruct_Tool.hxx>
#include <ShapeFix_Solid.hxx>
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
#include <TopoDS_Compound.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <XSControl_WorkSession.hxx>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gp_Trsf.hxx>
#include <locale>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <utility>

#include "base/error.h"

namespace tarvenholm {
namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& what) {
  throw Error(ErrorKind::kBadInput, path + ": " + what);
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

// Keeps the first failure OpenCASCADE reports, for the error message.
class FailureKeeper : public Message_Printer {
 public:
  std::string First() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return first_;
  }

 protected:
  void send(const TCollection_AsciiString& text,
            const Message_Gravity gravity) const override {
    if (gravity < Message_Fail) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (first_.empty()) first_ = text.ToCString();
  }

 private:
  mutable std::mutex mutex_;
  mutable std::string first_;
};

// OpenCASCADE reports its reading steps, and the parser its complaints, on
// standard output; the console host's standard output carries the report
// alone, so while a file is read the printers are replaced by one that only
// keeps the first failure.
class QuietMessenger {
 public:
  QuietMessenger()
      : messenger_(Message::DefaultMessenger()), keeper_(new FailureKeeper) {
    saved_ = messenger_->Printers();
    messenger_->ChangePrinters().Clear();
    messenger_->AddPrinter(keeper_);
  }
  ~QuietMessenger() { messenger_->ChangePrinters() = saved_; }
  QuietMessenger(const QuietMessenger&) = delete;
  QuietMessenger& operator=(const QuietMessenger&) = delete;

  std::string FirstFailure() const { return keeper_->First(); }

 private:
  Handle(Message_Messenger) messenger_;
  Handle(FailureKeeper) keeper_;
  Message_SequenceOfPrinters saved_;
};

// Hands OpenCASCADE's progress position to the caller's callback, at most
// once per thousandth of the work so a callback that draws stays cheap.
class ProgressBridge : public Message_ProgressIndicator {
 public:
  explicit ProgressBridge(const StepProgressFn& progress)
      : progress_(progress) {}

  void Finish() { Report(1.0); }
  // The updates from now on are the triangulation's.
  void StartTriangulating() {
    triangulating_ = true;
    Report(GetPosition());
  }

 protected:
  void Show(const Message_ProgressScope&, const Standard_Boolean) override {
    Report(GetPosition());
  }

 private:
  void Report(double position) {
    if (!progress_) return;
    if (position > 1) position = 1;
    const bool phase_changed = triangulating_ != reported_triangulating_;
    if (!phase_changed && position < last_ + 0.001 &&
        !(position == 1 && last_ < 1))
      return;
    last_ = std::max(last_, position);
    reported_triangulating_ = triangulating_;
    progress_(last_, triangulating_);
  }

  const StepProgressFn& progress_;
  double last_ = -1;
  bool triangulating_ = false;
  bool reported_triangulating_ = false;
};

std::string Utf8(const TCollection_ExtendedString& text) {
  // With no replacement character the conversion writes UTF-8.
  return TCollection_AsciiString(text).ToCString();
}

// Whether `name` is one of OpenCASCADE's label entries ("=>[0:1:1:2]"),
// which some writers store where a name belongs.
bool IsReferenceLabel(const std::string& name) {
  if (name.size() < 5 || name.compare(0, 3, "=>[") != 0 || name.back() != ']')
    return false;
  return std::all_of(name.begin() + 3, name.end() - 1,
                     [](char c) { return c == ':' || (c >= '0' && c <= '9'); });
}

// The label's name, or empty when it has none or only a label entry.
std::string LabelName(const TDF_Label& label) {
  Handle(TDataStd_Name) name;
  if (label.IsNull() || !label.FindAttribute(TDataStd_Name::GetID(), name))
    return std::string();
  std::string text = Utf8(name->Get());
  return IsReferenceLabel(text) ? std::string() : text;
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

  // How many nodes are instances of parts()[index].
  long InstancesOf(size_t index) const {
    return std::count(node_parts_.begin(), node_parts_.end(),
                      static_cast<int>(index));
  }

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

std::string Counted(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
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

double Diagonal(const TopoDS_Shape& shape) {
  Bnd_Box box;
  BRepBndLib::Add(shape, box, false);
  return box.IsVoid() ? 0 : std::sqrt(box.SquareExtent());
}

// What a part's shape holds for measuring: its solids, with each closed
// shell outside a solid made into the solid it bounds, and the count of
// open surfaces (connected sets of faces that enclose nothing).
struct PartShapes {
  std::vector<TopoDS_Shape> solids;
  // Parallel to `solids`: whether the solid was made from a shell.
  std::vector<bool> from_shell;
  int open_surfaces = 0;
};

PartShapes ShapesOf(const TopoDS_Shape& shape) {
  PartShapes found;
  auto add_shell = [&](const TopoDS_Shape& shell) {
    // The solid a closed shell bounds, turned so that it is finite.
    ShapeFix_Solid fix;
    found.solids.push_back(fix.SolidFromShell(TopoDS::Shell(shell)));
    found.from_shell.push_back(true);
  };
  for (TopExp_Explorer solids(shape, TopAbs_SOLID); solids.More();
       solids.Next()) {
    found.solids.push_back(solids.Current());
    found.from_shell.push_back(false);
  }
  // Faces outside every closed shell: those of open shells and loose ones.
  std::vector<TopoDS_Shape> open_faces;
  for (TopExp_Explorer shells(shape, TopAbs_SHELL, TopAbs_SOLID); shells.More();
       shells.Next()) {
    if (BRep_Tool::IsClosed(shells.Current())) {
      add_shell(shells.Current());
      continue;
    }
    for (TopExp_Explorer faces(shells.Current(), TopAbs_FACE); faces.More();
         faces.Next())
      open_faces.push_back(faces.Current());
  }
  for (TopExp_Explorer faces(shape, TopAbs_FACE, TopAbs_SHELL); faces.More();
       faces.Next())
    open_faces.push_back(faces.Current());
  if (open_faces.empty()) return found;

  // Shells that close only together, or faces written without shared
  // edges, are joined along coincident edges first.
  BRepBuilderAPI_Sewing sewing(std::max(1e-6, 1e-7 * Diagonal(shape)));
  for (const TopoDS_Shape& face : open_faces) sewing.Add(face);
  sewing.Perform();
  const TopoDS_Shape sewn = sewing.SewedShape();
  for (TopExp_Explorer shells(sewn, TopAbs_SHELL); shells.More();
       shells.Next()) {
    if (BRep_Tool::IsClosed(shells.Current())) {
      add_shell(shells.Current());
    } else {
      ++found.open_surfaces;
    }
  }
  for (TopExp_Explorer faces(sewn, TopAbs_FACE, TopAbs_SHELL); faces.More();
       faces.Next())
    ++found.open_surfaces;
  return found;
}

// A part being read: what is measured, and the solids its outline is made
// from.
struct PartWork {
  std::shared_ptr<StepPart> part;
  const PendingPart* pending = nullptr;
  TopoDS_Compound solids;
  long instances = 1;  // placed copies of its outline in the assembly
};

// Measures the solids and closed shells of one part; `part` stays null
// for a part with neither, which is noted (or refused when strict).
PartWork MeasurePart(const std::string& path, const PendingPart& pending,
                     int part_id, double unit_m, const StepReadOptions& options,
                     std::vector<std::string>& notes) {
  const TopoDS_Shape shape = XCAFDoc_ShapeTool::GetShape(pending.label);
  const std::string component = "component " + Quoted(pending.component);
  PartWork work;
  work.pending = &pending;
  const PartShapes found = shape.IsNull() ? PartShapes() : ShapesOf(shape);
  if (found.solids.empty()) {
    std::string what =
        found.open_surfaces > 0
            ? component + " has no solid and no closed shell, only " +
                  Counted(found.open_surfaces, "open surface, which encloses",
                          "open surfaces, which enclose") +
                  " no volume"
            : component + " has no solid and no surface";
    if (options.strict)
      Fail(path, what + "; a strict read refuses a component without a body.");
    notes.push_back(path + ": " + what +
                    "; it is read as a component without a body.");
    return work;
  }
  auto part = std::make_shared<StepPart>();
  part->part_id = part_id;
  part->name = LabelName(pending.label);
  BRep_Builder builder;
  builder.MakeCompound(work.solids);
  double volume = 0;
  gp_XYZ moment(0, 0, 0);
  // The part's solids together, for their inertia about the part's centre.
  GProp_GProps together;
  // The volumes and centres of the part's own solids, and how many closed
  // shells only repeat one of them (a surface twin written beside it).
  std::vector<std::pair<double, gp_XYZ>> own;
  int repeats = 0;
  for (size_t i = 0; i < found.solids.size(); ++i) {
    TopoDS_Shape solid = found.solids[i];
    GProp_GProps properties;
    BRepGProp::VolumeProperties(solid, properties);
    double solid_volume = properties.Mass();
    if (solid_volume < 0 && found.from_shell[i]) {
      // A shell says nothing of which side is inside; the bounded side is.
      solid.Reverse();
      properties = GProp_GProps();
      BRepGProp::VolumeProperties(solid, properties);
      solid_volume = properties.Mass();
    }
    const gp_XYZ centre = properties.CentreOfMass().XYZ();
    if (found.from_shell[i]) {
      const bool repeated = std::any_of(
          own.begin(), own.end(), [&](const std::pair<double, gp_XYZ>& o) {
            const double size = std::cbrt(o.first);
            return std::abs(o.first - solid_volume) <= 1e-6 * o.first &&
                   (o.second - centre).Modulus() <= 1e-6 * size;
          });
      if (repeated) {
        ++repeats;
        continue;
      }
    } else {
      own.emplace_back(solid_volume, centre);
    }
    ++part->solid_count;
    const std::string which =
        "solid " + std::to_string(part->solid_count) + " of " + component;
    if (solid_volume < 0)
      Fail(path, which + " has a negative volume (" +
                     FormatQuantity(solid_volume * unit_m * unit_m * unit_m) +
                     " cubic metres): its faces are inverted.");
    if (!(solid_volume > 0)) Fail(path, which + " encloses no volume.");
    volume += solid_volume;
    moment += centre * solid_volume;
    together.Add(properties);
    builder.Add(work.solids, solid);
  }
  if (repeats > 0) {
    notes.push_back(
        path + ": " + component + ": " +
        Counted(repeats, "closed shell bounds", "closed shells bound") +
        " the same space as one of its solids and " +
        (repeats == 1 ? "is" : "are") + " not measured twice.");
  }
  if (found.open_surfaces > 0) {
    notes.push_back(path + ": " + component + ": " +
                    Counted(found.open_surfaces,
                            "open surface beside its solids encloses no "
                            "volume and is",
                            "open surfaces beside its solids enclose no "
                            "volume and are") +
                    " left out; its " +
                    Counted(part->solid_count, "solid is", "solids are") +
                    " measured.");
  }

  part->volume_m3 = volume * unit_m * unit_m * unit_m;
  part->centroid_m = Scaled(gp_Pnt(moment / volume), unit_m);
  // The volume integral of a squared length: five powers of the unit.
  const gp_Mat inertia = together.MatrixOfInertia();
  const double unit_m5 = std::pow(unit_m, 5);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j)
      part->inertia_m5[i][j] = inertia.Value(i + 1, j + 1) * unit_m5;
  }
  work.part = part;
  return work;
}

long CountTriangles(const TopoDS_Shape& shape) {
  long count = 0;
  for (TopExp_Explorer faces(shape, TopAbs_FACE); faces.More(); faces.Next()) {
    TopLoc_Location location;
    const Handle(Poly_Triangulation)& mesh =
        BRep_Tool::Triangulation(TopoDS::Face(faces.Current()), location);
    if (!mesh.IsNull()) count += mesh->NbTriangles();
  }
  return count;
}

struct Deflection {
  double linear = 0;  // in the document's length unit
  double angular = 0;
};

void Mesh(const TopoDS_Shape& shape, const Deflection& deflection,
          const Message_ProgressRange& range) {
  BRepTools::Clean(shape);
  IMeshTools_Parameters parameters;
  parameters.Deflection = deflection.linear;
  parameters.Angle = deflection.angular;
  parameters.InParallel = Standard_True;
  BRepMesh_IncrementalMesh mesher(shape, parameters, range);
}

// Triangulates the part's solids as finely as the options ask, but no finer
// than its size resolves and within `budget` triangles; adds a note when it
// had to be coarser.
void TriangulatePart(const std::string& path, PartWork& work, double unit_m,
                     const StepReadOptions& options, long budget,
                     std::vector<std::string>& notes,
                     const Message_ProgressRange& range) {
  const Deflection asked{options.linear_deflection_m / unit_m,
                         options.angular_deflection_rad};
  const double diagonal = Diagonal(work.solids);
  Deflection target = asked;
  const double finest = kStepFinestRelativeDeflection * diagonal;
  const bool raised = target.linear < finest;
  if (raised) target.linear = finest;

  // The triangle count is not known before meshing, so the mesh is refined
  // from a coarse one in steps that each make at most about eight times the
  // triangles, and a step that would leave the budget is shortened to the
  // fraction that fits, by the growth the steps before it showed.
  const Deflection start{std::max(target.linear, 1e-3 * diagonal),
                         std::max(target.angular, 0.5)};
  const int steps = static_cast<int>(std::max(
      {0.0, std::ceil(std::log(start.linear / target.linear) / std::log(8.0)),
       std::ceil(std::log(start.angular / target.angular) /
                 std::log(2 * std::sqrt(2.0)))}));
  auto at = [&](double t) {
    if (t >= 1) return target;
    return Deflection{
        start.linear * std::pow(target.linear / start.linear, t),
        start.angular * std::pow(target.angular / start.angular, t)};
  };
  Message_ProgressScope scope(range, "triangulation", steps + 1);
  long count = 0;
  long first_count = 0;
  double done = 0;    // the position of the present mesh, 0 to 1
  double growth = 0;  // triangles gained per step, as last seen
  bool budgeted = false;
  for (int k = 0; k <= steps; ++k) {
    double t = steps == 0 ? 1 : static_cast<double>(k) / steps;
    if (k > 0) {
      const Deflection from = at(done), to = at(t);
      const double expected =
          growth > 0 ? growth
                     : std::max(from.linear / to.linear,
                                std::pow(from.angular / to.angular, 2));
      if (count * expected > budget) {
        budgeted = true;
        const double fraction = expected > 1
                                    ? std::log(static_cast<double>(budget) /
                                               std::max<long>(count, 1)) /
                                          std::log(expected)
                                    : 0;
        if (!(fraction > 0.05)) break;
        t = done + std::min(fraction, 1.0) * (t - done);
      }
    }
    Mesh(work.solids, at(t), scope.Next());
    const long meshed = CountTriangles(work.solids);
    if (k > 0 && count > 0)
      growth = std::max(1.0, static_cast<double>(meshed) / count);
    if (k == 0) first_count = meshed;
    count = meshed;
    done = t;
    if (budgeted) break;
  }
  const Deflection used = at(done);
  // A part of planes is triangulated alike at every deflection; that the
  // deflection was raised then changes nothing worth a note.
  const bool unchanged = steps > 0 && count == first_count;
  if (budgeted || (raised && !unchanged)) {
    const std::string why =
        budgeted
            ? "finer would make more than " + std::to_string(budget) +
                  " triangles" +
                  (work.instances > 1
                       ? ", its share of the file's budget for each of its " +
                             std::to_string(work.instances) + " instances"
                       : std::string())
            : "finer than " + FormatQuantity(kStepFinestRelativeDeflection) +
                  " of its size (a diagonal of " +
                  FormatQuantity(diagonal * unit_m) +
                  " metres) is beyond what a triangulation resolves";
    notes.push_back(
        path + ": component " + Quoted(work.pending->component) +
        " is triangulated to within " + FormatQuantity(used.linear * unit_m) +
        " metres and " + FormatQuantity(used.angular) +
        " radians, coarser than the " + FormatQuantity(asked.linear * unit_m) +
        " metres and " + FormatQuantity(asked.angular) +
        " radians asked for: " + why + ".");
  }
  AppendOutline(work.solids, unit_m, work.part->outline);
}

// Where a file that failed to parse ends: the line its last character is
// on, and whether its text ends as STEP's does.
struct FileEnd {
  int line = 1;
  bool complete = false;
};

FileEnd EndOf(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  int lines = 1;
  char previous = '\n';
  std::string tail;
  char buffer[65536];
  while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
    const size_t n = static_cast<size_t>(file.gcount());
    lines += static_cast<int>(std::count(buffer, buffer + n, '\n'));
    previous = buffer[n - 1];
    tail = (tail + std::string(buffer, n));
    if (tail.size() > 64) tail.erase(0, tail.size() - 64);
  }
  while (!tail.empty() && std::isspace(static_cast<unsigned char>(tail.back())))
    tail.pop_back();
  FileEnd end;
  end.line = previous == '\n' ? std::max(1, lines - 1) : lines;
  static const std::regex kLast(R"(END-ISO-10303-21\s*;$)");
  end.complete = std::regex_search(tail, kLast);
  return end;
}

// Says where the parser stopped, from its report ("Undefined Parsing: Line
// 83: Incorrect syntax: unexpected end of file, expecting ...").
std::string ParseFailure(const std::string& path, const std::string& report) {
  static const std::regex kLine(R"(Line\s*([0-9]+)\s*:\s*([^\r\n]*))");
  std::smatch found;
  if (!std::regex_search(report, found, kLine))
    return "its STEP data could not be parsed.";
  std::string what = found[2].str();
  // A file cut short often ends inside a word, which the parser reports as
  // some other error on its last line (or the one after).
  const FileEnd end = EndOf(path);
  const long line = std::strtol(found[1].str().c_str(), nullptr, 10);
  if (what.find("end of file") != std::string::npos ||
      (!end.complete && line >= end.line)) {
    return "its STEP data ends early, at line " + std::to_string(end.line) +
           ": the file looks cut short.";
  }
  const size_t expecting = what.find(", expecting");
  if (expecting != std::string::npos) what.erase(expecting);
  while (!what.empty() && (what.back() == ' ' || what.back() == '.'))
    what.pop_back();
  if (!what.empty())
    what[0] =
        static_cast<char>(std::tolower(static_cast<unsigned char>(what[0])));
  return "its STEP data could not be parsed at line " + found[1].str() +
         (what.empty() ? std::string() : ": " + what) + ".";
}

// Returns whether the file starts with a UTF-8 byte-order mark, which
// OpenCASCADE's parser does not skip.
bool CheckStepHeader(const std::string& path) {
  std::error_code status_error;
  const std::filesystem::file_status status =
      std::filesystem::status(path, status_error);
  if (!status_error && std::filesystem::exists(status) &&
      !std::filesystem::is_regular_file(status)) {
    throw Error(ErrorKind::kIo,
                path +
                    ": cannot read the STEP file: it is not a regular "
                    "file.");
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    throw Error(ErrorKind::kIo, path + ": cannot open the STEP file: " +
                                    std::strerror(errno) + ".");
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
  return text.compare(0, 3, "\xEF\xBB\xBF") == 0;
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
  const bool byte_order_mark = CheckStepHeader(path);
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
      IFSelect_ReturnStatus read = IFSelect_RetVoid;
      if (byte_order_mark) {
        // The parser is given the text after the mark.
        std::ifstream text(path, std::ios::binary);
        text.seekg(3);
        read = reader.ChangeReader().ReadStream(path.c_str(), text);
      } else {
        read = reader.ReadFile(path.c_str());
      }
      if (read != IFSelect_RetDone)
        Fail(path, ParseFailure(path, quiet.FirstFailure()));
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

    // Measuring is quick beside triangulating, which takes most of the
    // share when outlines are asked for.
    Message_ProgressScope measuring(root.Next(options.outline ? 10 : 50),
                                    "parts",
                                    pending.empty() ? 1 : pending.size());
    std::vector<std::shared_ptr<const StepPart>> by_index(pending.size());
    std::vector<PartWork> measured;
    for (size_t i = 0; i < pending.size(); ++i) {
      PartWork work =
          MeasurePart(path, pending[i], static_cast<int>(measured.size()),
                      unit_m, options, assembly.notes);
      measuring.Next();
      if (!work.part) continue;
      work.instances = std::max<long>(1, builder.InstancesOf(i));
      assembly.parts.push_back(work.part);
      by_index[i] = work.part;
      measured.push_back(std::move(work));
    }
    if (options.outline) {
      // Every instance places a copy of its part's outline. Each part in
      // turn gets an even share of the budget, or of what the parts before
      // it left when that is more, divided among its instances; and never
      // more than one part's own budget, since meshing slows down faster
      // than its triangles grow.
      indicator->StartTriangulating();
      Message_ProgressScope triangulating(
          root.Next(40), "triangulation",
          measured.empty() ? 1 : measured.size());
      long remaining = options.triangle_budget;
      long parts_left = static_cast<long>(measured.size());
      const long even_share =
          options.triangle_budget / std::max(1L, parts_left);
      for (PartWork& work : measured) {
        const long share = std::max(even_share, remaining / parts_left--);
        const long budget = std::max<long>(
            1, std::min(options.part_triangle_budget, share / work.instances));
        TriangulatePart(path, work, unit_m, options, budget, assembly.notes,
                        triangulating.Next());
        remaining = std::max<long>(
            0, remaining - static_cast<long>(work.part->outline.size()) *
                               work.instances);
      }
    }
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
  if (instances.empty())
    Fail(path,
         "it holds no part with a solid or closed shell; a body's STEP file "
         "must hold exactly one.");
  if (instances.size() != 1)
    Fail(path, "it holds " + std::to_string(instances.size()) +
                   " parts; a body's STEP file must hold exactly one.");
  const StepNode& node = *instances.front();
  StepPart part = *node.part;
  part.notes = std::move(assembly.notes);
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
