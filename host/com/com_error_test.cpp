/*
 * Throws exceptions through Boundary, which has the try and catch of a COM method, then compares
 * the returned code and the error info left on the thread. GetErrorInfo hands the info over and
 * clears it, so each description is read once, right after the call that set it.
 */
#include "host/com/com_error.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "base/win32/com_ptr.h"
#include "base/win32/system_error.h"
#include "host/com/com_resources.h"

namespace tarvenholm {
namespace {

std::string ErrorInfoDescription() {
  ComPtr<IErrorInfo> info;
  // With no info set, GetErrorInfo returns S_FALSE, which is also a success code, hence the
  // comparison with S_OK.
  if (GetErrorInfo(0, info.Put()) != S_OK || !info) return "<none>";
  UniqueBstr description;
  info->GetDescription(description.Put());
  return BstrToUtf8(description.Get());
}

template <typename Raise>
HRESULT Boundary(Raise raise) {
  try {
    raise();
    return S_OK;
  } catch (...) {
    return HResultFromCurrentException();
  }
}

TEST(HResultFromCurrentExceptionTest,
     GivesTheCodeOfTheKindAndSetsTheErrorInfo) {
  struct Case {
    ErrorKind kind;
    FloatCause cause;
    HRESULT hr;
  };
  // The cause matters only for the kFloatingPoint rows, where it picks among three codes.
  const Case kCases[] = {
      {ErrorKind::kOverflow, FloatCause::kNone, DISP_E_OVERFLOW},
      {ErrorKind::kSubscript, FloatCause::kNone, DISP_E_BADINDEX},
      {ErrorKind::kTypeMismatch, FloatCause::kNone, DISP_E_TYPEMISMATCH},
      {ErrorKind::kFloatingPoint, FloatCause::kDivideByZero, DISP_E_DIVBYZERO},
      {ErrorKind::kFloatingPoint, FloatCause::kOverflow, DISP_E_OVERFLOW},
      {ErrorKind::kFloatingPoint, FloatCause::kInvalid, E_FAIL},
      {ErrorKind::kObjectRequired, FloatCause::kNone, E_POINTER},
      {ErrorKind::kHostCall, FloatCause::kNone, E_FAIL},
      {ErrorKind::kIo, FloatCause::kNone, E_FAIL},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    // Every row throws the same text, so info left from an earlier row could hide one that sets
    // none.
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(c.hr, Boundary([&] {
                throw Error(c.kind, "Could not total body 2 of 'Keel-1'.",
                            c.cause);
              }));
    EXPECT_EQ("Could not total body 2 of 'Keel-1'.", ErrorInfoDescription());
  }
}

TEST(HResultFromCurrentExceptionTest,
     PassesOnTheHostsCodeAndHandlesForeignExceptions) {
  // The kind kHostCall alone would give E_FAIL, so this result shows that the code carried by the
  // SystemError wins.
  EXPECT_EQ(RPC_E_DISCONNECTED, Boundary([] {
              throw SystemError(ErrorKind::kHostCall,
                                "Host call GetTitle failed: gone",
                                RPC_E_DISCONNECTED);
            }));
  EXPECT_EQ("Host call GetTitle failed: gone", ErrorInfoDescription());
  EXPECT_EQ(E_FAIL,
            Boundary([] { throw std::runtime_error("vector too long"); }));
  EXPECT_EQ("vector too long", ErrorInfoDescription());
  // An int has no message to pass on and reaches the last catch, which supplies a fixed text.
  EXPECT_EQ(E_UNEXPECTED, Boundary([] { throw 42; }));
  EXPECT_EQ("An unexpected error occurred.", ErrorInfoDescription());
}

}  // namespace
}  // namespace tarvenholm
