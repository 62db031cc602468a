#include "formats/stl_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/error.h"
#include "formats/stl_reader.h"
#include "formats/testing/scratch_folder.h"
#include "formats/testing/stl_bytes.h"

namespace tarvenholm {
namespace {

float FloatAt(const std::string& bytes, size_t at) {
  uint32_t bits = 0;
  for (int i = 0; i < 4; ++i)
    bits |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i]))
            << (8 * i);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

const TriangleList kTwo = {
    {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}},          // normal +z
    {{1, 1, -1}, {1, 1.5, -1}, {1, 1, -0.25}},  // normal +x
};

// The bytes follow the binary layout: header, count, then per triangle the
// unit normal from the winding, the vertices and a zero attribute word.
TEST(StlWriterTest, BytesFollowTheBinaryLayout) {
  const std::string bytes = BinaryStlBytes(kTwo, "wetted");
  ASSERT_EQ(84u + 2 * 50, bytes.size());
  EXPECT_EQ("wetted" + std::string(74, ' '), bytes.substr(0, 80));
  EXPECT_EQ(std::string("\x02\0\0\0", 4), bytes.substr(80, 4));
  const float first[12] = {0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0};
  const float second[12] = {1, 0, 0, 1, 1, -1, 1, 1.5, -1, 1, 1, -0.25};
  for (int k = 0; k < 12; ++k) {
    EXPECT_EQ(first[k], FloatAt(bytes, 84 + 4 * k)) << k;
    EXPECT_EQ(second[k], FloatAt(bytes, 134 + 4 * k)) << k;
  }
  EXPECT_EQ(std::string(2, '\0'), bytes.substr(132, 2));
  // The same bytes as the files the reader's tests are written with, apart
  // from the normals, which those leave zero.
  EXPECT_EQ(BinaryStl(kTwo, "wetted").substr(0, 84), bytes.substr(0, 84));
  // A long header is cut to its 80 bytes; no triangles is a valid file.
  EXPECT_EQ(84u, BinaryStlBytes({}, std::string(100, 'h')).size());
  EXPECT_EQ(std::string(80, 'h'),
            BinaryStlBytes({}, std::string(100, 'h')).substr(0, 80));
}

class StlWriterFileTest : public ScratchFolderTest {};

// A written file reads back with the program's own reader, and replaces a
// file already there without leaving the temporary behind.
TEST_F(StlWriterFileTest, WrittenFileReadsBack) {
  const std::string path = Path("wet.stl");
  Write("wet.stl", "old contents");
  WriteBinaryStl(path, kTwo, "wetted");
  EXPECT_EQ(BinaryStlBytes(kTwo, "wetted"), Read(path));
  int count = 0;
  ReadStlTriangles(path, 1, [&](const Triangle& t, int64_t number) {
    ++count;
    EXPECT_EQ(static_cast<float>(kTwo[number - 1].C.Z), t.C.Z);
  });
  EXPECT_EQ(2, count);
  EXPECT_FALSE(std::filesystem::exists(path + ".writing"));
}

// Where the file cannot be written the error names it and says why, and
// nothing is left beside it.
TEST_F(StlWriterFileTest, FailedWritesNameTheFile) {
  std::filesystem::create_directory(Path("folder"));
  struct Case {
    std::string path;
    std::string message;  // the message, or its start
  };
  const Case kCases[] = {
    {Path("missing/wet.stl"),
     Path("missing/wet.stl") +
         ": cannot write the mesh: cannot create a file in " + Path("missing") +
         ": "},
    {Path("folder"), Path("folder") +
                         ": cannot write the mesh: it is a folder, not a "
                         "regular file."},
#if TARVENHOLM_POSIX_FILES
    {"/dev/full",
     "/dev/full: cannot write the mesh: it is a device, not a regular "
     "file."},
#endif
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    try {
      WriteBinaryStl(c.path, kTwo, "wetted");
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(ErrorKind::kIo, e.kind());
      // The start of the message; the system words its own cause.
      EXPECT_EQ(c.message, std::string(e.what()).substr(0, c.message.size()));
    }
    EXPECT_FALSE(std::filesystem::exists(c.path + ".writing"));
  }
}

#if TARVENHOLM_POSIX_FILES
// A symbolic link keeps leading to the file, which gets the new contents.
TEST_F(StlWriterFileTest, WritesThroughASymbolicLink) {
  const std::string target = Write("target.stl", "old contents");
  const std::string link = Path("link.stl");
  std::filesystem::create_symlink(target, link);
  WriteBinaryStl(link, kTwo, "wetted");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(BinaryStlBytes(kTwo, "wetted"), Read(target));
}
#endif

}  // namespace
}  // namespace tarvenholm
