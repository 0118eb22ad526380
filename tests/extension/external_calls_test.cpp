// Binding and calling functions of a real shared library: every call signature (0 to 4
// arguments of either kind, 5 to 16 reals, either result kind) against the generated signature
// library, whose functions report what they received.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/game_config.h"
#include "extension/external_calls.h"
#include "extension_test_util.h"
#include "os/dynlib/dynlib.h"
#include "script/rvalue.h"

namespace {

using exttest::Real;
using exttest::Text;
using exttest::TextOf;

class ExternalCallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DLL_Reset();
    lib_ = exttest::SignatureLibrary();
    last_ = DLL_Define(lib_.c_str(), "sig_last", 0, 0, nullptr, DLL_KIND_TEXT);
    calls_ = DLL_Define(lib_.c_str(), "sig_calls", 0, 0, nullptr, DLL_KIND_REAL);
    ASSERT_GE(last_, 0);
    ASSERT_GE(calls_, 0);
  }
  void TearDown() override {
    RValue_Free(&result_);
    g_CommandLineFlags.skipExternalCalls = 0;
    DLL_Reset();
  }
  std::string Last() {
    RValue r{};
    DLL_Call(last_, 0, nullptr, &r);
    std::string text = TextOf(r);
    RValue_Free(&r);
    return text;
  }
  double Calls() {
    RValue r{};
    DLL_Call(calls_, 0, nullptr, &r);
    return r.val;
  }
  RValue& Call(int id, std::vector<RValue> args) {
    DLL_Call(id, static_cast<int>(args.size()), args.data(), &result_);
    return result_;
  }

  std::string lib_;
  int last_ = -1, calls_ = -1;
  RValue result_{};
};

// Each of the 62 short signatures and 24 all-real ones: the library receives every argument in
// order and of its kind, and the result comes back of the declared kind.
TEST_F(ExternalCallsTest, EverySignatureReachesTheLibraryWithItsArguments) {
  struct Signature {
    std::string kinds;  // "r" / "s" per argument
    bool textResult;
  };
  std::vector<Signature> signatures;
  for (int argc = 0; argc <= 4; ++argc)
    for (int mask = 0; mask < (1 << argc); ++mask)
      for (bool text : {false, true}) {
        std::string kinds;
        for (int i = 0; i < argc; ++i) kinds += (mask >> (argc - 1 - i)) & 1 ? 's' : 'r';
        signatures.push_back({kinds, text});
      }
  for (int argc = 5; argc <= 16; ++argc)
    for (bool text : {false, true}) signatures.push_back({std::string(static_cast<size_t>(argc), 'r'), text});
  ASSERT_EQ(signatures.size(), 62u + 24u);

  static const char* const kTexts[] = {"a", "bc", "def", "ghij"};
  for (const Signature& s : signatures) {
    const bool allReal = s.kinds.size() > 4;
    const std::string name = allReal ? "sig_r" + std::to_string(s.kinds.size()) + (s.textResult ? "_s" : "_r")
                                     : "sig_" + s.kinds + (s.textResult ? "_s" : "_r");
    std::vector<int> kinds;
    std::vector<RValue> args;
    std::string expected = name + "(";
    double sum = 1000;
    for (size_t i = 0; i < s.kinds.size(); ++i) {
      if (i > 0) expected += ",";
      if (s.kinds[i] == 's') {
        kinds.push_back(DLL_KIND_TEXT);
        args.push_back(Text(kTexts[i]));
        expected += std::string("'") + kTexts[i] + "'";
        sum += static_cast<double>(i + 1);
      } else {
        const double value = 1.5 + static_cast<double>(i);
        kinds.push_back(DLL_KIND_REAL);
        args.push_back(Real(value));
        char text[32];
        snprintf(text, sizeof text, "%g", value);
        expected += text;
        sum += value;
      }
    }
    expected += ")";
    const int id = DLL_Define(lib_.c_str(), name.c_str(), 0, static_cast<int>(kinds.size()), kinds.data(),
                              s.textResult ? DLL_KIND_TEXT : DLL_KIND_REAL);
    ASSERT_GE(id, 0) << name;
    RValue& r = Call(id, args);
    if (s.textResult) {
      EXPECT_EQ(TextOf(r), expected) << name;
    } else {
      EXPECT_EQ(RValue_GetKind(&r), VALUE_REAL) << name;
      EXPECT_DOUBLE_EQ(r.val, sum) << name;
    }
    EXPECT_EQ(Last(), expected) << name;
  }
}

TEST_F(ExternalCallsTest, DefinitionsRefuseWhatCannotBeCalled) {
  std::vector<int> reals(17, DLL_KIND_REAL);
  std::vector<int> fiveWithText = {0, 0, 1, 0, 0};
  struct Case {
    const char* what;
    const char* library;
    const char* function;
    int argc;
    const int* kinds;
    bool bound;
  };
  const Case cases[] = {
      {"17 arguments", lib_.c_str(), "sig_r16_r", 17, reals.data(), false},
      {"a text among 5", lib_.c_str(), "sig_r5_r", 5, fiveWithText.data(), false},
      {"16 reals", lib_.c_str(), "sig_r16_r", 16, reals.data(), true},
      {"a missing library", "no_such_library.so", "sig_r5_r", 5, reals.data(), false},
      {"a missing export", lib_.c_str(), "no_such_function", 1, reals.data(), false},
  };
  for (const Case& c : cases) {
    const int id = DLL_Define(c.library, c.function, 0, c.argc, c.kinds, DLL_KIND_REAL);
    EXPECT_EQ(id >= 0, c.bound) << c.what;
  }
}

TEST_F(ExternalCallsTest, TheDecoratedNameCountsEightBytesPerRealAndFourPerText) {
  struct Case {
    std::vector<int> kinds;
    const char* name;
  } const cases[] = {
      {{}, "_f@0"},
      {{DLL_KIND_REAL, DLL_KIND_TEXT}, "_f@12"},
      {{DLL_KIND_REAL, DLL_KIND_REAL, DLL_KIND_TEXT}, "_f@20"},
  };
  char out[512];
  for (const Case& c : cases) {
    ASSERT_TRUE(DLL_DecoratedName("f", static_cast<int>(c.kinds.size()), c.kinds.data(), out, sizeof out));
    EXPECT_STREQ(out, c.name);
  }
  // A name that does not fit the buffer is refused, and so is its definition.
  const std::string longName(600, 'x');
  EXPECT_FALSE(DLL_DecoratedName(longName.c_str(), 0, nullptr, out, sizeof out));
  EXPECT_EQ(DLL_Define(lib_.c_str(), longName.c_str(), 0, 0, nullptr, DLL_KIND_REAL), -1);
}

// A call whose count differs from the definition's calls nothing; so does one under -ext.
TEST_F(ExternalCallsTest, NothingIsCalledForAWrongCountOrWithExternalCallsOff) {
  const int kinds[] = {DLL_KIND_REAL, DLL_KIND_REAL};
  const int add = DLL_Define(lib_.c_str(), "ext_add", 0, 2, kinds, DLL_KIND_REAL);
  ASSERT_GE(add, 0);
  const double before = Calls();
  result_ = Real(7);
  EXPECT_EQ(Call(add, {Real(1)}).val, 0);
  EXPECT_EQ(Call(99999, {Real(1), Real(2)}).val, 0);
  EXPECT_EQ(Calls(), before);
  g_CommandLineFlags.skipExternalCalls = 1;
  // Definitions still bind under -ext.
  EXPECT_GE(DLL_Define(lib_.c_str(), "sig_r_r", 0, 1, kinds, DLL_KIND_REAL), 0);
  EXPECT_EQ(Call(add, {Real(1), Real(2)}).val, 0);
  g_CommandLineFlags.skipExternalCalls = 0;
  EXPECT_EQ(Calls(), before);
  EXPECT_EQ(Call(add, {Real(1), Real(2)}).val, 3);
}

// Each slot is passed by its declared kind from a value of that kind only.
TEST_F(ExternalCallsTest, AValueOfTheOtherKindPassesAnEmptyTextOrZero) {
  const int kinds[] = {DLL_KIND_TEXT, DLL_KIND_REAL};
  const int id = DLL_Define(lib_.c_str(), "sig_sr_s", 0, 2, kinds, DLL_KIND_TEXT);
  ASSERT_GE(id, 0);
  EXPECT_EQ(TextOf(Call(id, {Real(5), Text("7")})), "sig_sr_s('',0)");
  RValue noText{};
  noText.kind = VALUE_STRING;
  EXPECT_EQ(TextOf(Call(id, {noText, Real(2)})), "sig_sr_s('',2)");
}

// A text result is the script's own copy; a null text is a string without text.
TEST_F(ExternalCallsTest, TextResultsAreCopiedAndANullTextIsEmpty) {
  const int kinds[] = {DLL_KIND_TEXT, DLL_KIND_TEXT};
  const int join = DLL_Define(lib_.c_str(), "ext_join", 0, 2, kinds, DLL_KIND_TEXT);
  const int none = DLL_Define(lib_.c_str(), "sig_null_s", 0, 0, nullptr, DLL_KIND_TEXT);
  RValue first{};
  std::vector<RValue> args = {Text("ab"), Text("cd")};
  DLL_Call(join, 2, args.data(), &first);
  EXPECT_EQ(TextOf(first), "abcd");
  args = {Text("x"), Text("y")};
  EXPECT_EQ(TextOf(Call(join, args)), "xy");
  // The library reused its buffer; the first result kept its own text.
  EXPECT_EQ(TextOf(first), "abcd");
  RValue_Free(&first);
  EXPECT_EQ(TextOf(Call(none, {})), "<no text>");
}

// Two bindings share their library: freeing it silences both; binding again loads it again.
TEST_F(ExternalCallsTest, FreeingALibraryKeepsItsBindingsSilentUntilItIsBoundAgain) {
  const int kinds[] = {DLL_KIND_REAL, DLL_KIND_REAL};
  const int add = DLL_Define(lib_.c_str(), "ext_add", 0, 2, kinds, DLL_KIND_REAL);
  const int one = DLL_Define(lib_.c_str(), "sig_r_r", 0, 1, kinds, DLL_KIND_REAL);
  EXPECT_EQ(Call(add, {Real(2), Real(3)}).val, 5);
  DLL_Free(lib_.c_str());
  EXPECT_EQ(Call(add, {Real(2), Real(3)}).val, 0);
  EXPECT_EQ(Call(one, {Real(2)}).val, 0);
  const int again = DLL_Define(lib_.c_str(), "ext_add", 0, 2, kinds, DLL_KIND_REAL);
  ASSERT_GE(again, 0);
  EXPECT_EQ(Call(again, {Real(2), Real(3)}).val, 5);
  // The old ids stay silent: the library may now lie elsewhere.
  EXPECT_EQ(Call(add, {Real(1), Real(1)}).val, 0);
}

// A library name is looked for in the save area, then in the game directory.
TEST(ExternalCallsPaths, TheSaveAreaComesBeforeTheGameDirectory) {
  exttest::GameFolder folder;
  char path[1024];
  DLL_ResolvePath("lib.so", path, sizeof path);
  EXPECT_STREQ(path, "lib.so");
  exttest::WriteFile(folder.game + "/lib.so", "x");
  DLL_ResolvePath("lib.so", path, sizeof path);
  EXPECT_EQ(std::string(path), folder.game + "/lib.so");
  exttest::WriteFile(folder.SaveArea() + "lib.so", "x");
  DLL_ResolvePath("lib.so", path, sizeof path);
  EXPECT_EQ(std::string(path), folder.SaveArea() + "lib.so");
  const std::string tooLong(1100, 'a');
  DLL_ResolvePath(tooLong.c_str(), path, sizeof path);
  EXPECT_STREQ(path, "");
}

// The dummy back end loads nothing, so nothing binds.
TEST(ExternalCallsBackend, TheDummyBackEndBindsNothing) {
  DLL_Reset();
  Dynlib_SelectBackend("dummy");
  EXPECT_EQ(DLL_Define(exttest::SignatureLibrary().c_str(), "ext_add", 0, 0, nullptr, DLL_KIND_REAL), -1);
  Dynlib_SelectBackend(nullptr);
  EXPECT_GE(DLL_Define(exttest::SignatureLibrary().c_str(), "sig__r", 0, 0, nullptr, DLL_KIND_REAL), 0);
  DLL_Reset();
}

}  // namespace
