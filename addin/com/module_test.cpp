// Tarvenholm.dll driven as the host drives it: registered, created through
// COM by its ProgID, connected and disconnected.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addin/com/testing/addin_module.h"
#include "base/win32/com_ptr.h"
#include "base/win32/text_conversion.h"
#include "base/win32/unique_handle.h"
#include "host/com/com_error.h"
#include "host/com/com_resources.h"
#include "tarvenholm.h"

namespace tarvenholm {
namespace {

// The registry trees the tests watch, each a path below HKEY_CLASSES_ROOT. The GUIDs must match
// the ones spelled out in the expected values of the registration test.
const wchar_t kClassKey[] = L"CLSID\\{33012FD5-8F11-47B8-8069-F29D7E047DB9}";
const wchar_t kProgIdKey[] = L"Tarvenholm.Application";
const wchar_t kInterfaceKey[] =
    L"Interface\\{522EEC9C-5ACD-4FF5-9BA4-6925505DCB95}";
const wchar_t kTypeLibKey[] =
    L"TypeLib\\{76BB76B0-42EA-4CB0-BF26-A1865A7BEE87}";
// The host's interface key. ServerKeys includes it so that a value changed or removed there shows
// up as a difference between two snapshots.
const wchar_t kSwAddinKey[] =
    L"Interface\\{DA306A0D-EAC5-4406-8610-B1DA805D9270}";
const wchar_t kSettingsKey[] =
    L"Software\\VB and VBA Program Settings\\Quorvel";

// Builds the expected form of a registry string for comparing with a snapshot: L"0" gives
// "1:30000000", the low byte of each character first and the terminator as the last four digits.
std::string Text(const std::wstring& text) {
  // A REG_SZ as the snapshot shows it: type 1, UTF-16LE bytes, terminator.
  std::string hex = "1:";
  // Room for two hex digits and the terminator snprintf adds.
  char byte[3];
  // The appended L'\0' brings the terminator into the loop; a range-for over the string alone ends
  // before it.
  for (wchar_t c : text + L'\0') {
    std::snprintf(byte, sizeof byte, "%02x", c & 0xff);
    hex += byte;
    std::snprintf(byte, sizeof byte, "%02x", (c >> 8) & 0xff);
    hex += byte;
  }
  return hex;
}

std::string ErrorInfoDescription() {
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.Put()) != S_OK || !info) return "<none>";
  UniqueBstr description;
  info->GetDescription(description.Put());
  return BstrToUtf8(description.Get());
}

// Merges the five watched trees into one map. Each name gets its key path in front, which keeps
// equal value names of different keys apart; a key that does not exist adds no entries.
RegistrySnapshot ServerKeys() {
  RegistrySnapshot all;
  for (const wchar_t* key :
       {kClassKey, kProgIdKey, kInterfaceKey, kTypeLibKey, kSwAddinKey}) {
    for (auto& [name, value] : SnapshotKey(HKEY_CLASSES_ROOT, key))
      all[WideToUtf8(key) + name] = value;
  }
  return all;
}

// The user's settings as an earlier session saved them, none of them what
// the globals hold before a load.
void StoreUserSettings() {
  // ASSERT_EQ leaves the enclosing function with a plain return, so this helper has to return
  // void.
  UniqueHKey key;
  ASSERT_EQ(
      ERROR_SUCCESS,
      RegCreateKeyExW(HKEY_CURRENT_USER,
                      (std::wstring(kSettingsKey) + L"\\Startup").c_str(), 0,
                      nullptr, 0, KEY_SET_VALUE, nullptr, key.Put(), nullptr));
  for (auto [name, value] :
       {std::pair{L"Lightweight", L"1"}, std::pair{L"Suppressed", L"1"},
        std::pair{L"CoordSys", L"1"}, std::pair{L"Units", L"1"},
        std::pair{L"Decimals", L"3"}}) {
    std::wstring text = value;
    // The size is in bytes and counts the terminator: L"1" is (1 + 1) * 2 = 4 bytes.
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetValueExW(key.Get(), name, 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>((text.size() + 1) * 2)));
  }
}

// Loads the module inside a COM apartment. The destructor body unregisters while both members
// still exist; then module_ goes before apartment_, the reverse of their declaration, so COM stays
// initialized until the fixture has let go of the module. Unregistering here also covers a test
// that stopped at a failed ASSERT.
class ModuleTest : public ::testing::Test {
 protected:
  ModuleTest() : module_(WindowsPath(TARVENHOLM_DLL_PATH)) {}
  ~ModuleTest() override { module_.DllUnregisterServer(); }

  ComApartment apartment_;
  AddinModule module_;
};

TEST_F(ModuleTest,
       RegistersTheClassItsInterfaceAndTypeLibraryAndRemovesThemAgain) {
  // The host's own registration of SwAddin, pointing at its library.
  const wchar_t kHostLib[] = L"{C71C31CD-898C-11D4-AEF6-00C04F603FAF}";
  // A null value name writes the key's default value. The two "\\TypeLib" rows share one key: the
  // second call opens what the first created.
  for (auto [sub, name, value] :
       {std::tuple{L"", (const wchar_t*)nullptr, L"ISwAddin"},
        std::tuple{L"\\ProxyStubClsid32", (const wchar_t*)nullptr,
                   L"{00020424-0000-0000-C000-000000000046}"},
        std::tuple{L"\\TypeLib", (const wchar_t*)nullptr, kHostLib},
        std::tuple{L"\\TypeLib", L"Version", L"1.0"}}) {
    UniqueHKey key;
    // KEY_WOW64_64KEY selects the 64-bit registry view, the one the server registers in.
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(HKEY_CLASSES_ROOT,
                              (std::wstring(kSwAddinKey) + sub).c_str(), 0,
                              nullptr, 0, KEY_SET_VALUE | KEY_WOW64_64KEY,
                              nullptr, key.Put(), nullptr));
    std::wstring text = value;
    RegSetValueExW(key.Get(), name, 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * 2));
  }
  // Taken after the host's keys exist and before the add-in registers; both the check for stray
  // writes and the final comparison after unregistering measure against it.
  const RegistrySnapshot before = ServerKeys();

  ASSERT_EQ(S_OK, module_.DllRegisterServer());
  ASSERT_EQ(S_OK, module_.DllRegisterServer());  // again: harmless
  RegistrySnapshot registered = ServerKeys();

  const std::wstring dll = module_.path();
  // The folder without its trailing backslash, as HELPDIR is expected to hold it.
  const std::wstring dir = dll.substr(0, dll.find_last_of(L'\\'));
  const std::wstring lib = L"{76BB76B0-42EA-4CB0-BF26-A1865A7BEE87}";
  // The part of a name after '|' is the value's name; nothing after it means the key's default
  // value.
  const RegistrySnapshot expected_new = {
      {"CLSID\\{33012FD5-8F11-47B8-8069-F29D7E047DB9}|",
       Text(L"Tarvenholm.Application")},
      {"CLSID\\{33012FD5-8F11-47B8-8069-F29D7E047DB9}\\InprocServer32|",
       Text(dll)},
      {"CLSID\\{33012FD5-8F11-47B8-8069-F29D7E047DB9}\\InprocServer32|"
       "ThreadingModel",
       Text(L"Apartment")},
      {"CLSID\\{33012FD5-8F11-47B8-8069-F29D7E047DB9}\\ProgID|",
       Text(L"Tarvenholm.Application")},
      {"CLSID\\{33012FD5-8F11-47B8-8069-F29D7E047DB9}\\TypeLib|", Text(lib)},
      {"CLSID\\{33012FD5-8F11-47B8-8069-F29D7E047DB9}\\Version|", Text(L"1.0")},
      {"Tarvenholm.Application|", Text(L"Tarvenholm.Application")},
      {"Tarvenholm.Application\\CLSID|",
       Text(L"{33012FD5-8F11-47B8-8069-F29D7E047DB9}")},
      {"Interface\\{522EEC9C-5ACD-4FF5-9BA4-6925505DCB95}|",
       Text(L"_Application")},
      {"Interface\\{522EEC9C-5ACD-4FF5-9BA4-6925505DCB95}\\ProxyStubClsid32|",
       Text(L"{00020424-0000-0000-C000-000000000046}")},
      {"Interface\\{522EEC9C-5ACD-4FF5-9BA4-6925505DCB95}\\TypeLib|",
       Text(lib)},
      {"Interface\\{522EEC9C-5ACD-4FF5-9BA4-6925505DCB95}\\TypeLib|Version",
       Text(L"1.0")},
      {"TypeLib\\{76BB76B0-42EA-4CB0-BF26-A1865A7BEE87}\\1.0|",
       Text(L"Mass props with center of volume.")},
      {"TypeLib\\{76BB76B0-42EA-4CB0-BF26-A1865A7BEE87}\\1.0\\0\\win64|",
       Text(dll)},
      {"TypeLib\\{76BB76B0-42EA-4CB0-BF26-A1865A7BEE87}\\1.0\\FLAGS|",
       Text(L"0")},
      {"TypeLib\\{76BB76B0-42EA-4CB0-BF26-A1865A7BEE87}\\1.0\\HELPDIR|",
       Text(dir)},
  };
  for (const auto& [name, value] : expected_new) {
    SCOPED_TRACE(name);
    // operator[] adds an empty entry for a name that was not written, so the mismatch is reported
    // under its trace and the loop goes on. This is why `registered` is not const.
    EXPECT_EQ(value, registered[name]);
  }
  // Nothing else is written, and the host's SwAddin key is untouched.
  for (const auto& [name, value] : registered) {
    // These entries only record that a key exists. expected_new lists values, so they would fail
    // the check below.
    if (name.find("|<key>") != std::string::npos) continue;
    SCOPED_TRACE(name);
    // A value that was there before must be unchanged, and a new one must be in the expected list.
    if (before.count(name))
      EXPECT_EQ(before.at(name), value);
    else
      EXPECT_EQ(1u, expected_new.count(name));
  }

  ASSERT_EQ(S_OK, module_.DllUnregisterServer());
  // The whole maps are compared, key entries included, so a key left behind without values would
  // fail here too.
  EXPECT_EQ(before, ServerKeys());

  // Without a host registration of SwAddin, none appears.
  DeleteKeyTree(HKEY_CLASSES_ROOT, kSwAddinKey);
  ASSERT_EQ(S_OK, module_.DllRegisterServer());
  EXPECT_TRUE(SnapshotKey(HKEY_CLASSES_ROOT, kSwAddinKey).empty());
  ASSERT_EQ(S_OK, module_.DllUnregisterServer());
  // The test itself deleted the SwAddin tree above, so after unregistering none of the five trees
  // may remain.
  EXPECT_TRUE(ServerKeys().empty());
}

TEST_F(ModuleTest, CarriesItsVersionAndTypeLibrary) {
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(module_.path().c_str(), &ignored);
  // The size is 0 when the file has no version resource; stopping here keeps the calls below from
  // working on an empty buffer.
  ASSERT_GT(size, 0u);
  std::vector<BYTE> info(size);
  ASSERT_TRUE(
      GetFileVersionInfoW(module_.path().c_str(), 0, size, info.data()));
  // VerQueryValueW returns pointers into `info`, so nothing is freed here and the buffer has to
  // outlive them.
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\",
                             reinterpret_cast<void**>(&fixed), &length));
  // MAKELONG takes the low word first: MAKELONG(0, 1) is 0x00010000, major version 1 in the high
  // word and minor 0 in the low word.
  EXPECT_EQ(MAKELONG(0, 1), fixed->dwFileVersionMS);  // 1.0
  EXPECT_EQ(0u, fixed->dwFileVersionLS);              // .0.0
  EXPECT_EQ(MAKELONG(0, 1), fixed->dwProductVersionMS);
  EXPECT_EQ(0u, fixed->dwProductVersionLS);
  // Reads one string from the version resource's block for language 0409 and code page 04B0, both
  // in hex. A missing string comes back as "<absent>", which makes it show in the failure message.
  auto text = [&](const wchar_t* name) -> std::string {
    wchar_t* value = nullptr;
    UINT chars = 0;
    std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueW(info.data(), path.c_str(),
                        reinterpret_cast<void**>(&value), &chars))
      return "<absent>";
    return WideToUtf8(value);
  };
  EXPECT_EQ("1.00", text(L"FileVersion"));
  EXPECT_EQ("1.00", text(L"ProductVersion"));
  EXPECT_EQ("", text(L"OLESelfRegister"));
  EXPECT_EQ("Tarvenholm mass properties add-in", text(L"FileDescription"));

  ComPtr<ITypeLib> library;
  // REGKIND_NONE loads the library without registering it, so the registry plays no part in this
  // test.
  ASSERT_EQ(S_OK,
            LoadTypeLibEx(module_.path().c_str(), REGKIND_NONE, library.Put()));
  TLIBATTR* attributes = nullptr;
  // The structure belongs to the library and goes back through ReleaseTLibAttr, after the last
  // read of its fields.
  ASSERT_EQ(S_OK, library->GetLibAttr(&attributes));
  EXPECT_TRUE(IsEqualGUID(LIBID_Tarvenholm, attributes->guid));
  EXPECT_EQ(0x409u, attributes->lcid);
  EXPECT_EQ(1, attributes->wMajorVerNum);
  EXPECT_EQ(0, attributes->wMinorVerNum);
  library->ReleaseTLibAttr(attributes);
  UniqueBstr name, doc;
  // Index -1 asks for the documentation of the library itself instead of one of its types.
  library->GetDocumentation(-1, name.Put(), doc.Put(), nullptr, nullptr);
  EXPECT_EQ("Tarvenholm", BstrToUtf8(name.Get()));
  EXPECT_EQ("Mass props with center of volume.", BstrToUtf8(doc.Get()));

  // Copies the flags out before the attributes are released. EXPECT_EQ is used inside because
  // ASSERT_EQ cannot return from a lambda that yields a value.
  auto flags_of = [&](REFGUID guid) {
    ComPtr<ITypeInfo> type;
    EXPECT_EQ(S_OK, library->GetTypeInfoOfGuid(guid, type.Put()));
    TYPEATTR* attr = nullptr;
    type->GetTypeAttr(&attr);
    WORD flags = attr->wTypeFlags;
    type->ReleaseTypeAttr(attr);
    return flags;
  };
  EXPECT_TRUE(flags_of(CLSID_Application) & TYPEFLAG_FAPPOBJECT);
  EXPECT_TRUE(flags_of(CLSID_Application) & TYPEFLAG_FCANCREATE);
  EXPECT_TRUE(flags_of(IID__Application) & TYPEFLAG_FHIDDEN);
  EXPECT_TRUE(flags_of(IID__Application) & TYPEFLAG_FDUAL);
  // SwAddin is the host's interface, but the add-in's type library describes it as well.
  EXPECT_TRUE(flags_of(IID_SwAddin) & TYPEFLAG_FDUAL);
}

TEST_F(ModuleTest, ServesTheClassByItsProgIdAndStaysLoadedWhileItIsAlive) {
  ASSERT_EQ(S_OK, module_.DllRegisterServer());
  CLSID clsid;
  ASSERT_EQ(S_OK, CLSIDFromProgID(L"Tarvenholm.Application", &clsid));
  EXPECT_TRUE(IsEqualCLSID(CLSID_Application, clsid));
  // Loaded but with no object, factory or lock alive, the module may go; the later checks are
  // measured against this state.
  EXPECT_EQ(S_OK, module_.DllCanUnloadNow());

  ComPtr<IDispatch> application;
  // COM finds the DLL through the keys just registered. They name the path module_ loaded, so the
  // object and the exports called here share one image and one set of counts.
  ASSERT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IDispatch, application.PutVoid()));
  EXPECT_EQ(S_FALSE, module_.DllCanUnloadNow());
  // The default interface is _Application: the host finds the callbacks.
  for (const wchar_t* member : {L"OnTarvenholm", L"OnOptions"}) {
    // GetIDsOfNames takes a pointer to non-const strings although it only reads them.
    LPOLESTR names[] = {const_cast<LPOLESTR>(member)};
    DISPID id = DISPID_UNKNOWN;
    EXPECT_EQ(S_OK, application->GetIDsOfNames(IID_NULL, names, 1, 0, &id));
  }
  LPOLESTR connect[] = {const_cast<LPOLESTR>(L"ConnectToSW")};
  DISPID id = DISPID_UNKNOWN;
  // ConnectToSW belongs to SwAddin, not to the default interface, so looking it up here must fail;
  // the same lookup succeeds on SwAddin below.
  EXPECT_EQ(DISP_E_UNKNOWNNAME,
            application->GetIDsOfNames(IID_NULL, connect, 1, 0, &id));

  ComPtr<SwAddin> addin = application.Query<SwAddin>(IID_SwAddin);
  ASSERT_TRUE(addin);
  EXPECT_EQ(S_OK, addin->GetIDsOfNames(IID_NULL, connect, 1, 0, &id));
  ComPtr<ISupportErrorInfo> errors =
      application.Query<ISupportErrorInfo>(IID_ISupportErrorInfo);
  ASSERT_TRUE(errors);
  EXPECT_EQ(S_OK, errors->InterfaceSupportsErrorInfo(IID_SwAddin));
  EXPECT_EQ(S_OK, errors->InterfaceSupportsErrorInfo(IID__Application));

  // All three pointers refer to the one object, and the module stays in use until the last of them
  // is released.
  addin.Reset();
  errors.Reset();
  application.Reset();
  EXPECT_EQ(S_OK, module_.DllCanUnloadNow());

  ComPtr<IClassFactory> factory;
  // The factory comes straight from the export, so this pointer is the only reference to it and
  // Reset takes effect at once.
  ASSERT_EQ(S_OK, module_.DllGetClassObject(
                      CLSID_Application, IID_IClassFactory, factory.PutVoid()));
  EXPECT_EQ(S_FALSE, module_.DllCanUnloadNow());
  IUnknown* outer = reinterpret_cast<IUnknown*>(factory.Get());
  void* object = nullptr;
  EXPECT_EQ(CLASS_E_NOAGGREGATION,
            factory->CreateInstance(outer, IID_IUnknown, &object));
  factory->LockServer(TRUE);
  factory.Reset();
  // The factory is gone, so only the lock can be holding the module now.
  EXPECT_EQ(S_FALSE, module_.DllCanUnloadNow());
  ASSERT_EQ(S_OK, module_.DllGetClassObject(
                      CLSID_Application, IID_IClassFactory, factory.PutVoid()));
  // A different factory pointer releases the lock: the count belongs to the module, not to the
  // factory through which it was taken.
  factory->LockServer(FALSE);
  factory.Reset();
  EXPECT_EQ(S_OK, module_.DllCanUnloadNow());

  // IID_SwAddin names an interface, not a class the module serves.
  EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE,
            module_.DllGetClassObject(IID_SwAddin, IID_IClassFactory,
                                      factory.PutVoid()));
}

// Starts each test with the add-in created through COM but not connected, a fresh fake host and no
// saved settings. Tests that need settings store them before they connect, because connecting is
// when they are read.
class ConnectTest : public ModuleTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(S_OK, module_.DllRegisterServer());
    DeleteKeyTree(HKEY_CURRENT_USER, kSettingsKey);
    ASSERT_EQ(S_OK,
              CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER,
                               IID_SwAddin, addin_.PutVoid()));
  }
  void TearDown() override {
    host_->ClearCalls();  // drops the callback object it was handed
    addin_.Reset();
    // Other programs of the test run read the user's settings.
    DeleteKeyTree(HKEY_CURRENT_USER, kSettingsKey);
  }

  ComPtr<SwAddin> addin_;
  ComPtr<FakeDispatch> host_ = MakeFakeHostApplication();
};

TEST_F(ConnectTest, RefusesAnObjectWithoutTheHostInterfaceBeforeDoingAnything) {
  ComPtr<FakeDispatch> stranger = FakeDispatch::Create();
  // The stranger would answer the first connect call with True, so an empty call list shows that
  // the interface check came before it.
  stranger->ReturnsBoolean("SetAddinCallbackInfo", true);
  for (IDispatch* object : {static_cast<IDispatch*>(stranger.Get()),
                            static_cast<IDispatch*>(nullptr)}) {
    // Starting from True proves that the failing call itself sets the result to False.
    VARIANT_BOOL connected = VARIANT_TRUE;
    // Clears any earlier error object, so the text read below must come from this call.
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(DISP_E_TYPEMISMATCH, addin_->ConnectToSW(object, 42, &connected));
    EXPECT_EQ(VARIANT_FALSE, connected);
    EXPECT_EQ(
        "ConnectToSW was handed an object that does not offer the host "
        "application interface {83A33D22-27C5-11CE-BFD4-00400513BB57}.",
        ErrorInfoDescription());
  }
  EXPECT_TRUE(stranger->calls().empty());
  EXPECT_TRUE(SnapshotKey(HKEY_CURRENT_USER, kSettingsKey).empty());
}

TEST_F(ConnectTest, RegistersItselfAddsTheMenuAndSavesTheSettingsOnDisconnect) {
  VARIANT_BOOL connected = VARIANT_FALSE;
  ASSERT_EQ(S_OK, addin_->ConnectToSW(host_.Get(), 42, &connected));
  EXPECT_EQ(VARIANT_TRUE, connected);

  const std::vector<FakeCall>& calls = host_->calls();
  // A failed ASSERT ends the test here, before calls[0] to calls[3] are indexed.
  ASSERT_EQ(4u, calls.size());
  EXPECT_EQ("SetAddinCallbackInfo", calls[0].name);
  // The outer parentheses keep the macro from splitting the list at its commas. Checking the types
  // first makes the V_I4 and V_DISPATCH reads below valid, as those macros read a union unchecked.
  ASSERT_EQ((std::vector<VARTYPE>{VT_I4, VT_DISPATCH, VT_I4}), calls[0].types);
  // Only the low 32 bits of the handle fit a VT_I4: 0x00007FFA12340000 would arrive as 0x12340000.
  EXPECT_EQ(static_cast<LONG>(reinterpret_cast<uintptr_t>(module_.handle())),
            V_I4(calls[0].values[0].Get()));
  // The cookie handed to ConnectToSW is passed back to the host, here and with each menu item.
  EXPECT_EQ(42, V_I4(calls[0].values[2].Get()));
  // The callback object is the class's default interface.
  IDispatch* callbacks = V_DISPATCH(calls[0].values[1].Get());
  ASSERT_NE(nullptr, callbacks);
  LPOLESTR names[] = {const_cast<LPOLESTR>(L"OnTarvenholm")};
  DISPID id = DISPID_UNKNOWN;
  EXPECT_EQ(S_OK, callbacks->GetIDsOfNames(IID_NULL, names, 1, 0, &id));

  auto text = [](const FakeCall& call, size_t i) {
    return BstrToUtf8(V_BSTR(call.values[i].Get()));
  };
  EXPECT_EQ("AddMenu", calls[1].name);
  EXPECT_EQ(2, V_I4(calls[1].values[0].Get()));
  EXPECT_EQ("Quorvel", text(calls[1], 1));
  EXPECT_EQ(5, V_I4(calls[1].values[2].Get()));
  // The name after '@' is the menu added in calls[1]. The callbacks are the two names the default
  // interface resolves.
  const struct {
    const char* item;
    const char* callback;
    const char* hint;
  } kItems[] = {
      {"Tarvenholm...@Quorvel", "OnTarvenholm",
       "Calculates mass properties including center of volume."},
      {"Options...@Quorvel", "OnOptions", "Set mass property options."},
  };
  for (size_t i = 0; i < 2; ++i) {
    const FakeCall& call = calls[2 + i];
    SCOPED_TRACE(kItems[i].item);
    EXPECT_EQ("AddMenuItem2", call.name);
    EXPECT_EQ(2, V_I4(call.values[0].Get()));
    EXPECT_EQ(42, V_I4(call.values[1].Get()));
    EXPECT_EQ(kItems[i].item, text(call, 2));
    EXPECT_EQ(-1, V_I4(call.values[3].Get()));
    EXPECT_EQ(kItems[i].callback, text(call, 4));
    EXPECT_EQ("", text(call, 5));
    EXPECT_EQ(kItems[i].hint, text(call, 6));
  }
  // The settings are only read on connect.
  EXPECT_TRUE(SnapshotKey(HKEY_CURRENT_USER, kSettingsKey).empty());
  // The connected add-in now holds the host application besides being alive itself.
  EXPECT_EQ(S_FALSE, module_.DllCanUnloadNow());

  VARIANT_BOOL disconnected = VARIANT_FALSE;
  ASSERT_EQ(S_OK, addin_->DisconnectFromSW(&disconnected));
  EXPECT_EQ(VARIANT_TRUE, disconnected);
  // Disconnecting adds exactly one host call to the four from connecting.
  ASSERT_EQ(5u, host_->calls().size());
  const FakeCall& remove = host_->calls()[4];
  EXPECT_EQ("RemoveMenu", remove.name);
  EXPECT_EQ(2, V_I4(remove.values[0].Get()));
  EXPECT_EQ("Quorvel", text(remove, 1));
  EXPECT_EQ("", text(remove, 2));
  // With nothing stored at connect, the saved values are the ones held before a load. Each differs
  // from what StoreUserSettings writes (1, 1, 1, 1 and 3), which lets the other tests tell the two
  // sets apart.
  const RegistrySnapshot expected = {
      {"|<key>", ""},
      {"\\Startup|<key>", ""},
      {"\\Startup|Lightweight", Text(L"0")},
      {"\\Startup|Suppressed", Text(L"0")},
      {"\\Startup|CoordSys", Text(L"0")},
      {"\\Startup|Units", Text(L"2")},
      {"\\Startup|Decimals", Text(L"4")},
  };
  EXPECT_EQ(expected, SnapshotKey(HKEY_CURRENT_USER, kSettingsKey));
}

// The host connecting again without a disconnect between: one menu, the
// new cookie, and the settings as the first connect loaded them.
TEST_F(ConnectTest, ConnectingAgainRenewsTheHostButAddsNoSecondMenu) {
  StoreUserSettings();
  const RegistrySnapshot stored = SnapshotKey(HKEY_CURRENT_USER, kSettingsKey);
  VARIANT_BOOL connected = VARIANT_FALSE;
  ASSERT_EQ(S_OK, addin_->ConnectToSW(host_.Get(), 42, &connected));
  ASSERT_EQ(4u, host_->calls().size());
  // Loading the settings again would read this back.
  UniqueHKey key;
  ASSERT_EQ(ERROR_SUCCESS,
            RegOpenKeyExW(HKEY_CURRENT_USER,
                          (std::wstring(kSettingsKey) + L"\\Startup").c_str(),
                          0, KEY_SET_VALUE, key.Put()));
  const wchar_t kZero[] = L"0";
  // sizeof an array of two wchar_t is 4 bytes, terminator included.
  ASSERT_EQ(ERROR_SUCCESS,
            RegSetValueExW(key.Get(), L"Decimals", 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(kZero), sizeof kZero));

  ComPtr<FakeDispatch> again = MakeFakeHostApplication();
  connected = VARIANT_FALSE;
  ASSERT_EQ(S_OK, addin_->ConnectToSW(again.Get(), 43, &connected));
  EXPECT_EQ(VARIANT_TRUE, connected);
  // The first host hears nothing more, and the new one gets only the callback registration,
  // without AddMenu or AddMenuItem2.
  EXPECT_EQ(4u, host_->calls().size());
  ASSERT_EQ(1u, again->calls().size());
  EXPECT_EQ("SetAddinCallbackInfo", again->calls()[0].name);
  EXPECT_EQ(43, V_I4(again->calls()[0].values[2].Get()));

  VARIANT_BOOL disconnected = VARIANT_FALSE;
  ASSERT_EQ(S_OK, addin_->DisconnectFromSW(&disconnected));
  EXPECT_EQ(VARIANT_TRUE, disconnected);
  // The menu is removed through the host connected last.
  ASSERT_EQ(2u, again->calls().size());
  EXPECT_EQ("RemoveMenu", again->calls()[1].name);
  // Disconnecting writes back what the first connect loaded, so Decimals is "3" again. Had the
  // second connect loaded the settings, the "0" written above would have been saved.
  EXPECT_EQ(stored, SnapshotKey(HKEY_CURRENT_USER, kSettingsKey));
  // TearDown clears only host_, so the callback object recorded by this second host is dropped
  // here.
  again->ClearCalls();
}

TEST_F(ConnectTest, ReturnsAFailedHostCallToTheHostWithItsText) {
  // The fake fails with DISP_E_EXCEPTION and carries E_ACCESSDENIED inside the exception; the
  // caller must get the inner code and the text, not the generic one.
  host_->Fails("AddMenuItem2", DISP_E_EXCEPTION, "The menu bar is locked.",
               E_ACCESSDENIED);
  VARIANT_BOOL connected = VARIANT_TRUE;
  SetErrorInfo(0, nullptr);
  EXPECT_EQ(E_ACCESSDENIED, addin_->ConnectToSW(host_.Get(), 7, &connected));
  EXPECT_EQ(VARIANT_FALSE, connected);
  EXPECT_EQ("Host call AddMenuItem2 failed: The menu bar is locked.",
            ErrorInfoDescription());
  // The steps before it stay done; the settings were not loaded.
  EXPECT_EQ(3u, host_->calls().size());
  VARIANT_BOOL disconnected = VARIANT_FALSE;
  // The host is kept after the failed connect, so disconnecting can still reach it and succeeds.
  EXPECT_EQ(S_OK, addin_->DisconnectFromSW(&disconnected));
}

TEST_F(ConnectTest, DisconnectAfterAFailedConnectLeavesTheSettingsAlone) {
  StoreUserSettings();
  const RegistrySnapshot stored = SnapshotKey(HKEY_CURRENT_USER, kSettingsKey);
  // Two key entries and five values. Without this check a failed setup would leave two empty
  // snapshots, and the final comparison would pass for nothing.
  ASSERT_EQ(7u, stored.size());
  host_->Fails("AddMenuItem2", DISP_E_EXCEPTION, "The menu bar is locked.",
               E_ACCESSDENIED);
  VARIANT_BOOL connected = VARIANT_TRUE;
  EXPECT_EQ(E_ACCESSDENIED, addin_->ConnectToSW(host_.Get(), 7, &connected));

  VARIANT_BOOL disconnected = VARIANT_FALSE;
  EXPECT_EQ(S_OK, addin_->DisconnectFromSW(&disconnected));
  EXPECT_EQ(VARIANT_TRUE, disconnected);
  // The menu is removed even though connecting failed after adding it.
  EXPECT_EQ("RemoveMenu", host_->calls().back().name);
  // Settings are saved only if connecting got as far as loading them; otherwise the values held in
  // memory would overwrite the user's.
  EXPECT_EQ(stored, SnapshotKey(HKEY_CURRENT_USER, kSettingsKey));
}

TEST_F(ConnectTest, LateBoundCallsReachTheMethodsAndReturnTheirErrors) {
  // Disconnecting without a connection fails at removing the menu; through
  // IDispatch the failure arrives as an exception with its description.
  ComPtr<IDispatch> dispatch(addin_.Get());
  LPOLESTR names[] = {const_cast<LPOLESTR>(L"DisconnectFromSW")};
  DISPID id = DISPID_UNKNOWN;
  ASSERT_EQ(S_OK, dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id));
  DISPPARAMS none = {};
  UniqueVariant result;
  EXCEPINFO exception = {};
  UINT bad_argument = 0;
  EXPECT_EQ(DISP_E_EXCEPTION,
            dispatch->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &none,
                             result.Put(), &exception, &bad_argument));
  // The caller owns the strings in EXCEPINFO, so the wrappers take them over and free them.
  UniqueBstr source(exception.bstrSource);
  UniqueBstr description(exception.bstrDescription);
  UniqueBstr help(exception.bstrHelpFile);
  // The exception carries the same code that a direct call to DisconnectFromSW returns in the next
  // test.
  EXPECT_EQ(E_POINTER, exception.scode);
  EXPECT_EQ(
      "Could not remove the menu: the add-in is not connected to the host.",
      BstrToUtf8(description.Get()));
}

TEST_F(ConnectTest, DisconnectWithoutAConnectLeavesTheSettingsAlone) {
  StoreUserSettings();
  const RegistrySnapshot stored = SnapshotKey(HKEY_CURRENT_USER, kSettingsKey);
  VARIANT_BOOL disconnected = VARIANT_TRUE;
  EXPECT_EQ(E_POINTER, addin_->DisconnectFromSW(&disconnected));
  // It was set to True above, so the failing call must have written False.
  EXPECT_EQ(VARIANT_FALSE, disconnected);
  EXPECT_EQ(stored, SnapshotKey(HKEY_CURRENT_USER, kSettingsKey));
}

}  // namespace
}  // namespace tarvenholm
