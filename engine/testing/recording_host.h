// A small recording host for tests of the engine: components, documents and
// bodies that answer from fields and write each call, with its arguments,
// into one shared log, so tests can check the order and absence of calls.

#ifndef TARVENHOLM_ENGINE_TESTING_RECORDING_HOST_H_
#define TARVENHOLM_ENGINE_TESTING_RECORDING_HOST_H_

#include <memory>
#include <string>
#include <vector>

#include "base/geometry.h"
#include "host/host.h"

namespace tarvenholm {
namespace testing {

using CallLog = std::vector<std::string>;

class RecordingDocument : public HostDocument {
 public:
  RecordingDocument(std::string name, std::shared_ptr<CallLog> log)
      : name_(std::move(name)), log_(std::move(log)) {}

  // What the document answers.
  int32_t status = 0;
  double density = 1000.0;

  void GetMassProperties2(int32_t& status_out) override;
  double GetUserPreferenceDoubleValue(int16_t preference) override;

  // The rest is not used by the engine; each call is logged and fails.
  HostSelectionManagerPtr SelectionManager() override;
  std::string GetTitle() override;
  HostConfigurationPtr GetActiveConfiguration() override;
  int32_t GetFeatureCount() override;
  HostFeaturePtr FeatureByPositionReverse(int32_t position) override;
  HostFeaturePtr FeatureByPositionReverse(int16_t position) override;
  bool SelectByID(const std::string&, const std::string&, int16_t, int16_t,
                  int16_t) override;
  bool SelectByMark(const std::string&, const std::string&, int16_t, int16_t,
                    int16_t, int16_t) override;
  void EditSketch() override;
  void ClearSelection() override;
  void Insert3DSketch() override;
  void CreatePoint2(double&, double&, double&) override;
  void InsertCoordinateSystem(int16_t, int16_t, int16_t) override;

 private:
  [[noreturn]] void Unexpected(const std::string& call);
  std::string name_;
  std::shared_ptr<CallLog> log_;
};

class RecordingBody : public HostBody {
 public:
  RecordingBody(std::string name, std::shared_ptr<CallLog> log)
      : name_(std::move(name)), log_(std::move(log)) {}

  std::vector<double> properties;

  std::vector<double> GetMassProperties(double& density) override;

 private:
  std::string name_;
  std::shared_ptr<CallLog> log_;
};

class RecordingComponent : public HostComponent {
 public:
  RecordingComponent(std::string name, std::shared_ptr<CallLog> log)
      : name_(std::move(name)), log_(std::move(log)) {}

  int32_t suppression = kResolved;
  std::vector<HostComponentPtr> children;
  std::shared_ptr<RecordingDocument> document;
  std::shared_ptr<RecordingBody> body;
  std::vector<double> xform = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

  std::string Name2() override;
  int32_t GetSuppression() override;
  void SetSuppression(int16_t state) override;
  std::vector<HostComponentPtr> GetChildren() override;
  HostDocumentPtr GetModelDoc() override;
  HostBodyPtr GetBody() override;
  std::vector<double> GetXform() override;

 private:
  std::string name_;
  std::shared_ptr<CallLog> log_;
};

// Builds components into one log. A part gets a document "<name>.doc" and a
// body "<name>.body" whose mass properties are centre (x, y, z), volume and
// mass, with a surface area of 0 at element 4.
class RecordingAssembly {
 public:
  std::shared_ptr<CallLog> log = std::make_shared<CallLog>();

  std::shared_ptr<RecordingComponent> Part(const std::string& name,
                                           const Vector3& centre, double volume,
                                           double mass);
  std::shared_ptr<RecordingComponent> Assembly(
      const std::string& name, std::vector<HostComponentPtr> children);
};

}  // namespace testing
}  // namespace tarvenholm

#endif  // TARVENHOLM_ENGINE_TESTING_RECORDING_HOST_H_
