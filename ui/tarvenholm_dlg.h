// The properties dialog, the driver of every measurement. Each activation
// (its showing, or a return to it from the options dialog) resets the
// controls and the table, gathers the selection, walks it into the body
// table, totals it, writes the report and, when ShowCoordSys asks for it,
// places or moves the centre-of-volume marker. Afterwards a change of units
// or decimal places rewrites the report from the stored totals, and Copy puts
// it on the clipboard.
//
// Each activation publishes what it measured as a MeasurementResult: at its
// end, or when it stops, with the error and its kind.
//
// Errors end the running handler and are shown in an error box captioned
// "Tarvenholm"; nothing done before is undone, and Initializing stays set
// after an activation that stopped, so the units and decimals controls then
// change nothing until a later activation completes.

#ifndef TARVENHOLM_UI_TARVENHOLM_DLG_H_
#define TARVENHOLM_UI_TARVENHOLM_DLG_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/body_table.h"
#include "engine/traversal.h"
#include "host/host.h"
#include "report/unit_tables.h"
#include "ui/dialog_window.h"
#include "ui/measurement_result.h"
#include "ui/public_vars.h"
#include "ui/services.h"

namespace tarvenholm {

struct DialogServices {
  MessageBoxService& message_box;
  ClipboardService& clipboard;
  DecimalSymbolService& decimal_symbol;
};

class TarvenholmDlg : public DialogEvents {
 public:
  // Runs Form_Initialize. `vars` and the services outlive the dialog.
  TarvenholmDlg(PublicVars& vars, DialogFactory& factory,
                DialogServices services);
  ~TarvenholmDlg() override;

  // Shows the dialog without modality: a closed dialog gets fresh controls
  // from its layout and a new window, which activates it; an open one is
  // brought to the front (an activation only if another of the add-in's
  // windows was active). Raises only when no window can be made.
  void Show();
  bool IsOpen() const { return window_ != nullptr; }

  // Told of each record the traversal appends; nullptr for none.
  void SetRecordObserver(RecordObserver* observer) { observer_ = observer; }

  // What the last activation measured, or where it stopped; before the first
  // activation, an empty result without error. It holds the host objects of
  // its records until the window closes or the next activation begins; the
  // records' figures stay after the close.
  const MeasurementResult& LastMeasurement() const { return measurement_; }

  // The controls of the open window, or nullptr when the dialog is closed.
  PropertiesControls* Controls() const { return controls_.get(); }
  // The list lines and the report of the open window (empty when closed).
  std::vector<std::string> ListLines() const;
  std::string OutputText() const;

  const BodyTable& Table() const { return table_; }
  const CalcTotals& Totals() const { return totals_; }
  // -1 while an activation runs, and after one that stopped; 0 once one
  // completed.
  int16_t InitializingFlag() const { return Initializing; }
  const HostDocumentPtr& ActiveModel() const { return SwModel; }
  const HostSelectionManagerPtr& ActiveSelectionManager() const {
    return SwSelMgr;
  }
  // Lets go of every host object the dialog keeps: the document, its
  // selection manager and the measured components and bodies. The figures
  // stay, so an open window still rewrites its report in other units.
  void ReleaseHostObjects();

  // DialogEvents.
  void OnActivated() override;
  void OnCloseBox() override;
  void OnDestroyed() override;

 private:
  void Form_Initialize();
  void Form_Activate();
  void InitDialogControls();
  void cbxUnits_Click();
  void spnDecimals_Change();
  void txtDecimals_Change();
  void btnCopy_Click();
  void btnOK_Click();

  void ComputeMassCenter();
  void ComputeVolumeCenter();
  void WriteMassReport();
  void WriteVolumeReport();
  void WireControls();
  void Close();
  void PublishMeasurement(std::optional<MeasurementFailure> error);

  // Adds each record to the result being made, then tells observer_.
  class RecordCollector : public RecordObserver {
   public:
    explicit RecordCollector(TarvenholmDlg& dialog) : dialog_(dialog) {}
    void OnRecord(const BodyRecord& record, const HostComponentPtr& component,
                  const HostBodyPtr& body) override;

   private:
    TarvenholmDlg& dialog_;
  };

  PublicVars& vars_;
  DialogFactory& factory_;
  DialogServices services_;
  RecordObserver* observer_ = nullptr;
  RecordCollector collector_{*this};
  MeasurementResult measurement_;

  BodyTable table_;
  CalcTotals totals_;
  UnitTables units_;
  int16_t Initializing = 0;
  HostDocumentPtr SwModel;
  HostSelectionManagerPtr SwSelMgr;

  // The showing in progress. A closed showing is kept until the next Show,
  // since the handler that closed it may still be running on its controls.
  std::unique_ptr<PropertiesControls> controls_;
  std::unique_ptr<DialogWindow> window_;
  std::unique_ptr<PropertiesControls> closed_controls_;
  std::unique_ptr<DialogWindow> closed_window_;
};

}  // namespace tarvenholm

#endif  // TARVENHOLM_UI_TARVENHOLM_DLG_H_
