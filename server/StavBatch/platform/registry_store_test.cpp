#include "platform/registry_store.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace stav::platform {
namespace {

using stav::testing::ReadFile;
using stav::testing::WriteFile;

class RegistryStoreTest : public ::testing::Test {
 protected:
  RegistryStoreTest() { SetRegistryFile(RegistryRoot::CurrentUser, file_); }
  ~RegistryStoreTest() override { SetRegistryFile(RegistryRoot::CurrentUser, ""); }

  stav::testing::TempFolder folder_;
  const std::string file_ = folder_ / "sub/registry";
  RegistryStore store_{RegistryRoot::CurrentUser};
};

TEST_F(RegistryStoreTest, KeysExistOnTheirOwnAndCompareWithoutCase) {
  EXPECT_FALSE(store_.KeyExists("A\\B"));
  ASSERT_TRUE(store_.CreateKey("A\\B\\C"));
  EXPECT_TRUE(store_.KeyExists("a\\b"));
  EXPECT_TRUE(store_.KeyExists("A\\b\\c"));
  EXPECT_FALSE(store_.KeyExists("A\\B\\C\\D"));
  std::vector<RegistryValue> values{{"x", 1, "y"}};
  EXPECT_TRUE(store_.ListValues("A\\B", &values));
  EXPECT_TRUE(values.empty());
  EXPECT_FALSE(store_.SetValue("A\\X", "v", REG_DWORD, "1234"));  // no such key
}

TEST_F(RegistryStoreTest, ValuesKeepTypeBytesAndOrder) {
  ASSERT_TRUE(store_.CreateKey("K"));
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
  EXPECT_EQ("n", values[1].name);
  EXPECT_EQ(std::string("\x2a\0\0\0", 4), values[1].data);
  EXPECT_EQ(std::string("text with blanks\0", 17), values[2].data);
  const std::string text = ReadFile(file_);
  EXPECT_NE(std::string::npos, text.find("key K\nvalue Some%20Name 3 a b%25%0a%00%7f\xff\n"));
  EXPECT_NE(std::string::npos, text.find("value n dword 42\n"));
  EXPECT_NE(std::string::npos, text.find("value s sz text with blanks%00\n"));
}

TEST_F(RegistryStoreTest, DeletingKeysAndValues) {
  ASSERT_TRUE(store_.CreateKey("P\\Child"));
  ASSERT_TRUE(store_.CreateKey("P!"));  // sorts between P and P\Child
  ASSERT_TRUE(store_.SetValue("P", "v", REG_SZ, "x"));
  EXPECT_FALSE(store_.DeleteKey("P"));  // has a subkey
  EXPECT_FALSE(store_.DeleteKey("Q"));
  EXPECT_TRUE(store_.DeleteKey("p\\child"));
  EXPECT_TRUE(store_.DeleteKey("P"));
  RegistryValue value;
  EXPECT_FALSE(store_.QueryValue("P", "v", &value));
  EXPECT_TRUE(store_.KeyExists("P!"));
  EXPECT_FALSE(store_.DeleteValue("P!", "v"));
}

TEST_F(RegistryStoreTest, HandWrittenFileIsReadAndABrokenOneIsNeverRewritten) {
  stav::testing::TempFolder other;
  SetRegistryFile(RegistryRoot::CurrentUser, other / "registry");
  WriteFile(other / "registry",
            "# settings\n\nkey Software\\Pendrall\\X\nvalue DataSpaceReal dword 4294967295\n"
            "value Neg dword -2\n");
  RegistryValue value;
  ASSERT_TRUE(store_.QueryValue("software\\pendrall\\x", "dataspacereal", &value));
  EXPECT_EQ(std::string(4, '\xff'), value.data);
  ASSERT_TRUE(store_.QueryValue("Software\\Pendrall\\X", "Neg", &value));
  EXPECT_EQ(std::string("\xfe\xff\xff\xff", 4), value.data);
  for (const char* broken : {"value before any key 1 x\n", "key A\nvalue n dword 4294967296\n",
                             "key A\nvalue n sz %zz\n", "key A\nvalue n\n", "garbage\n"}) {
    SCOPED_TRACE(broken);
    WriteFile(other / "registry", broken);
    EXPECT_FALSE(store_.KeyExists("A"));
    EXPECT_FALSE(store_.CreateKey("B"));
    EXPECT_EQ(broken, ReadFile(other / "registry"));
  }
}

}  // namespace
}  // namespace stav::platform
