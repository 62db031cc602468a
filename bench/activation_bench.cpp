// Time of one full activation of the properties dialog (controls reset,
// selection gathered, tree walked into the body table, totals, report), per
// leaf, on two hosts: the simulated host, and a host whose calls only count
// themselves, which leaves the add-in's own cost per leaf.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/counter_host.h"
#include "host/sim/sim_host.h"
#include "host/sim/testing/sim_document_builder.h"
#include "report/report_writer.h"
#include "report/unit_tables.h"
#include "ui/headless_window.h"
#include "ui/public_vars.h"
#include "ui/services.h"
#include "ui/tarvenholm_dlg.h"

namespace tarvenholm {
namespace {

constexpr int kNestedDepth = 5;

// Lays `leaves` leaves out flat under the root (depth 1), or `depth` levels
// below it, every inner level with the same fan-out at most.
template <typename Node>
Node Tree(int64_t leaves, int depth,
          const std::function<Node(const std::string&)>& leaf,
          const std::function<Node(const std::string&, std::vector<Node>)>&
              assembly) {
  // Finds the smallest fan-out whose power `depth` reaches the leaf count. For 1000 leaves at
  // depth 5 it stops at 4, since 3^5 is 243 and 4^5 is 1024; at depth 1 the fan-out is the leaf
  // count itself.
  int64_t fan = 1;
  while (true) {
    int64_t reach = 1;
    for (int i = 0; i < depth; ++i) reach *= fan;
    if (reach >= leaves) break;
    ++fan;
  }
  int64_t made = 0;
  // Held in a std::function so that the lambda can call itself through the captured reference.
  // `below` is the number of levels still to come, and `count` the leaves this subtree must hold.
  std::function<Node(int, int64_t, const std::string&)> build =
      [&](int below, int64_t count, const std::string& name) {
        if (below == 0) {
          ++made;
          // The number runs on across the whole tree, so leaf names stay unique although "Sub1"
          // occurs under many parents.
          return leaf(name + "-" + std::to_string(made));
        }
        // The most leaves one child can hold. Children are filled in order and only the last may
        // get fewer: 1000 leaves with fan-out 4 at depth 5 give `per` = 256 and children of 256,
        // 256, 256 and 232.
        int64_t per = 1;
        for (int i = 1; i < below; ++i) per *= fan;
        std::vector<Node> children;
        for (int64_t left = count, k = 1; left > 0; left -= per, ++k) {
          children.push_back(
              build(below - 1, std::min(per, left), "Sub" + std::to_string(k)));
        }
        return assembly(name, std::move(children));
      };
  return build(depth, leaves, "Bench");
}

// The dialog and its headless window, shown once; each Activate after that
// is one whole activation.
struct DialogRig {
  // The dialog is declared last and so destroyed first, while the variables, factory and services
  // given to its constructor still exist.
  PublicVars vars;
  HeadlessDialogFactory factory;
  RecordingMessageBox message_box;
  RecordingClipboard clipboard;
  FixedDecimalSymbol decimal_symbol;
  std::unique_ptr<TarvenholmDlg> dlg;

  explicit DialogRig(std::shared_ptr<HostApplication> app) {
    vars.SwApp = std::move(app);
    vars.UnitsIndex = 1;
    vars.DecimalPlaces = 3;
    dlg = std::make_unique<TarvenholmDlg>(
        vars, factory, DialogServices{message_box, clipboard, decimal_symbol});
    dlg->Show();
  }

  // Both steps run inside the timed loops, so the switch away is part of the time measured.
  void Activate() {
    factory.SwitchToAnotherAddinWindow();
    factory.PropertiesWindow()->Activate();
  }
};

// Called after the timed loop. It gives the counters only if the dialog's table counts one entry
// per leaf and no message box appeared; otherwise the run is marked as an error, so an activation
// that stopped early cannot pass for a fast one.
void Report(benchmark::State& state, int64_t leaves, const DialogRig& rig) {
  if (rig.dlg->Table().Count() != leaves ||
      !rig.message_box.Messages().empty()) {
    state.SkipWithError("the activation did not measure every leaf");
    return;
  }
  state.counters["leaves"] = static_cast<double>(leaves);
  // The flags multiply the leaves by the iterations, divide by the time and invert the result,
  // which gives seconds per leaf: 1000 leaves at 2 ms an iteration show as 2 microseconds.
  state.counters["per_leaf"] =
      benchmark::Counter(static_cast<double>(leaves),
                         benchmark::Counter::kIsIterationInvariantRate |
                             benchmark::Counter::kInvert);
}

void SimHostActivation(benchmark::State& state) {
  const int64_t leaves = state.range(0);
  const int depth = static_cast<int>(state.range(1));
  SimNode root = Tree<SimNode>(
      leaves, depth,
      [](const std::string& name) {
        return Part(name, {0.1, 0.2, 0.3}, 0.001, 1.0);
      },
      [](const std::string& name, std::vector<SimNode> children) {
        return Assembly(name, std::move(children));
      });
  SimSession session =
      SimDocumentBuilder("Bench").Root(std::move(root)).Build();
  // Comes before the rig is built, so the setting holds for the first showing as well as for the
  // timed activations.
  session.host->SetRecording(false);
  DialogRig rig(session.application);
  for (auto _ : state) rig.Activate();
  Report(state, leaves, rig);
}

void CounterHostActivation(benchmark::State& state) {
  const int64_t leaves = state.range(0);
  const int depth = static_cast<int>(state.range(1));
  CallCounter counter;
  auto app = std::make_shared<CounterApplication>(counter);
  auto document = app->ActiveDoc();
  // One document and one body serve all components, so a larger tree adds component objects only.
  auto body = std::make_shared<CounterBody>(counter);
  using ComponentPtr = std::shared_ptr<CounterComponent>;
  ComponentPtr root = Tree<ComponentPtr>(
      leaves, depth,
      [&](const std::string&) {
        return std::make_shared<CounterComponent>(counter, document, body);
      },
      [&](const std::string&, std::vector<ComponentPtr> children) {
        auto node = std::make_shared<CounterComponent>(counter, document, body);
        node->children.assign(children.begin(), children.end());
        return node;
      });
  app->Document().Configuration().root = root;
  DialogRig rig(app);
  // Drops the calls made while the dialog was built and shown, so the ratio below covers the timed
  // activations alone.
  counter.calls = 0;
  for (auto _ : state) rig.Activate();
  Report(state, leaves, rig);
  // Calls made once per activation are spread over the leaves too, so they weigh more at 10 leaves
  // than at 32750.
  state.counters["host_calls_per_leaf"] =
      static_cast<double>(counter.calls) /
      static_cast<double>(state.iterations()) / static_cast<double>(leaves);
}

// Runs each leaf count flat and nested. At depth 5 the counts 10, 1000 and 32750 give fan-outs of
// 2, 4 and 8; the last nearly fills its tree, as 8^5 is 32768.
void Shapes(benchmark::internal::Benchmark* b) {
  for (int depth : {1, kNestedDepth}) {
    for (int64_t leaves : {10, 1000, 32750}) b->Args({leaves, depth});
  }
  b->ArgNames({"leaves", "depth"});
}

BENCHMARK(SimHostActivation)->Apply(Shapes);
BENCHMARK(CounterHostActivation)->Apply(Shapes);

// A change of units in the open dialog: both report writers from the stored
// totals, the host untouched.
void ReportRewrite(benchmark::State& state) {
  CallCounter counter;
  auto app = std::make_shared<CounterApplication>(counter);
  auto root = std::make_shared<CounterComponent>(
      counter, app->ActiveDoc(), std::make_shared<CounterBody>(counter));
  app->Document().Configuration().root = root;
  DialogRig rig(app);
  ComboBox& units = rig.factory.Properties()->cbxUnits;
  // Read after the dialog is shown, so the check after the loop sees only calls made by the unit
  // changes.
  const int64_t calls_before = counter.calls;
  int16_t index = 0;
  for (auto _ : state) {
    // Runs through 1, 2, 0, so each pass selects a different index from the pass before.
    index = static_cast<int16_t>((index + 1) % 3);
    units.SetSelectedIndex(index);
  }
  if (counter.calls != calls_before) {
    state.SkipWithError("the rewrite called the host");
  }
  benchmark::DoNotOptimize(rig.dlg->OutputText());
}
BENCHMARK(ReportRewrite);

// The two writers alone, on the totals of the dialog above.
void ReportWriters(benchmark::State& state) {
  CallCounter counter;
  auto app = std::make_shared<CounterApplication>(counter);
  auto root = std::make_shared<CounterComponent>(
      counter, app->ActiveDoc(), std::make_shared<CounterBody>(counter));
  app->Document().Configuration().root = root;
  DialogRig rig(app);
  const UnitTables units = BuildUnitTables();
  ReportInputs inputs;
  inputs.UnitsIndex = 1;
  inputs.DecimalPlaces = 3;
  inputs.SelectedUnitIndex = 1;
  inputs.ShownUnitText = "millimeters";
  inputs.DecimalSeparator = ".";
  // Copied out once before the loop, which leaves only the writers in the measured time.
  const CalcTotals totals = rig.dlg->Totals();
  for (auto _ : state) {
    std::string text = WriteMassReport(totals, units, inputs);
    // Takes the mass report's text as input, so the mass writer has to run first.
    text = WriteVolumeReport(text, totals, units, inputs);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(ReportWriters);

}  // namespace
}  // namespace tarvenholm

BENCHMARK_MAIN();
