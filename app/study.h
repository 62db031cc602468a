// The study: one assembly loaded, measured by the add-in and ready for the
// work that reads its geometry. It loads a file (a JSON assembly file, a
// STEP assembly where the build reads STEP, a bare STL mesh, or the built-in
// sample when none is named) or takes an assembly already in memory, opens a
// simulated session on it and measures it through the add-in exactly as the
// host's command would, then hands out each measured body's geometry from
// the run's catalogue.
//
// A study has no console: its options are typed values, long reads report
// through a progress callback, what the readers left out or changed comes
// back as notes, and every failure is raised as the one Error, its message
// naming the input (and the component, where one component's figures were
// at fault). The session stays open after the measurement, for saving the
// document; the measurement itself holds none of the add-in's host objects.

#ifndef TARVENHOLM_APP_STUDY_H_
#define TARVENHOLM_APP_STUDY_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/body_geometry.h"
#include "app/hosted_addin.h"
#include "app/input_files.h"
#include "app/measurement.h"
#include "app/note.h"
#include "app/progress.h"
#include "base/error.h"
#include "host/sim/sim_model.h"

namespace tarvenholm {

struct StudyOptions {
  std::string file;  // empty: the built-in sample
  // The text of an assembly file read from standard input, loaded instead
  // of `file` when set.
  std::optional<std::string> file_text;
  // Density, mesh units, selection, strictness and threads of the load; the
  // study decides which geometry the load keeps.
  InputOptions input;
  // The settings that act on this measurement only, over the stored ones.
  MeasureFlags flags;
  // Whether the bodies' geometry will be read after measuring.
  bool geometry = false;
  // Whether measuring also finds each body's inertia and the total's
  // (app/inertia.h): a mesh file's second moments come from the pass that
  // measures it, other geometry is read again for them.
  bool inertia = true;
  // Triangulates STEP solids this finely instead of the readers' default;
  // a STEP input is then triangulated again after its structure is read.
  std::optional<StepDeflection> deflection;
  // The decimal symbol the add-in writes its report with.
  std::string decimal_symbol = ".";
  ProgressCallback progress;
};

class Study {
 public:
  explicit Study(StudyOptions options);
  Study(const Study&) = delete;
  Study& operator=(const Study&) = delete;
  ~Study();

  // Reads the options' file (the sample when none, the file text when
  // given). Raises kBadInput or kIo naming the file.
  void Load();
  // Takes `input` (AssemblyInput) as the loaded assembly instead of reading
  // a file, with the options' density and selection. Raises kBadInput for a
  // selected name it does not have.
  void Load(LoadedInput input);
  // Opens the session (its call record off) and measures with the add-in,
  // then finds the inertia when the options ask, its notes kept with the
  // measurement (Measurement::inertia_notes).
  // Raises the measurement's error with its kind, the message headed by the
  // input's name and the component at fault ("boat.json (component
  // \"Keel\"): ..."); a stored setting the add-in cannot use names the
  // settings file instead.
  void Measure();

  const StudyOptions& Options() const { return options_; }
  const LoadedInput& Input() const { return input_; }
  const SimSession& Session() const { return session_; }
  const Measurement& Measured() const { return measurement_; }
  // "boat.json", or "the sample assembly".
  std::string Name() const { return InputName(input_); }

  // What the readers left out or changed, from the load and from geometry
  // read since, each once, in the order found.
  const std::vector<Note>& Notes() const { return notes_; }

  // The measured bodies' geometry, read on first use.
  BodyGeometry& Geometry();

  // Runs `work`, heading the message of any Error it raises with the
  // input's name ("boat.json: ...").
  template <typename Work>
  auto Named(Work&& work) const -> decltype(work()) {
    try {
      return work();
    } catch (const Error& error) {
      throw Error(error.kind(), Name() + ": " + error.what(), error.cause());
    }
  }

  // Writes the document back to `path` as an assembly file, with what the
  // measurement changed in the model and the density and selection the file
  // was read with (a --density or a selection given for one run is the
  // user's input, not the model's state).
  void Save(const std::string& path) const;
  // What Save would write to `path`, its geometry paths relative to the
  // folder `path` names a file in.
  std::string SavedText(const std::string& path) const;

 private:
  // The document as Save writes it.
  SimDocumentSpec Saved() const;
  void Adopt(LoadedInput input);

  StudyOptions options_;
  LoadedInput input_;
  SimSession session_;
  Measurement measurement_;
  std::vector<Note> notes_;
  std::unique_ptr<BodyGeometry> geometry_;
};

}  // namespace tarvenholm

#endif  // TARVENHOLM_APP_STUDY_H_
