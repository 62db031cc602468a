/*
 * Checks the COM binding by putting fake dispatch objects in the host's place and comparing what
 * comes through the wrappers with what the fakes were told to return. The fixture links an
 * application, a document, a configuration and a component, so a test can program one fake and
 * then reach it by the same path as a real caller. The tests cover the conversion of results,
 * argument types and by-reference values, error texts, name lookups and the count of held objects.
 * Where a test runs a table of cases, SCOPED_TRACE tells which one failed.
 */
#include "host/com/com_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

#include "base/error.h"
#include "base/win32/system_error.h"
#include "host/com/com_error.h"
#include "host/com/com_resources.h"
#include "host/com/testing/fake_dispatch.h"

namespace tarvenholm {
namespace {

// A host application whose active document's configuration has `component`
// as its root, so a test reaches a component through the binding itself.
class ComHostTest : public ::testing::Test {
 protected:
  // Links the fakes into the path application, document, configuration, component. The members
  // keep the fakes, so a test can still change what one returns after host_ has been made.
  ComHostTest()
      : app_(FakeDispatch::Create(true)),
        doc_(FakeDispatch::Create()),
        config_(FakeDispatch::Create()),
        component_(FakeDispatch::Create()) {
    app_->SetActiveDoc(doc_.Get());
    doc_->ReturnsObject("GetActiveConfiguration", config_.Get());
    config_->ReturnsObject("GetRootComponent", component_.Get());
    host_ = MakeComHostApplication(ComPtr<IHostAppDispatch>(app_.Get()));
  }

  // Reads the active document anew and makes a new wrapper on each call. A test that depends on
  // one wrapper, such as the one on name lookups, has to keep the result in a variable.
  HostDocumentPtr Document() { return host_->ActiveDoc(); }
  // The document and configuration wrappers are temporaries that end with this statement, so only
  // the component's wrapper is left. The test that counts held objects relies on this.
  HostComponentPtr Component() {
    return Document()->GetActiveConfiguration()->GetRootComponent();
  }

  ComPtr<FakeDispatch> app_, doc_, config_, component_;
  // Declared last, so it is destroyed first and lets go of the application while the fakes are
  // still held by the members above.
  std::shared_ptr<HostApplication> host_;
};

// Runs `call` and returns the error it raised.
std::optional<Error> RaisedBy(const std::function<void()>& call) {
  try {
    call();
  } catch (const Error& error) {
    // The copy is a plain Error even when a SystemError was thrown, so the host's own code is lost
    // here. A test that needs that code catches SystemError itself. Exceptions of other types pass
    // through and fail the test.
    return error;
  }
  return std::nullopt;
}

void ExpectError(const std::function<void()>& call, ErrorKind kind,
                 const std::string& message) {
  std::optional<Error> error = RaisedBy(call);
  // Must be an ASSERT, since the lines below read the optional. It leaves only this helper, so the
  // calling test goes on with its next case.
  ASSERT_TRUE(error.has_value()) << "no error; expected " << message;
  EXPECT_EQ(kind, error->kind());
  EXPECT_EQ(message, error->what());
}

// The result points at the array field inside the argument and copies nothing, so the argument
// must outlive it. For a VT_ARRAY | VT_R8 variant the type becomes VT_BYREF | VT_ARRAY | VT_R8.
UniqueVariant ArrayByRef(const VARIANT& array) {
  // VT_BYREF | VT_ARRAY | VT_R8: the pointer is to the caller's SAFEARRAY*.
  UniqueVariant v;
  V_VT(v.Get()) = VT_BYREF | V_VT(&array);
  V_ARRAYREF(v.Get()) = const_cast<SAFEARRAY**>(&V_ARRAY(&array));
  return v;
}

TEST_F(ComHostTest, ReadsEachFormOfAnArrayOfNumbers) {
  UniqueVariant r8 = DoubleArray({1.5, -2, 3});
  // The elements have three different number types, Double, Long and VT_R4, so each has to be
  // converted on its own. The values are exact in binary, which allows the comparison with ==
  // below.
  UniqueVariant one = VariantDouble(1.5), two = VariantLong(-2);
  UniqueVariant three;
  V_VT(three.Get()) = VT_R4;
  V_R4(three.Get()) = 3;
  UniqueVariant mixed = VariantArray({one.Get(), two.Get(), three.Get()});
  UniqueVariant by_variant_ref = ByRef(mixed.Get());
  UniqueVariant by_array_ref = ArrayByRef(*r8.Get());
  const struct {
    const char* form;
    const VARIANT* value;
  } kCases[] = {
      {"VT_ARRAY|VT_R8", r8.Get()},
      {"VT_ARRAY|VT_VARIANT", mixed.Get()},
      {"VT_BYREF|VT_VARIANT", by_variant_ref.Get()},
      {"VT_BYREF|VT_ARRAY|VT_R8", by_array_ref.Get()},
  };
  // All four forms must give the same vector: a plain array, an array of variants, and each of the
  // two kinds of reference.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.form);
    component_->Returns("GetXform", *c.value);
    EXPECT_EQ((std::vector<double>{1.5, -2, 3}), Component()->GetXform());
  }
}

TEST_F(ComHostTest, RejectsArraysOfNumbersOfTheWrongKind) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Text that looks like a number must still be refused: an element holding "1.5" is a String, not
  // 1.5.
  UniqueVariant text = VariantString("1.5");
  UniqueVariant one = VariantDouble(1);
  UniqueVariant infinite = VariantDouble(inf);
  UniqueVariant strings = VariantArray({one.Get(), text.Get()});
  // One BSTR element, left null. The type of the array alone must cause the refusal, so its
  // content does not matter. The variant below takes the array over.
  SAFEARRAY* bstrs = SafeArrayCreateVector(VT_BSTR, 0, 1);
  UniqueVariant string_array;
  V_VT(string_array.Get()) = VT_ARRAY | VT_BSTR;
  V_ARRAY(string_array.Get()) = bstrs;
  UniqueVariant empty;
  // The two values that are not finite arrive by different routes, NaN in an array of doubles and
  // infinity in an array of variants, so both ways of reading must make the check.
  UniqueVariant with_nan = DoubleArray({1, nan});
  UniqueVariant with_inf = VariantArray({one.Get(), infinite.Get()});
  const struct {
    const VARIANT* value;
    ErrorKind kind;
    const char* message;
  } kCases[] = {
      {empty.Get(), ErrorKind::kTypeMismatch,
       "GetXform returned a value of type Empty where an array of numbers was "
       "expected."},
      {one.Get(), ErrorKind::kTypeMismatch,
       "GetXform returned a value of type Double where an array of numbers was "
       "expected."},
      {string_array.Get(), ErrorKind::kTypeMismatch,
       "GetXform returned a value of type String() where an array of numbers "
       "was expected."},
      {strings.Get(), ErrorKind::kTypeMismatch,
       "GetXform returned an array holding a value of type String where a "
       "number was expected."},
      {with_nan.Get(), ErrorKind::kFloatingPoint,
       "GetXform returned a number that is not finite."},
      {with_inf.Get(), ErrorKind::kFloatingPoint,
       "GetXform returned a number that is not finite."},
  };
  // The first three cases fail on the type of the returned value itself. The fourth is an
  // acceptable array whose second element is wrong, which is why its message speaks of an array
  // holding a String.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.message);
    component_->Returns("GetXform", *c.value);
    ExpectError([&] { Component()->GetXform(); }, c.kind, c.message);
  }
  // The table compares only kind and message, so the cause of the floating point error is checked
  // separately, for the NaN case.
  component_->Returns("GetXform", *with_nan.Get());
  EXPECT_EQ(FloatCause::kInvalid,
            RaisedBy([&] { Component()->GetXform(); })->cause());
}

TEST_F(ComHostTest, ReadsEachFormOfAnArrayOfObjects) {
  ComPtr<FakeDispatch> a = FakeDispatch::Create(), b = FakeDispatch::Create();
  a->ReturnsString("Name2", "Hull-1");
  b->ReturnsString("Name2", "Keel-1");
  UniqueVariant va = VariantObject(a.Get()), vb = VariantObject(b.Get());
  // Three ways to say that there is no object: an Empty variant, a Null one and an object variant
  // with a null pointer.
  UniqueVariant empty, null_value, null_object = VariantObject(nullptr);
  V_VT(null_value.Get()) = VT_NULL;
  UniqueVariant variants = VariantArray(
      {va.Get(), empty.Get(), vb.Get(), null_value.Get(), null_object.Get()});
  // The same five places as in the variant array, so one set of expectations fits every form. A
  // null pointer is the only way to leave a place empty in an array of this type.
  UniqueVariant dispatches =
      DispatchArray({a.Get(), nullptr, b.Get(), nullptr, nullptr});
  UniqueVariant by_ref = ByRef(dispatches.Get());
  const struct {
    const char* form;
    const VARIANT* value;
  } kCases[] = {
      {"VT_ARRAY|VT_VARIANT", variants.Get()},
      {"VT_ARRAY|VT_DISPATCH", dispatches.Get()},
      {"VT_BYREF|VT_VARIANT", by_ref.Get()},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.form);
    component_->Returns("GetChildren", *c.value);
    std::vector<HostComponentPtr> children = Component()->GetChildren();
    // The places without an object are kept as null entries. If they were skipped, the size would
    // be 2 and "Keel-1" would move from index 2 to index 1.
    ASSERT_EQ(5u, children.size());
    EXPECT_EQ("Hull-1", children[0]->Name2());
    EXPECT_EQ(nullptr, children[1]);
    EXPECT_EQ("Keel-1", children[2]->Name2());
    EXPECT_EQ(nullptr, children[3]);
    EXPECT_EQ(nullptr, children[4]);
  }
  // An array without elements is a valid answer and gives an empty vector, whereas a variant that
  // is Empty is refused in the next test.
  UniqueVariant none = DispatchArray({});
  component_->Returns("GetChildren", *none.Get());
  EXPECT_TRUE(Component()->GetChildren().empty());
}

TEST_F(ComHostTest, RejectsArraysOfObjectsOfTheWrongKind) {
  ComPtr<FakeDispatch> child = FakeDispatch::Create();
  // A single object is not taken as an array of one.
  UniqueVariant object = VariantObject(child.Get());
  UniqueVariant empty;
  UniqueVariant numbers = DoubleArray({1, 2});
  UniqueVariant number = VariantLong(7);
  // The first element is a good object and the second a Long. The whole call must fail; the caller
  // does not get a list with the first child alone.
  UniqueVariant holding_number = VariantArray({object.Get(), number.Get()});
  const struct {
    const VARIANT* value;
    const char* message;
  } kCases[] = {
      {empty.Get(),
       "GetChildren returned a value of type Empty where an array of objects "
       "was expected."},
      {object.Get(),
       "GetChildren returned a value of type Object where an array of objects "
       "was expected."},
      {numbers.Get(),
       "GetChildren returned a value of type Double() where an array of "
       "objects was expected."},
      {holding_number.Get(),
       "GetChildren returned an array holding a value of type Long where an "
       "object was expected."},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.message);
    component_->Returns("GetChildren", *c.value);
    ExpectError([&] { Component()->GetChildren(); }, ErrorKind::kTypeMismatch,
                c.message);
  }
}

TEST_F(ComHostTest, ReadsNothingAsNullAndRejectsANonObject) {
  UniqueVariant empty, null_value, null_object = VariantObject(nullptr);
  V_VT(null_value.Get()) = VT_NULL;
  for (const VARIANT* nothing :
       {empty.Get(), null_value.Get(), null_object.Get()}) {
    SCOPED_TRACE(V_VT(nothing));
    component_->Returns("GetBody", *nothing);
    EXPECT_EQ(nullptr, Component()->GetBody());
  }
  // A Long of 0 is not taken for a null object: the type decides, not the value.
  component_->ReturnsLong("GetBody", 0);
  ExpectError([&] { Component()->GetBody(); }, ErrorKind::kTypeMismatch,
              "GetBody returned a value of type Long where an object was "
              "expected.");
  // The active document comes through the function table and not as a variant, so its null case
  // needs a check of its own.
  app_->SetActiveDoc(nullptr);
  EXPECT_EQ(nullptr, host_->ActiveDoc());
}

TEST_F(ComHostTest, ConvertsNumbersOfAnyTypeWithARangeCheck) {
  // value is a double for every type and is cast to the field that type uses. converted is empty
  // where an error is expected; otherwise kind and message are not read.
  struct Case {
    VARTYPE type;
    double value;
    std::optional<int32_t> converted;
    ErrorKind kind;
    const char* message;
  };
  // A Long ends at 2147483647 and -2147483648, so 3e9 and -3e9 lie outside on either side. VT_I8
  // with 0 shows that the wider type is accepted as long as its value fits.
  const Case kCases[] = {
      {VT_I2, 2, 2, {}, ""},
      {VT_UI1, 1, 1, {}, ""},
      {VT_R8, 2, 2, {}, ""},
      {VT_I8, 0, 0, {}, ""},
      {VT_I8, 3e9, std::nullopt, ErrorKind::kOverflow,
       "GetSuppression returned 3000000000, which is outside the range of a "
       "Long."},
      {VT_R8, -3e9, std::nullopt, ErrorKind::kOverflow,
       "GetSuppression returned -3000000000, which is outside the range of a "
       "Long."},
      {VT_BSTR, 0, std::nullopt, ErrorKind::kTypeMismatch,
       "GetSuppression returned a value of type String where a number was "
       "expected."},
      {VT_DISPATCH, 0, std::nullopt, ErrorKind::kTypeMismatch,
       "GetSuppression returned a value of type Object where a number was "
       "expected."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.value));
    UniqueVariant value;
    switch (c.type) {
      case VT_I2:
        V_I2(value.Get()) = static_cast<SHORT>(c.value);
        break;
      case VT_UI1:
        V_UI1(value.Get()) = static_cast<BYTE>(c.value);
        break;
      case VT_R8:
        V_R8(value.Get()) = c.value;
        break;
      case VT_I8:
        V_I8(value.Get()) = static_cast<LONGLONG>(c.value);
        break;
      case VT_BSTR:
        // Holds the digit 2, yet must be refused as a String: text is not parsed into a number.
        // The value column is not used for this case.
        value = VariantString("2");
        break;
      case VT_DISPATCH:
        value = VariantObject(nullptr);
        break;
    }
    // Set after the field has been written, since the plain number cases start from an Empty
    // variant. For the string and object cases it repeats the type they already have.
    V_VT(value.Get()) = c.type;
    component_->Returns("GetSuppression", *value.Get());
    if (c.converted) {
      EXPECT_EQ(*c.converted, Component()->GetSuppression());
    } else {
      ExpectError([&] { Component()->GetSuppression(); }, c.kind, c.message);
    }
  }
}

TEST_F(ComHostTest, PassesArgumentsWithTheirWidthAndReadsBackByReference) {
  doc_->On("GetMassProperties2", [](FakeInvocation& call) {
    // The fake refuses an argument that is not a reference to a Long. If the wrapper sent a plain
    // VT_I4, the call would fail here and not just leave status at 0.
    if (V_VT(call.args[0]) != (VT_BYREF | VT_I4)) return DISP_E_TYPEMISMATCH;
    *V_I4REF(call.args[0]) = 3;
    V_VT(call.result) = VT_EMPTY;
    return S_OK;
  });
  int32_t status = 0;
  Document()->GetMassProperties2(status);
  EXPECT_EQ(3, status);

  ComPtr<FakeDispatch> body = FakeDispatch::Create();
  component_->ReturnsObject("GetBody", body.Get());
  body->On("GetMassProperties", [](FakeInvocation& call) {
    if (V_VT(call.args[0]) != (VT_BYREF | VT_R8)) return DISP_E_TYPEMISMATCH;
    *V_R8REF(call.args[0]) *= 2;
    // Release gives the array to the caller's result, so the local variant no longer owns it when
    // the lambda returns.
    UniqueVariant result = DoubleArray({0, 0, 0, 1, 0, 1000});
    *call.result = result.Release();
    return S_OK;
  });
  double density = 1000;
  // density goes in as 1000, the fake doubles it in place, and 2000 must come back, which shows
  // that the variable is passed in both directions. The six numbers arrive separately as the
  // return value.
  EXPECT_EQ(6u, Component()->GetBody()->GetMassProperties(density).size());
  EXPECT_EQ(2000, density);

  ComPtr<FakeDispatch> selection = FakeDispatch::Create();
  doc_->ReturnsObject("SelectionManager", selection.Get());
  selection->On("GetSelectedObjectType", [](FakeInvocation& call) {
    if (V_VT(call.args[0]) != (VT_BYREF | VT_I2)) return DISP_E_TYPEMISMATCH;
    *V_I2REF(call.args[0]) += 1;
    V_VT(call.result) = VT_I4;
    V_I4(call.result) = kSelectionTypeComponent;
    return S_OK;
  });
  // Starts at 1 and comes back as 2, because the fake adds one through the reference.
  int16_t index = 1;
  EXPECT_EQ(kSelectionTypeComponent,
            Document()->SelectionManager()->GetSelectedObjectType(index));
  EXPECT_EQ(2, index);

  doc_->ReturnsNothing("CreatePoint2");
  double x = 1, y = 2, z = 3;
  Document()->CreatePoint2(x, y, z);
  doc_->ReturnsNothing("FeatureByPositionReverse");
  // The typed literals choose the overload: int16_t must travel as VT_I2 and int32_t as VT_I4. The
  // table below finds them as calls 0 and 1 of the same name. With nothing returned, both give a
  // null feature and no error.
  Document()->FeatureByPositionReverse(int16_t{0});
  Document()->FeatureByPositionReverse(int32_t{1});
  doc_->ReturnsBoolean("SelectByID", true);
  EXPECT_TRUE(Document()->SelectByID("COV_Helper", "SKETCH", 0, 0, 0));

  // types lists the arguments in the order of the signature. IDispatch itself passes them last
  // first, so a mix-up in that reversal would show here where the types differ.
  const struct {
    const char* name;
    size_t call;
    std::vector<VARTYPE> types;
  } kCalls[] = {
      {"CreatePoint2",
       0,
       {VT_BYREF | VT_R8, VT_BYREF | VT_R8, VT_BYREF | VT_R8}},
      {"FeatureByPositionReverse", 0, {VT_I2}},
      {"FeatureByPositionReverse", 1, {VT_I4}},
      {"SelectByID", 0, {VT_BSTR, VT_BSTR, VT_I2, VT_I2, VT_I2}},
  };
  for (const auto& c : kCalls) {
    SCOPED_TRACE(c.name);
    auto calls = doc_->CallsOf(c.name);
    ASSERT_GT(calls.size(), c.call);
    EXPECT_EQ(c.types, calls[c.call]->types);
    // Both flags together let the host have the member either as a method or as a property that is
    // read.
    EXPECT_EQ(DISPATCH_METHOD | DISPATCH_PROPERTYGET, calls[c.call]->flags);
  }
  // All three arguments have the same type, so only the values can show their order: x, which is
  // 1, must be at index 0 and z, which is 3, at index 2.
  const FakeCall& point = *doc_->CallsOf("CreatePoint2")[0];
  EXPECT_EQ(1, V_R8(point.values[0].Get()));
  EXPECT_EQ(3, V_R8(point.values[2].Get()));
}

TEST_F(ComHostTest, ReadsAndWritesAFeatureNameAsAProperty) {
  ComPtr<FakeDispatch> feature = FakeDispatch::Create();
  doc_->ReturnsObject("FeatureByPositionReverse", feature.Get());
  // The bytes C3 A9 are the UTF-8 form of U+00E9, so the name has to go to UTF-16 in the fake and
  // come back unchanged.
  feature->ReturnsString("Name", "Sk\xC3\xA9tch1");
  HostFeaturePtr found = Document()->FeatureByPositionReverse(int32_t{0});
  EXPECT_EQ("Sk\xC3\xA9tch1", found->Name());
  found->Name("Center of Volume \xE2\x82\xAC");

  auto calls = feature->CallsOf("Name");
  ASSERT_EQ(2u, calls.size());
  EXPECT_EQ(DISPATCH_METHOD | DISPATCH_PROPERTYGET, calls[0]->flags);
  EXPECT_FALSE(calls[0]->property_put);
  // The write must carry the put flag alone. The read before it carries the method and get flags,
  // though both use the member Name.
  EXPECT_EQ(DISPATCH_PROPERTYPUT, calls[1]->flags);
  EXPECT_TRUE(calls[1]->property_put);
  ASSERT_EQ(std::vector<VARTYPE>{VT_BSTR}, calls[1]->types);
  // The three UTF-8 bytes E2 82 AC must reach the host as the one UTF-16 unit 20AC.
  EXPECT_STREQ(L"Center of Volume \u20AC", V_BSTR(calls[1]->values[0].Get()));
}

TEST_F(ComHostTest, AFailedCallNamesTheOperationAndCarriesTheHostsText) {
  // The call itself fails with DISP_E_EXCEPTION, while the exception record carries E_ABORT. The
  // record's code and text are the ones that must reach the caller.
  doc_->Fails("GetTitle", DISP_E_EXCEPTION, "The document is closed.", E_ABORT);
  try {
    Document()->GetTitle();
    // Does not throw, so a GetTitle that wrongly succeeds is reported here and the handler is
    // passed over.
    ADD_FAILURE() << "GetTitle did not fail";
  } catch (const SystemError& error) {
    EXPECT_EQ(ErrorKind::kHostCall, error.kind());
    EXPECT_STREQ("Host call GetTitle failed: The document is closed.",
                 error.what());
    // The boundary hands the host's own code back.
    EXPECT_EQ(E_ABORT, HResultForError(error));
  }

  // Without a description from the host, the message falls back on the code in hexadecimal and the
  // system's text for it.
  doc_->Fails("GetTitle", RPC_E_DISCONNECTED);
  ExpectError([&] { Document()->GetTitle(); }, ErrorKind::kHostCall,
              "Host call GetTitle failed: 0x80010108 (" +
                  SystemMessage(RPC_E_DISCONNECTED) + ")");

  // A member the object lacks fails at the name look-up.
  ExpectError([&] { Document()->EditSketch(); }, ErrorKind::kHostCall,
              "Host call EditSketch failed: 0x80020006 (" +
                  SystemMessage(DISP_E_UNKNOWNNAME) + ")");

  // The active document has its own error path in ComApplication, which must word its message in
  // the same form as the calls by name.
  app_->SetActiveDocFailure(E_ACCESSDENIED);
  ExpectError([&] { host_->ActiveDoc(); }, ErrorKind::kHostCall,
              "Host call ActiveDoc failed: 0x80070005 (" +
                  SystemMessage(E_ACCESSDENIED) + ")");
}

TEST_F(ComHostTest, LooksUpEachNameOncePerObjectAndReadsActiveDocByItsSlot) {
  doc_->ReturnsString("GetTitle", "Yacht.SLDASM");
  HostDocumentPtr document = Document();
  EXPECT_EQ("Yacht.SLDASM", document->GetTitle());
  EXPECT_EQ("Yacht.SLDASM", document->GetTitle());
  // Two reads through one wrapper need one lookup, because the wrapper keeps the id it found.
  // Calling Document() twice would make two wrappers and spoil the count.
  EXPECT_EQ(1, doc_->IdLookups("GetTitle"));
  EXPECT_EQ(1, app_->active_doc_reads());
  EXPECT_EQ(0, app_->IdLookups("ActiveDoc"));
  // ActiveDoc must leave no trace among the calls by name: it is read once through the function
  // table and not looked up.
  EXPECT_TRUE(app_->calls().empty());
}

TEST_F(ComHostTest, RegistersTheCallbackObjectAndTheMenusWithTheirArguments) {
  app_->ReturnsBoolean("SetAddinCallbackInfo", true);
  app_->ReturnsLong("AddMenu", 0);
  app_->ReturnsBoolean("AddMenuItem2", true);
  app_->ReturnsBoolean("RemoveMenu", true);
  ComPtr<FakeDispatch> addin = FakeDispatch::Create();
  ComAddinCallbacks callbacks(addin.Get());
  EXPECT_TRUE(host_->SetAddinCallbackInfo(0x12345678, callbacks, 77));
  host_->AddMenu(kAssemblyDocumentType, "Quorvel", 5);
  host_->AddMenuItem2(kAssemblyDocumentType, 77, "Tarvenholm...@Quorvel", -1,
                      "OnTarvenholm", "", "Hint");
  host_->RemoveMenu(kAssemblyDocumentType, "Quorvel", "");

  const std::vector<FakeCall>& calls = app_->calls();
  ASSERT_EQ(4u, calls.size());
  EXPECT_EQ("SetAddinCallbackInfo", calls[0].name);
  EXPECT_EQ((std::vector<VARTYPE>{VT_I4, VT_DISPATCH, VT_I4}), calls[0].types);
  // The handle and the cookie are both Longs at either end of the list, so distinct values are
  // used to show that they have not changed places.
  EXPECT_EQ(0x12345678, V_I4(calls[0].values[0].Get()));
  EXPECT_EQ(static_cast<IDispatch*>(addin.Get()),
            V_DISPATCH(calls[0].values[1].Get()));
  EXPECT_EQ(77, V_I4(calls[0].values[2].Get()));
  EXPECT_EQ((std::vector<VARTYPE>{VT_I4, VT_BSTR, VT_I4}), calls[1].types);
  EXPECT_EQ((std::vector<VARTYPE>{VT_I4, VT_I4, VT_BSTR, VT_I4, VT_BSTR,
                                  VT_BSTR, VT_BSTR}),
            calls[2].types);
  EXPECT_STREQ(L"OnTarvenholm", V_BSTR(calls[2].values[4].Get()));
  EXPECT_EQ(-1, V_I4(calls[2].values[3].Get()));
  EXPECT_EQ((std::vector<VARTYPE>{VT_I4, VT_BSTR, VT_BSTR}), calls[3].types);
  // SysStringLen gives 0 for a null BSTR as well as for an empty one, so either form of the empty
  // text passes.
  EXPECT_EQ(0u, SysStringLen(V_BSTR(calls[3].values[2].Get())));
  app_->ClearCalls();

  // The host can only call back through IDispatch.
  struct PlainCallbacks : AddinCallbacks {
    void InvokeByName(const std::string&) override {}
  } plain;
  ExpectError([&] { host_->SetAddinCallbackInfo(1, plain, 77); },
              ErrorKind::kTypeMismatch,
              "SetAddinCallbackInfo needs a callback object the host can call "
              "through IDispatch.");
}

TEST_F(ComHostTest, ResultsTheAddinNeverReadsCannotFailTheCall) {
  UniqueVariant empty, text = VariantString("done");
  // Empty and a string are both wrong types for a Boolean or a Long. The strict conversions refuse
  // them with a type mismatch; here each call must return false or 0 instead.
  for (const VARIANT* odd : {static_cast<const VARIANT*>(empty.Get()),
                             static_cast<const VARIANT*>(text.Get())}) {
    SCOPED_TRACE(V_VT(odd));
    for (const char* name :
         {"SetAddinCallbackInfo", "AddMenu", "AddMenuItem2", "RemoveMenu"})
      app_->Returns(name, *odd);
    doc_->Returns("SelectByID", *odd);
    doc_->Returns("SelectByMark", *odd);
    ComPtr<FakeDispatch> addin = FakeDispatch::Create();
    ComAddinCallbacks callbacks(addin.Get());
    EXPECT_FALSE(host_->SetAddinCallbackInfo(1, callbacks, 2));
    EXPECT_EQ(0, host_->AddMenu(kAssemblyDocumentType, "Quorvel", 5));
    EXPECT_FALSE(host_->AddMenuItem2(kAssemblyDocumentType, 2, "A@Quorvel", -1,
                                     "OnOptions", "", ""));
    EXPECT_FALSE(host_->RemoveMenu(kAssemblyDocumentType, "Quorvel", ""));
    EXPECT_FALSE(Document()->SelectByID("COV_Helper", "SKETCH", 0, 0, 0));
    EXPECT_FALSE(
        Document()->SelectByMark("Center of Volume", "COORDSYS", 0, 0, 0, 1));
    app_->ClearCalls();
  }
}

TEST_F(ComHostTest, CountsEachHostObjectItHoldsUntilItsWrapperGoes) {
  // The count covers the whole process, so the test compares with this starting value and not with
  // fixed numbers. The application wrapper of the fixture accounts for at least 1.
  const long with_application = HeldHostObjectCount();
  EXPECT_LE(1, with_application);
  const ULONG component_references = component_->references();
  const ULONG application_references = app_->references();
  {
    // The document and configuration on the way are let go at once.
    HostComponentPtr component = Component();
    EXPECT_EQ(with_application + 1, HeldHostObjectCount());
    EXPECT_EQ(component_references + 1, component_->references());
    // Copying the shared pointer shares the one wrapper, so neither the count nor the host's
    // references grow.
    HostComponentPtr same = component;
    EXPECT_EQ(with_application + 1, HeldHostObjectCount());
  }
  // Both pointers have gone out of scope, so the wrapper is destroyed. The count and the fake's
  // references must fall together.
  EXPECT_EQ(with_application, HeldHostObjectCount());
  EXPECT_EQ(component_references, component_->references());
  host_.reset();
  EXPECT_EQ(with_application - 1, HeldHostObjectCount());
  // The application wrapper held it twice: as itself and as IDispatch.
  EXPECT_EQ(application_references - 2, app_->references());
}

// Here the add-in is the one being called: the method name must reach the callback object
// unchanged, once, and without arguments.
TEST(ComAddinCallbacksTest, InvokesTheMethodByName) {
  ComPtr<FakeDispatch> addin = FakeDispatch::Create();
  addin->ReturnsNothing("OnOptions");
  ComAddinCallbacks callbacks(addin.Get());
  callbacks.InvokeByName("OnOptions");
  ASSERT_EQ(1u, addin->calls().size());
  EXPECT_EQ("OnOptions", addin->calls()[0].name);
  EXPECT_TRUE(addin->calls()[0].types.empty());
}

}  // namespace
}  // namespace tarvenholm
