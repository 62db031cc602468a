// The context every simulated host object shares: the call record, in call
// order, and the fault table that makes chosen operations fail on demand.
//
// Each operation of a simulated object first calls SimHost::Enter with its
// own name, the object it runs on and its arguments. Enter appends the call to
// the record (while recording is on) and consults the fault table; a matching
// fault either raises its error or shapes the operation's result (an array cut
// short, nothing instead of an object).

#ifndef TARVENHOLM_HOST_SIM_SIM_HOST_H_
#define TARVENHOLM_HOST_SIM_SIM_HOST_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"

namespace tarvenholm {

// One host operation as it was called.
struct SimCall {
  std::string kind;       // "component", "document", "feature", ...
  std::string object;     // the object's name: Name2, title, feature name, ...
  std::string operation;  // "GetSuppression", "SelectByID", "Name" ...
  std::string args;       // the arguments as written: "\"Point1\", 0, 0, 0"

  // "object.operation(args)", e.g. "Hull-1.SetSuppression(2)".
  std::string Text() const;
};

// What a fault does to the call it matches.
enum class SimFaultAction {
  kRaise,          // raises the fault's error
  kTruncate,       // an array result keeps only its first `length` elements
  kReturnNothing,  // an object result is nothing (a null pointer)
};

struct SimFault {
  std::string operation;
  std::string object;  // empty: any object
  int nth = 0;         // 1-based count of matching calls; 0: every call
  SimFaultAction action = SimFaultAction::kRaise;
  Error error{ErrorKind::kHostCall, ""};
  size_t length = 0;
  int seen = 0;  // matching calls so far
};

// How a call that was let through must shape its result.
struct SimOutcome {
  std::optional<size_t> truncate_to;
  bool return_nothing = false;
};

class SimHost {
 public:
  // --- call record ---
  // On by default. Calls made while it is off are not recorded; faults
  // still match and count them.
  void SetRecording(bool on) { recording_ = on; }
  bool Recording() const { return recording_; }
  const std::vector<SimCall>& Calls() const { return calls_; }
  // Each call's Text(), in call order.
  std::vector<std::string> CallTexts() const;
  // Only the calls of `operation`, as Text().
  std::vector<std::string> CallTexts(const std::string& operation) const;
  void ClearCalls() { calls_.clear(); }
  // The name of the component the latest component operation ran on, kept
  // with recording off too: where an error raised from what that call
  // returned (a state or child count out of range, a non-finite figure of
  // its body) came from. Empty before any.
  const std::string& LastComponent() const { return last_component_; }
  // The component whose own figures (its placement, its body's mass
  // properties) were not finite, as the binding refused them; empty when
  // none was. A floating-point error without it came from the add-in's own
  // arithmetic, which no single component is to blame for.
  const std::string& NonFiniteComponent() const {
    return non_finite_component_;
  }
  void NoteNonFinite() { non_finite_component_ = last_component_; }

  // --- faults ---
  // The operation fails with kHostCall and the message
  // "<operation> failed: <description>" (on `object` only when it is not
  // empty; on the nth matching call only when nth > 0, else every time).
  void FailCall(
      const std::string& operation, int nth = 0,
      const std::string& description = "the simulated host refused the call.",
      const std::string& object = "");
  // The operation raises `error` instead: a result of the wrong kind
  // (kTypeMismatch), a NaN the binding rejects (kFloatingPoint), ...
  void FailCallWith(const std::string& operation, const Error& error,
                    int nth = 0, const std::string& object = "");
  // An array result (GetChildren, GetXform, GetMassProperties) keeps only
  // its first `length` elements.
  void TruncateResult(const std::string& operation, size_t length, int nth = 0,
                      const std::string& object = "");
  // An object result (GetModelDoc, GetBody, GetRootComponent,
  // GetSelectedObject2, ...) is nothing.
  void ReturnNothing(const std::string& operation, int nth = 0,
                     const std::string& object = "");
  void ClearFaults() { faults_.clear(); }

  // Called at the top of every simulated operation: records the call and
  // raises or shapes it as the first matching fault says.
  SimOutcome Enter(const std::string& kind, const std::string& object,
                   const std::string& operation, const std::string& args);

 private:
  bool recording_ = true;
  std::vector<SimCall> calls_;
  std::vector<SimFault> faults_;
  std::string last_component_;
  std::string non_finite_component_;
};

// Arguments as the call record writes them: strings in double quotes,
// integers in decimal, doubles in their shortest exact form, joined by ", ".
std::string SimArg(const std::string& value);
std::string SimArg(const char* value);
std::string SimArg(double value);
std::string SimArg(int64_t value);
inline std::string SimArg(int32_t value) { return SimArg(int64_t{value}); }
inline std::string SimArg(int16_t value) { return SimArg(int64_t{value}); }

inline std::string SimArgs() { return ""; }
template <typename T>
std::string SimArgs(const T& first) {
  return SimArg(first);
}
template <typename T, typename... Rest>
std::string SimArgs(const T& first, const Rest&... rest) {
  return SimArg(first) + ", " + SimArgs(rest...);
}

}  // namespace tarvenholm

#endif  // TARVENHOLM_HOST_SIM_SIM_HOST_H_
