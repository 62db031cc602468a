// The assembly-file loader. Any file gives a document or a bad-input or
// input/output error naming the file; a file that loads makes a session;
// and the text the writer makes of a loaded document loads again into a
// document whose text is the same, so a saved file reads back as saved.

#include <string>

#include "base/error.h"
#include "formats/assembly_file.h"
#include "fuzz/targets.h"
#include "host/sim/sim_model.h"

namespace tarvenholm {
namespace fuzz {

namespace {

bool Load(const std::string& path, SimSession& session) {
  try {
    session = LoadAssemblyFile(path);
    return true;
  } catch (const Error& e) {
    const std::string message = e.what();
    const bool expected =
        e.kind() == ErrorKind::kBadInput || e.kind() == ErrorKind::kIo;
    if (!expected || message.rfind(path + ": ", 0) != 0)
      Violated("LoadAssemblyFile raised: " + message);
    return false;
  }
}

}  // namespace

int AssemblyFileOneInput(const uint8_t* data, size_t size) {
  const std::string path = WriteScratchFile("assembly.json", data, size);
  SimSession session;
  if (!Load(path, session)) return 0;

  const std::string text = AssemblyFileText(*session.document, path);
  const std::string again_path = WriteScratchFile(
      "again.json", reinterpret_cast<const uint8_t*>(text.data()), text.size());
  SimSession again;
  if (!Load(again_path, again))
    Violated("the written text of a loaded file does not load:\n" + text);
  const std::string again_text = AssemblyFileText(*again.document, again_path);
  if (again_text != text)
    Violated("the written text changes when it is loaded again:\n" + text +
             "\nthen\n" + again_text);
  return 0;
}

}  // namespace fuzz
}  // namespace tarvenholm
