// tarvenholm._core: the study bound for Python. The package in tarvenholm/
// checks and documents the arguments; this layer turns them into study
// options, runs the study with the interpreter's lock released, and hands
// back each result as its sheet's JSON and text with its notes. Meshes come
// in and go out as numpy arrays.
//
// The add-in measures with a first run's settings (the flags given over
// them): the user's settings file is neither read nor written.

#include <pybind11/functional.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/float_study.h"
#include "app/floating_assembly.h"
#include "app/hydrostatics_study.h"
#include "app/input_files.h"
#include "app/sheet_writers.h"
#include "app/sheets.h"
#include "app/stability_study.h"
#include "app/study.h"
#include "base/error.h"
#include "formats/mesh_units.h"
#include "report/units.h"

namespace py = pybind11;

namespace tarvenholm {

namespace {

// The word Python code sees as an error's `kind`.
const char* KindWord(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::kOverflow:
      return "overflow";
    case ErrorKind::kSubscript:
      return "subscript";
    case ErrorKind::kTypeMismatch:
      return "type_mismatch";
    case ErrorKind::kFloatingPoint:
      return "floating_point";
    case ErrorKind::kObjectRequired:
      return "object_required";
    case ErrorKind::kHostCall:
      return "host_call";
    case ErrorKind::kBadInput:
      return "bad_input";
    case ErrorKind::kIo:
      return "io";
  }
  return "bad_input";
}

const char* NoteKindWord(NoteKind kind) {
  switch (kind) {
    case NoteKind::kInput:
      return "input";
    case NoteKind::kBody:
      return "body";
    case NoteKind::kResult:
      return "result";
  }
  return "input";
}

// Raised through the study when the progress callback raised, so that the
// work stops; the Python exception itself is kept by the relay.
struct ProgressStopped {};

// Calls the Python progress callback from the thread running the study,
// taking the interpreter's lock for the call. An exception the callback
// raises (KeyboardInterrupt on Ctrl-C included) stops the work and is
// raised again once the study has let go; a finishing piece never throws,
// since it is told so while the work unwinds.
class ProgressRelay {
 public:
  explicit ProgressRelay(py::object callback)
      : callback_(std::move(callback)) {}

  ProgressCallback Callback() {
    if (callback_.is_none()) return {};
    return [this](const ProgressEvent& event) { Send(event); };
  }

  // Raises the callback's exception, if it raised; the lock is held.
  void RaisePending() {
    if (!pending_) return;
    py::error_already_set error = std::move(*pending_);
    pending_.reset();
    throw error;
  }

 private:
  void Send(const ProgressEvent& event) {
    py::gil_scoped_acquire acquire;
    const bool finished = event.stage == ProgressEvent::Stage::kFinished;
    if (pending_) {
      if (finished) return;
      throw ProgressStopped();
    }
    try {
      static const char* const kStages[] = {"started", "advanced", "finished"};
      // A solve's length is not known beforehand: its fraction is None.
      py::object fraction = py::none();
      if (event.fraction >= 0) fraction = py::float_(event.fraction);
      callback_(kStages[static_cast<int>(event.stage)], event.what, fraction);
      if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    } catch (py::error_already_set& error) {
      pending_.emplace(std::move(error));
      if (!finished) throw ProgressStopped();
    }
  }

  py::object callback_;
  std::optional<py::error_already_set> pending_;
};

// One result as Python receives it: the sheet as the console writes it in
// JSON and in text, and its notes as (kind, component, text).
struct SheetResult {
  std::string json;
  std::string text;
  std::vector<std::tuple<std::string, std::string, std::string>> notes;
};

SheetResult ResultOf(const Sheet& sheet) {
  SheetResult result;
  result.json = SheetJson(sheet);
  result.text = SheetText(sheet, ".", "\n");
  for (const Note& note : sheet.notes)
    result.notes.emplace_back(NoteKindWord(note.kind), note.component,
                              note.text);
  return result;
}

// A floating position, and its wetted surface on demand.
struct FloatResult : SheetResult {
  std::shared_ptr<FloatingAssembly> assembly;
  std::shared_ptr<FloatReport> report;
};

using Vertices = py::array_t<double, py::array::c_style | py::array::forcecast>;
using Faces = py::array_t<int64_t, py::array::c_style | py::array::forcecast>;

// `triangles` as vertices (n×3, each corner once by its exact coordinates)
// and faces (m×3 indices into them).
py::tuple MeshArrays(const TriangleList& triangles) {
  std::map<std::tuple<double, double, double>, int64_t> index;
  std::vector<Vector3> points;
  std::vector<int64_t> corners;
  corners.reserve(triangles.size() * 3);
  for (const Triangle& t : triangles) {
    for (const Vector3* p : {&t.A, &t.B, &t.C}) {
      const auto [at, added] =
          index.try_emplace(std::make_tuple(p->X, p->Y, p->Z),
                            static_cast<int64_t>(points.size()));
      if (added) points.push_back(*p);
      corners.push_back(at->second);
    }
  }
  Vertices vertices({static_cast<py::ssize_t>(points.size()), py::ssize_t{3}});
  auto v = vertices.mutable_unchecked<2>();
  for (size_t i = 0; i < points.size(); ++i) {
    v(i, 0) = points[i].X;
    v(i, 1) = points[i].Y;
    v(i, 2) = points[i].Z;
  }
  Faces faces({static_cast<py::ssize_t>(triangles.size()), py::ssize_t{3}});
  std::memcpy(faces.mutable_data(), corners.data(),
              corners.size() * sizeof(int64_t));
  return py::make_tuple(vertices, faces);
}

// Raises kBadInput when `metres`, a draft or keel height `what` names, lies
// beyond `reach` (ReachOf) either way.
void CheckReach(const std::string& what, double metres, double reach) {
  if (std::abs(metres) <= reach) return;
  throw Error(ErrorKind::kBadInput,
              what + " lies too far from the geometry: at most " +
                  std::to_string(reach) +
                  " m either way (100 times the diagonal of its box, beyond "
                  "where it lies).");
}

// The triangles of `faces` over `vertices`. Raises kBadInput for arrays of
// the wrong shape or a face naming a vertex that is not there.
TriangleList MeshTriangles(const Vertices& vertices, const Faces& faces) {
  if (vertices.ndim() != 2 || vertices.shape(1) != 3) {
    throw Error(ErrorKind::kBadInput,
                "mesh: the vertices must be an n×3 array of coordinates.");
  }
  if (faces.ndim() != 2 || faces.shape(1) != 3) {
    throw Error(ErrorKind::kBadInput,
                "mesh: the faces must be an m×3 array of vertex indices.");
  }
  const auto v = vertices.unchecked<2>();
  const auto f = faces.unchecked<2>();
  const int64_t count = v.shape(0);
  TriangleList triangles;
  triangles.reserve(static_cast<size_t>(f.shape(0)));
  for (py::ssize_t i = 0; i < f.shape(0); ++i) {
    Vector3 corner[3];
    for (int k = 0; k < 3; ++k) {
      const int64_t at = f(i, k);
      if (at < 0 || at >= count) {
        throw Error(ErrorKind::kBadInput,
                    "mesh: face " + std::to_string(i) + " names vertex " +
                        std::to_string(at) + ", but there are " +
                        std::to_string(count) + " vertices.");
      }
      corner[k] = Vector3{v(at, 0), v(at, 1), v(at, 2)};
    }
    triangles.push_back({corner[0], corner[1], corner[2]});
  }
  return triangles;
}

ShipAxes AxesOf(const std::string& forward, const std::string& up) {
  ShipAxes axes;
  axes.forward_sign = forward == "+x" ? 1 : -1;
  axes.up = up == "+y" ? ShipAxes::Up::kY : ShipAxes::Up::kZ;
  return axes;
}

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180;

// A loaded study: what tarvenholm.Study holds. The study is measured once,
// on the first result asked for; one call runs on it at a time.
class ScriptStudy {
 public:
  struct Options {
    std::optional<std::string> file;
    std::optional<std::vector<std::string>> select;
    std::optional<Vertices> vertices;
    std::optional<Faces> faces;
    std::string name;
    std::optional<double> density;
    std::string mesh_units;
    std::optional<std::string> units;
    std::optional<int> decimals;
    std::optional<bool> suppressed, lightweight, marker;
    bool strict = false;
    std::optional<std::pair<double, double>> deflection;
    int threads = 1;
    py::object progress;
  };

  explicit ScriptStudy(Options options)
      : relay_(std::make_unique<ProgressRelay>(options.progress)) {
    StudyOptions study;
    if (options.file) study.file = *options.file;
    study.input.density = options.density;
    study.input.mesh_units =
        MeshUnitOfWord(options.mesh_units).value_or(LengthUnit::kMetre);
    study.input.select = options.select;
    study.input.strict = options.strict;
    study.input.threads = options.threads;
    if (options.units) {
      study.flags.units = static_cast<UnitSet>(UnitIndexOfWord(*options.units));
    }
    if (options.decimals)
      study.flags.decimals = static_cast<int16_t>(*options.decimals);
    study.flags.suppressed = options.suppressed;
    study.flags.lightweight = options.lightweight;
    study.flags.marker = options.marker.value_or(false);
    study.flags.stored = false;
    study.geometry = true;
    if (options.deflection) {
      study.deflection =
          StepDeflection{options.deflection->first, options.deflection->second};
    }
    study.progress = relay_->Callback();
    study_ = std::make_unique<Study>(std::move(study));

    std::optional<TriangleList> triangles;
    if (options.vertices && options.faces)
      triangles = MeshTriangles(*options.vertices, *options.faces);
    Run([&] {
      if (triangles) {
        study_->Load(MeshInput(std::move(*triangles), options.name));
      } else {
        study_->Load();
      }
    });
  }

  ~ScriptStudy() {
    py::gil_scoped_release release;
    study_.reset();
  }

  std::string Name() const { return study_->Name(); }

  std::vector<std::tuple<std::string, std::string, std::string>> Notes() {
    std::vector<std::tuple<std::string, std::string, std::string>> notes;
    for (const Note& note : study_->Notes())
      notes.emplace_back(NoteKindWord(note.kind), note.component, note.text);
    return notes;
  }

  SheetResult Measure() {
    SheetResult result;
    Run([&] {
      Measured();
      result = ResultOf(
          MeasurementSheet(study_->Measured(), false, study_->Notes()));
    });
    return result;
  }

  FloatResult Float(std::optional<double> draft, bool level,
                    std::optional<double> heel_deg,
                    std::optional<double> trim_deg, double water_density,
                    const std::string& forward, const std::string& up,
                    std::optional<double> keel_z) {
    FloatResult result;
    Run([&] {
      Measured();
      auto assembly = std::make_shared<FloatingAssembly>(
          BuildFloatingAssembly(*study_, water_density, "float"));
      assembly->model.Axes = AxesOf(forward, up);
      const double reach = ReachOf(assembly->model);
      if (keel_z) {
        CheckReach("keel_z", *keel_z, reach);
        assembly->model.KeelHeight = *keel_z;
      }
      if (draft) CheckReach("draft", *draft, reach);
      FloatRequest request;
      request.draft = draft;
      request.level = level;
      if (heel_deg) request.heel = *heel_deg * kRadiansPerDegree;
      if (trim_deg) request.trim = *trim_deg * kRadiansPerDegree;
      auto report = std::make_shared<FloatReport>(
          FloatAssembly(*study_, *assembly, request));
      std::vector<Note> notes = study_->Notes();
      for (Note& note : FloatNotes(*assembly, *report, "."))
        notes.push_back(std::move(note));
      static_cast<SheetResult&>(result) =
          ResultOf(FloatSheet(*report, std::move(notes)));
      result.assembly = std::move(assembly);
      result.report = std::move(report);
    });
    return result;
  }

  py::tuple WettedMesh(const FloatResult& result) {
    TriangleList triangles;
    Run([&] { triangles = WettedTriangles(*result.assembly, *result.report); });
    return MeshArrays(triangles);
  }

  SheetResult Hydrostatics(const std::vector<double>& drafts, double trim_deg,
                           double water_density, const std::string& forward,
                           const std::string& up) {
    SheetResult result;
    Run([&] {
      Measured();
      FloatingAssembly assembly =
          BuildFloatingAssembly(*study_, water_density, "hydrostatics");
      const double reach = ReachOf(assembly.model);
      for (double draft : drafts) CheckReach("a draft", draft, reach);
      HydrostaticsRequest request;
      request.axes = AxesOf(forward, up);
      request.trim_deg = trim_deg;
      request.drafts = drafts;
      const HydrostaticsReport report =
          TabulateHydrostatics(*study_, assembly, request);
      std::vector<Note> notes = study_->Notes();
      for (Note& note : HydrostaticsNotes(report, "."))
        notes.push_back(std::move(note));
      result = ResultOf(HydrostaticsSheet(report, std::move(notes)));
    });
    return result;
  }

  SheetResult Stability(const std::vector<double>& heels_deg,
                        std::optional<double> downflooding_deg,
                        double water_density, const std::string& forward,
                        const std::string& up, std::optional<double> keel_z) {
    SheetResult result;
    Run([&] {
      Measured();
      FloatingAssembly assembly =
          BuildFloatingAssembly(*study_, water_density, "stability");
      assembly.model.Axes = AxesOf(forward, up);
      if (keel_z) {
        CheckReach("keel_z", *keel_z, ReachOf(assembly.model));
        assembly.model.KeelHeight = *keel_z;
      }
      StabilityRequest request;
      request.heels_deg = heels_deg;
      request.downflooding_deg = downflooding_deg;
      const StabilityReport report = HeelAssembly(*study_, assembly, request);
      std::vector<Note> notes = study_->Notes();
      for (Note& note :
           StabilityNotes(assembly, report, !heels_deg.empty(), "."))
        notes.push_back(std::move(note));
      result = ResultOf(StabilitySheet(report, std::move(notes)));
    });
    return result;
  }

 private:
  void Measured() {
    if (measured_) return;
    study_->Measure();
    measured_ = true;
  }

  // Runs `work` with the interpreter's lock released, one call at a time;
  // an exception the progress callback raised comes first.
  void Run(const std::function<void()>& work) {
    std::exception_ptr failure;
    {
      py::gil_scoped_release release;
      std::lock_guard<std::mutex> one_at_a_time(running_);
      try {
        work();
      } catch (const ProgressStopped&) {
      } catch (...) {
        failure = std::current_exception();
      }
    }
    relay_->RaisePending();
    if (failure) std::rethrow_exception(failure);
  }

  std::unique_ptr<ProgressRelay> relay_;
  std::unique_ptr<Study> study_;
  bool measured_ = false;
  std::mutex running_;
};

}  // namespace

}  // namespace tarvenholm

PYBIND11_MODULE(_core, m) {
  using namespace tarvenholm;
  m.doc() =
      "The Tarvenholm study bound for Python; use the tarvenholm package.";

  // Each Error becomes tarvenholm.Error, with its kind and, for a
  // floating-point error, its IEEE cause.
  py::register_exception_translator([](std::exception_ptr raised) {
    try {
      if (raised) std::rethrow_exception(raised);
    } catch (const Error& error) {
      const py::object type =
          py::module_::import("tarvenholm._results").attr("Error");
      const char* cause = FloatCauseName(error.cause());
      const py::object value =
          type(error.what(), KindWord(error.kind()),
               *cause ? py::object(py::str(cause)) : py::object(py::none()));
      PyErr_SetObject(type.ptr(), value.ptr());
    }
  });

  py::class_<SheetResult>(m, "SheetResult")
      .def_readonly("json", &SheetResult::json)
      .def_readonly("text", &SheetResult::text)
      .def_readonly("notes", &SheetResult::notes);
  py::class_<FloatResult, SheetResult>(m, "FloatResult");

  py::class_<ScriptStudy>(m, "Study")
      .def(py::init(
               [](std::optional<std::string> file,
                  std::optional<std::vector<std::string>> select,
                  std::optional<Vertices> vertices, std::optional<Faces> faces,
                  std::string name, std::optional<double> density,
                  std::string mesh_units, std::optional<std::string> units,
                  std::optional<int> decimals, std::optional<bool> suppressed,
                  std::optional<bool> lightweight, std::optional<bool> marker,
                  bool strict,
                  std::optional<std::pair<double, double>> deflection,
                  int threads, py::object progress) {
                 ScriptStudy::Options options;
                 options.file = std::move(file);
                 options.select = std::move(select);
                 options.vertices = std::move(vertices);
                 options.faces = std::move(faces);
                 options.name = std::move(name);
                 options.density = density;
                 options.mesh_units = std::move(mesh_units);
                 options.units = std::move(units);
                 options.decimals = decimals;
                 options.suppressed = suppressed;
                 options.lightweight = lightweight;
                 options.marker = marker;
                 options.strict = strict;
                 options.deflection = deflection;
                 options.threads = threads;
                 options.progress = std::move(progress);
                 return std::make_unique<ScriptStudy>(std::move(options));
               }),
           py::arg("file"), py::arg("select"), py::arg("vertices"),
           py::arg("faces"), py::arg("name"), py::arg("density"),
           py::arg("mesh_units"), py::arg("units"), py::arg("decimals"),
           py::arg("suppressed"), py::arg("lightweight"), py::arg("marker"),
           py::arg("strict"), py::arg("deflection"), py::arg("threads"),
           py::arg("progress"))
      .def_property_readonly("name", &ScriptStudy::Name)
      .def("notes", &ScriptStudy::Notes)
      .def("measure", &ScriptStudy::Measure)
      .def("float", &ScriptStudy::Float, py::arg("draft"), py::arg("level"),
           py::arg("heel_deg"), py::arg("trim_deg"), py::arg("water_density"),
           py::arg("forward"), py::arg("up"), py::arg("keel_z"))
      // The result keeps the study, whose geometry its assembly reads.
      .def("wetted_mesh", &ScriptStudy::WettedMesh, py::arg("result"))
      .def("hydrostatics", &ScriptStudy::Hydrostatics, py::arg("drafts"),
           py::arg("trim_deg"), py::arg("water_density"), py::arg("forward"),
           py::arg("up"))
      .def("stability", &ScriptStudy::Stability, py::arg("heels_deg"),
           py::arg("downflooding_deg"), py::arg("water_density"),
           py::arg("forward"), py::arg("up"), py::arg("keel_z"));
}
