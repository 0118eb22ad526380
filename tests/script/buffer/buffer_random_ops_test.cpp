// Long random sequences of buffer operations with hostile arguments: every operation must stay
// inside the buffer (checked by the sanitizer build) and keep the cursor near its bounds.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "script/buffer/buffer.h"
#include "support/test_rng.h"

namespace {

struct Rng : testvalues::XorShiftRng {
  Rng() : XorShiftRng(0x9E3779B97F4A7C15ull) {}
  // Mostly small numbers, sometimes extremes.
  int Arg() {
    static const int extremes[] = {-1, 0, 1, 2, 3, 7, 511, 512, 513, -2147483647 - 1, 2147483647};
    return Pick(4) == 0 ? extremes[Pick(11)] : Pick(40) - 8;
  }
};

std::unique_ptr<IBuffer> Make(Rng& r) {
  int kind = r.Pick(4);
  int size = 1 + r.Pick(24);
  int align = 1 << r.Pick(5);
  if (kind == BUFFER_FAST) return std::make_unique<Buffer_Fast>(size, align);
  return std::make_unique<Buffer_Standard>(size, kind, align);
}

TEST(BufferRandomOps, HostileArgumentsStayInBounds) {
  Rng r;
  for (int round = 0; round < 200; ++round) {
    std::unique_ptr<IBuffer> a = Make(r), b = Make(r);
    for (int step = 0; step < 200; ++step) {
      IBuffer& x = r.Pick(2) ? *a : *b;
      IBuffer& y = &x == a.get() ? *b : *a;
      RValue v{};
      v.val = r.Arg() * 1.5;
      RValue text{};
      text.kind = VALUE_STRING;
      text.str = const_cast<char*>(r.Pick(2) ? "abc" : "");
      RValue out{};
      int type = r.Pick(13);
      switch (r.Pick(11)) {
        case 0: x.Write(type, type == BUFFER_STRING ? &text : &v); break;
        case 1: x.Read(type, &out); break;
        case 2: x.Seek(r.Pick(4), r.Arg()); break;
        case 3: x.Peek(r.Arg(), type, &out); break;
        case 4: x.Poke(r.Arg(), type, type == BUFFER_STRING ? &text : &v); break;
        case 5: x.Copy(r.Arg(), r.Arg(), &y, r.Arg()); break;
        case 6: x.Copy(r.Arg(), r.Arg(), &x, r.Arg()); break;
        case 7: x.Fill(r.Arg(), r.Arg(), type, &v, r.Arg(), r.Pick(2)); break;
        case 8: x.Resize(r.Pick(3) ? 1 + r.Pick(40) : r.Arg()); break;
        case 9: x.MD5(&out, r.Arg(), r.Arg()); break;
        case 10: {
          x.Base64Encode(&out, r.Arg(), r.Arg());
          if (RValue_GetKind(&out) == VALUE_STRING) y.Base64Decode(out.str, r.Arg(), r.Arg());
          break;
        }
      }
      RValue_Free(&out);
      ASSERT_GE(x.m_Cursor, 0);
      // Alignment may carry the cursor past the end of a buffer that does not wrap (the next
      // access then reports the end), never further than one alignment step.
      ASSERT_LT(x.m_Cursor, x.m_Size + x.m_Alignment);
      ASSERT_GE(x.m_Size, 0);  // a resize to 0 leaves an empty buffer the next steps work on
      ASSERT_GE(x.m_AlignPhase, 0);
      ASSERT_LT(x.m_AlignPhase, x.m_Alignment);
    }
  }
}

}  // namespace
