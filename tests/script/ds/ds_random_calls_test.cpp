// Long random sequences of ds_* calls with hostile arguments (missing and reused indices,
// halves, negatives, extremes, texts where numbers belong and damaged texts). Nothing may
// crash or leak; the sanitizer build checks every access.
#include <cstring>
#include <string>

#include "script/ds/ds_tables.h"
#include "ds_test_util.h"
#include "support/test_rng.h"

using namespace dstest;

namespace {

struct Rng : testvalues::XorShiftRng {
  Rng() : XorShiftRng(0x2545F4914F6CDD1Dull) {}
};

TEST_F(DSBuiltins, RandomCallsWithHostileArguments) {
  std::vector<int> ids;
  for (int id = 0; id < Function_Count(); ++id) {
    BuiltinFunction* f = Function_Record(id);
    if (f != nullptr && std::strncmp(f->name, "ds_", 3) == 0) ids.push_back(id);
  }
  ASSERT_EQ(ids.size(), 126u);
  Rng r;
  std::vector<std::string> texts = {"", "k", "2D01000001000000" "00000000000000000000F03F",
                                    "1:61:3FF0", "6500000000000000", "59020000010000000100000000000000"
                                    "000000000000F03F", "zz", "0:", "3:61:62,1:6"};
  for (int call = 0; call < 40000; ++call) {
    BuiltinFunction* f = Function_Record(ids[static_cast<size_t>(r.Pick(static_cast<int>(ids.size())))]);
    std::vector<RValue> args(static_cast<size_t>(f->argCount < 0 ? 1 : f->argCount));
    for (RValue& a : args) {
      switch (r.Pick(8)) {
        case 0: a = T(texts[static_cast<size_t>(r.Pick(static_cast<int>(texts.size())))].c_str()); break;
        case 1: a = R(r.Pick(7) - 2 + 0.5); break;
        case 2: a = R(r.Pick(2) ? 1e300 : -1e300); break;
        case 3: {
          a = R(r.Pick(4));
          if (r.Pick(4) == 0) a.kind = r.Pick(2) ? KIND_MAP_MARK : KIND_LIST_MARK;
          break;
        }
        default: a = R(r.Pick(6)); break;
      }
    }
    RValue result{};
    f->function(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    RValue_Free(&result);
  }
  // Every structure can still be written out and destroyed.
  for (int i = 0; i < g_DSMaps.count; ++i) Call("ds_map_write", {R(i)});
  DS_DestroyAll();
}

}  // namespace
