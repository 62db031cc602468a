// The add-in's one error type. The core raises it and never catches it: an
// error ends the operation in progress at that step, and nothing done before
// it is undone. Only the boundaries (a COM method, a dialog handler, the
// console host) catch it and present its message.

#ifndef TARVENHOLM_BASE_ERROR_H_
#define TARVENHOLM_BASE_ERROR_H_

#include <stdexcept>
#include <string>

namespace tarvenholm {

enum class ErrorKind {
  kOverflow,        // a 16-bit count, index or setting left its range
  kSubscript,       // an index outside an array's bounds
  kTypeMismatch,    // a value of the wrong kind, or text that is not a number
  kFloatingPoint,   // an invalid operation, division by zero or overflow
  kObjectRequired,  // "nothing" where an object is needed
  kHostCall,        // a host operation failed; the message holds its text
  kBadInput,        // a file, setting or argument that cannot be used
  kIo,              // reading or writing a file failed
};

// The IEEE 754 exception behind a floating-point error.
enum class FloatCause { kNone, kInvalid, kDivideByZero, kOverflow };

class Error : public std::runtime_error {
 public:
  Error(ErrorKind kind, const std::string& message,
        FloatCause cause = FloatCause::kNone)
      : std::runtime_error(message), kind_(kind), cause_(cause) {}

  ErrorKind kind() const { return kind_; }
  FloatCause cause() const { return cause_; }

 private:
  ErrorKind kind_;
  FloatCause cause_;
};

// A short name of the kind for messages and logs: "overflow",
// "subscript out of range", "type mismatch", ...
const char* ErrorKindName(ErrorKind kind);
// "invalid operation", "division by zero", "overflow" or "".
const char* FloatCauseName(FloatCause cause);

}  // namespace tarvenholm

#endif  // TARVENHOLM_BASE_ERROR_H_
