/*
 * Implements the recording host: each override first writes its call to the shared log, then
 * answers from a public field that the test has set. Because documents, bodies and components made
 * by one RecordingAssembly share its log, the entries form one sequence across all of them.
 * Document calls outside the two that measuring needs are logged and then raise an error.
 */
#include "engine/testing/recording_host.h"

#include <sstream>

#include "base/error.h"

namespace tarvenholm {
namespace testing {

namespace {

// Stream formatting gives 1000 as "1000", where std::to_string would give "1000.000000". It keeps
// six significant digits, so densities that differ only beyond those look the same in the log.
std::string Number(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

}  // namespace

void RecordingDocument::GetMassProperties2(int32_t& status_out) {
  // Logs the value passed in before it is overwritten, so a test can see what the caller had set.
  log_->push_back(name_ + ".GetMassProperties2(" + std::to_string(status_out) +
                  ")");
  status_out = status;
}

double RecordingDocument::GetUserPreferenceDoubleValue(int16_t preference) {
  log_->push_back(name_ + ".GetUserPreferenceDoubleValue(" +
                  std::to_string(preference) + ")");
  return density;
}

// Logging comes before the throw, so the log still shows the call when the error is caught. It
// does not return, which is why the overrides below need no return value.
void RecordingDocument::Unexpected(const std::string& call) {
  log_->push_back(name_ + "." + call);
  throw Error(ErrorKind::kHostCall, "unexpected call " + call);
}

HostSelectionManagerPtr RecordingDocument::SelectionManager() {
  Unexpected("SelectionManager");
}
std::string RecordingDocument::GetTitle() { Unexpected("GetTitle"); }
HostConfigurationPtr RecordingDocument::GetActiveConfiguration() {
  Unexpected("GetActiveConfiguration");
}
int32_t RecordingDocument::GetFeatureCount() { Unexpected("GetFeatureCount"); }
HostFeaturePtr RecordingDocument::FeatureByPositionReverse(int32_t) {
  Unexpected("FeatureByPositionReverse");
}
HostFeaturePtr RecordingDocument::FeatureByPositionReverse(int16_t) {
  Unexpected("FeatureByPositionReverse");
}
bool RecordingDocument::SelectByID(const std::string&, const std::string&,
                                   int16_t, int16_t, int16_t) {
  Unexpected("SelectByID");
}
bool RecordingDocument::SelectByMark(const std::string&, const std::string&,
                                     int16_t, int16_t, int16_t, int16_t) {
  Unexpected("SelectByMark");
}
void RecordingDocument::EditSketch() { Unexpected("EditSketch"); }
void RecordingDocument::ClearSelection() { Unexpected("ClearSelection"); }
void RecordingDocument::Insert3DSketch() { Unexpected("Insert3DSketch"); }
void RecordingDocument::CreatePoint2(double&, double&, double&) {
  Unexpected("CreatePoint2");
}
void RecordingDocument::InsertCoordinateSystem(int16_t, int16_t, int16_t) {
  Unexpected("InsertCoordinateSystem");
}

std::vector<double> RecordingBody::GetMassProperties(double& density) {
  // The density is only logged; the answer does not depend on it.
  log_->push_back(name_ + ".GetMassProperties(" + Number(density) + ")");
  return properties;
}

std::string RecordingComponent::Name2() {
  log_->push_back(name_ + ".Name2");
  return name_;
}

int32_t RecordingComponent::GetSuppression() {
  log_->push_back(name_ + ".GetSuppression");
  return suppression;
}

void RecordingComponent::SetSuppression(int16_t state) {
  log_->push_back(name_ + ".SetSuppression(" + std::to_string(state) + ")");
  // The new state is stored, so a later GetSuppression reports it and it outlasts the walk.
  suppression = state;
}

std::vector<HostComponentPtr> RecordingComponent::GetChildren() {
  log_->push_back(name_ + ".GetChildren");
  return children;
}

HostDocumentPtr RecordingComponent::GetModelDoc() {
  log_->push_back(name_ + ".GetModelDoc");
  // A null document is passed on as it is, which lets a test play a leaf without one.
  return document;
}

HostBodyPtr RecordingComponent::GetBody() {
  log_->push_back(name_ + ".GetBody");
  return body;
}

std::vector<double> RecordingComponent::GetXform() {
  log_->push_back(name_ + ".GetXform");
  return xform;
}

std::shared_ptr<RecordingComponent> RecordingAssembly::Part(
    const std::string& name, const Vector3& centre, double volume,
    double mass) {
  auto part = std::make_shared<RecordingComponent>(name, log);
  part->document = std::make_shared<RecordingDocument>(name + ".doc", log);
  part->body = std::make_shared<RecordingBody>(name + ".body", log);
  // The walk reads volume at index 3 and mass at index 5, so the 0.0 at index 4 must stay to keep
  // mass in its place.
  part->body->properties = {centre.X, centre.Y, centre.Z, volume, 0.0, mass};
  return part;
}

// The result has no document or body. With an empty child list the walk would take it for a leaf
// and raise the missing document error.
std::shared_ptr<RecordingComponent> RecordingAssembly::Assembly(
    const std::string& name, std::vector<HostComponentPtr> children) {
  auto assembly = std::make_shared<RecordingComponent>(name, log);
  assembly->children = std::move(children);
  return assembly;
}

}  // namespace testing
}  // namespace tarvenholm
