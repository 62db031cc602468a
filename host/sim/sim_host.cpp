/*
 * Records simulated host calls and decides which of them fail. FailCall, FailCallWith,
 * TruncateResult and ReturnNothing only append to the fault list; nothing happens until an
 * operation passes through Enter. Enter then either throws or returns a SimOutcome, which the
 * calling operation has to apply to its own result. A fault counts matching calls from the moment
 * it is added, so it must be set before the call it targets.
 */
#include "host/sim/sim_host.h"

#include <charconv>
#include <cmath>

namespace tarvenholm {

std::string SimCall::Text() const {
  return object + "." + operation + "(" + args + ")";
}

std::vector<std::string> SimHost::CallTexts() const {
  std::vector<std::string> texts;
  texts.reserve(calls_.size());
  for (const SimCall& call : calls_) texts.push_back(call.Text());
  return texts;
}

std::vector<std::string> SimHost::CallTexts(
    const std::string& operation) const {
  std::vector<std::string> texts;
  for (const SimCall& call : calls_) {
    if (call.operation == operation) texts.push_back(call.Text());
  }
  return texts;
}

void SimHost::FailCall(const std::string& operation, int nth,
                       const std::string& description,
                       const std::string& object) {
  FailCallWith(
      operation,
      Error(ErrorKind::kHostCall, operation + " failed: " + description), nth,
      object);
}

void SimHost::FailCallWith(const std::string& operation, const Error& error,
                           int nth, const std::string& object) {
  SimFault fault;
  fault.operation = operation;
  fault.object = object;
  fault.nth = nth;
  fault.action = SimFaultAction::kRaise;
  fault.error = error;
  faults_.push_back(fault);
}

void SimHost::TruncateResult(const std::string& operation, size_t length,
                             int nth, const std::string& object) {
  SimFault fault;
  fault.operation = operation;
  fault.object = object;
  fault.nth = nth;
  fault.action = SimFaultAction::kTruncate;
  fault.length = length;
  faults_.push_back(fault);
}

void SimHost::ReturnNothing(const std::string& operation, int nth,
                            const std::string& object) {
  SimFault fault;
  fault.operation = operation;
  fault.object = object;
  fault.nth = nth;
  fault.action = SimFaultAction::kReturnNothing;
  faults_.push_back(fault);
}

SimOutcome SimHost::Enter(const std::string& kind, const std::string& object,
                          const std::string& operation,
                          const std::string& args) {
  // The record and the last component are updated before a fault can throw, so a failed call shows
  // up in both.
  if (recording_) calls_.push_back(SimCall{kind, object, operation, args});
  if (kind == "component") last_component_ = object;
  SimOutcome outcome;
  // Every matching fault counts the call, so several faults on one
  // operation keep their own counts; the first that fires decides.
  const SimFault* fired = nullptr;
  for (SimFault& fault : faults_) {
    if (fault.operation != operation) continue;
    if (!fault.object.empty() && fault.object != object) continue;
    ++fault.seen;
    // With nth = 2, the first match sets seen to 1 and passes, the second fires, and later ones
    // pass again.
    if (fired == nullptr && (fault.nth == 0 || fault.nth == fault.seen)) {
      fired = &fault;
    }
  }
  if (fired == nullptr) return outcome;
  switch (fired->action) {
    case SimFaultAction::kRaise:
      // This throws a copy, so the stored error stays intact for a fault that fires on every call.
      throw fired->error;
    case SimFaultAction::kTruncate:
      // Only the length is handed on; the array does not exist yet at this point.
      outcome.truncate_to = fired->length;
      break;
    case SimFaultAction::kReturnNothing:
      outcome.return_nothing = true;
      break;
  }
  return outcome;
}

std::string SimArg(const std::string& value) { return "\"" + value + "\""; }

// The explicit std::string selects the overload above; passing the pointer on unchanged would
// recurse endlessly.
std::string SimArg(const char* value) { return SimArg(std::string(value)); }

std::string SimArg(double value) {
  // The shortest form of a double needs at most 24 characters, so the buffer cannot run out.
  // to_chars writes no terminator, hence the end pointer below.
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string SimArg(int64_t value) { return std::to_string(value); }

}  // namespace tarvenholm
