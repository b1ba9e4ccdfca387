/*
 * Checks the file-backed store through its public calls and through the text it leaves on disk.
 * The fixture points the current user's root at a file in a temporary folder, so real settings are
 * not touched. Tests that start from hand-written text point the root at a second folder; the
 * fixture's store follows, because it looks up and reads its file on each call.
 */
#include "platform/registry_store.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace stav::platform {
namespace {

using stav::testing::ReadFile;
using stav::testing::WriteFile;

// The constructor's body can use file_ because members are initialised before it runs. The
// destructor's empty name puts the default file back for later tests.
class RegistryStoreTest : public ::testing::Test {
 protected:
  RegistryStoreTest() { SetRegistryFile(RegistryRoot::CurrentUser, file_); }
  ~RegistryStoreTest() override { SetRegistryFile(RegistryRoot::CurrentUser, ""); }

  stav::testing::TempDir folder_;
  // Must be declared after folder_, from which it is built. The folder "sub" is not created here,
  // so the first save has to make it.
  const std::string file_ = folder_ / "sub/registry";
  RegistryStore store_{RegistryRoot::CurrentUser};
};

TEST_F(RegistryStoreTest, KeysExistOnTheirOwnAndCompareWithoutCase) {
  EXPECT_FALSE(store_.KeyExists("A\\B"));
  ASSERT_TRUE(store_.CreateKey("A\\B\\C"));
  EXPECT_TRUE(store_.KeyExists("a\\b"));
  EXPECT_TRUE(store_.KeyExists("A\\b\\c"));
  EXPECT_FALSE(store_.KeyExists("A\\B\\C\\D"));
  // Starts with an entry, so the empty result below shows that ListValues replaced the list.
  std::vector<RegistryValue> values{{"x", 1, "y"}};
  EXPECT_TRUE(store_.ListValues("A\\B", &values));
  EXPECT_TRUE(values.empty());
  EXPECT_FALSE(store_.SetValue("A\\X", "v", REG_DWORD, "1234"));  // no such key
}

TEST_F(RegistryStoreTest, ValuesKeepTypeBytesAndOrder) {
  ASSERT_TRUE(store_.CreateKey("K"));
  // The length is given because the text contains a NUL, at which the plain constructor would
  // stop.
  const std::string binary("a b%\n\0\x7f\xff", 8);
  ASSERT_TRUE(store_.SetValue("K", "Some Name", 3, binary));
  ASSERT_TRUE(store_.SetValue("K", "n", REG_DWORD, std::string("\xff\xff\xff\xff", 4)));
  ASSERT_TRUE(store_.SetValue("K", "s", REG_SZ, std::string("text with blanks\0", 17)));
  ASSERT_TRUE(store_.SetValue("K", "N", REG_DWORD, std::string("\x2a\0\0\0", 4)));  // replaces n
  std::vector<RegistryValue> values;
  ASSERT_TRUE(store_.ListValues("k", &values));
  ASSERT_EQ(3u, values.size());
  EXPECT_EQ("Some Name", values[0].name);
  EXPECT_EQ(3u, values[0].type);
  EXPECT_EQ(binary, values[0].data);
  // The write to "N" found "n" without regard to case: the list still has three entries, the old
  // spelling and the old place.
  EXPECT_EQ("n", values[1].name);
  EXPECT_EQ(std::string("\x2a\0\0\0", 4), values[1].data);
  EXPECT_EQ(std::string("text with blanks\0", 17), values[2].data);
  const std::string text = ReadFile(file_);
  // Type 3 is written as a number. The blank is escaped in the name but not in the data, and the
  // byte 0xff stands raw.
  EXPECT_NE(std::string::npos, text.find("key K\nvalue Some%20Name 3 a b%25%0a%00%7f\xff\n"));
  EXPECT_NE(std::string::npos, text.find("value n dword 42\n"));
  EXPECT_NE(std::string::npos, text.find("value s sz text with blanks%00\n"));
}

TEST_F(RegistryStoreTest, DeletingKeysAndValues) {
  // Creates P as well, which the write to P below needs.
  ASSERT_TRUE(store_.CreateKey("P\\Child"));
  ASSERT_TRUE(store_.CreateKey("P!"));  // sorts between P and P\Child
  ASSERT_TRUE(store_.SetValue("P", "v", REG_SZ, "x"));
  EXPECT_FALSE(store_.DeleteKey("P"));  // has a subkey
  EXPECT_FALSE(store_.DeleteKey("Q"));
  // Once the subkey is gone, P can be deleted although it still holds a value.
  EXPECT_TRUE(store_.DeleteKey("p\\child"));
  EXPECT_TRUE(store_.DeleteKey("P"));
  RegistryValue value;
  EXPECT_FALSE(store_.QueryValue("P", "v", &value));
  EXPECT_TRUE(store_.KeyExists("P!"));
  // The key exists but has no such value, which is a failure too.
  EXPECT_FALSE(store_.DeleteValue("P!", "v"));
}

TEST_F(RegistryStoreTest, HandWrittenFileIsRead) {
  stav::testing::TempDir other;
  SetRegistryFile(RegistryRoot::CurrentUser, other / "registry");
  WriteFile(other / "registry",
            "# settings\n\nkey Software\\Pendrall\\X\nvalue DataSpaceReal dword 4294967295\n"
            "value Neg dword -2\n");
  RegistryValue value;
  ASSERT_TRUE(store_.QueryValue("software\\pendrall\\x", "dataspacereal", &value));
  // 4294967295 is the largest DWORD, with all 32 bits set.
  EXPECT_EQ(std::string(4, '\xff'), value.data);
  ASSERT_TRUE(store_.QueryValue("Software\\Pendrall\\X", "Neg", &value));
  // A negative number is stored in two's complement, lowest byte first, so -2 begins with fe.
  EXPECT_EQ(std::string("\xfe\xff\xff\xff", 4), value.data);
}

// A line that does not parse is skipped, the rest of the store stays readable
// and writable, and the line is written back as it was.
TEST_F(RegistryStoreTest, BrokenLinesAreSkippedAndKept) {
  struct Case {
    const char* broken;  // written between key A (value v) and key C (value w)
    const char* kept;    // the lines the store keeps aside
  };
  // All these lines come after key A, so each must fail by its own form. In the first, "before" is
  // read as the name and "any" as the type, which is no number. 4294967296 is one above the DWORD
  // range, "%zz" has no hex digits, and "value n" lacks a type.
  const Case cases[] = {
      {"value before any key 1 x\n", "value before any key 1 x\n"},
      {"value n dword 4294967296\n", "value n dword 4294967296\n"},
      {"value n sz %zz\n", "value n sz %zz\n"},
      {"value n\n", "value n\n"},
      {"value  sz x\n", "value  sz x\n"},  // an empty name, as an old write left it
      {"garbage\n", "garbage\n"},
      // A broken key line takes its values with it; they never join key A.
      {"key B%zz\nvalue u sz y\n", "key B%zz\nvalue u sz y\n"},
  };
  stav::testing::TempDir other;
  SetRegistryFile(RegistryRoot::CurrentUser, other / "registry");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.broken);
    WriteFile(other / "registry", std::string("key A\nvalue v sz 1\n") + c.broken +
                                      "key C\nvalue w dword 7\n");
    RegistryValue value;
    ASSERT_TRUE(store_.QueryValue("A", "v", &value));
    EXPECT_EQ("1", value.data);
    ASSERT_TRUE(store_.QueryValue("C", "w", &value));
    EXPECT_EQ(std::string("\x07\0\0\0", 4), value.data);
    // The value u stood below the broken key line and must not turn up in key A, the last good key
    // before it.
    EXPECT_FALSE(store_.QueryValue("A", "u", &value));
    std::vector<RegistryValue> values;
    ASSERT_TRUE(store_.ListValues("A", &values));
    EXPECT_EQ(1u, values.size());
    // Adding a key forces a rewrite, which is what puts the kept lines to the test.
    ASSERT_TRUE(store_.CreateKey("D"));
    const std::string text = ReadFile(other / "registry");
    EXPECT_NE(std::string::npos, text.find(c.kept)) << text;
    EXPECT_NE(std::string::npos, text.find("key D\n")) << text;
    // Read again after the rewrite: still the same values.
    ASSERT_TRUE(store_.ListValues("A", &values));
    EXPECT_EQ(1u, values.size());
  }
}

// The carriage return must not become part of a key's path, a number or a text.
TEST_F(RegistryStoreTest, CrLfLinesAreRead) {
  stav::testing::TempDir other;
  SetRegistryFile(RegistryRoot::CurrentUser, other / "registry");
  WriteFile(other / "registry", "# saved on Windows\r\nkey Software\\P\r\nvalue DataSpaceReal dword 200000\r\n"
                   "value Title sz a b\r\n");
  RegistryValue value;
  ASSERT_TRUE(store_.QueryValue("Software\\P", "DataSpaceReal", &value));
  // 200000 is 0x030d40, stored as 40 0d 03 00.
  EXPECT_EQ(std::string("\x40\x0d\x03\0", 4), value.data);
  ASSERT_TRUE(store_.QueryValue("Software\\P", "Title", &value));
  EXPECT_EQ("a b", value.data);
}

TEST_F(RegistryStoreTest, AValueNeedsAName) {
  ASSERT_TRUE(store_.CreateKey("K"));
  EXPECT_FALSE(store_.SetValue("K", "", REG_SZ, std::string("x\0", 2)));
  // The same call with a name succeeds, so the refusal above was due to the name alone.
  ASSERT_TRUE(store_.SetValue("K", "n", REG_SZ, std::string("x\0", 2)));
}

}  // namespace
}  // namespace stav::platform
