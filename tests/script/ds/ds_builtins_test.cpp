// The ds_* built-ins: slot tables, index rounding, results and error texts.
#include <cmath>
#include <limits>
#include <string>

#include "script/ds/ds_containers.h"
#include "script/ds/ds_grid.h"
#include "script/ds/ds_tables.h"
#include "ds_test_util.h"

using namespace dstest;

namespace {

const char kMissing[] = "Data structure with index does not exist.";

TEST_F(DSBuiltins, SlotsAreReusedLowestFirstPerKind) {
  EXPECT_EQ(Num("ds_list_create", {}), 0);
  EXPECT_EQ(Num("ds_list_create", {}), 1);
  Call("ds_list_destroy", {R(0)});
  EXPECT_EQ(Num("ds_list_create", {}), 0);
  EXPECT_EQ(Num("ds_list_create", {}), 2);
  EXPECT_EQ(Num("ds_stack_create", {}), 0);  // each kind has its own table
  EXPECT_EQ(Num("ds_exists", {R(0), R(3)}), 1);
  EXPECT_EQ(Num("ds_exists", {R(0), R(2)}), 1);
  EXPECT_EQ(Num("ds_exists", {R(0), R(1)}), 0);
  EXPECT_EQ(Num("ds_exists", {R(0), R(7)}), 0);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(DSBuiltins, MissingStructuresAndTheirReports) {
  Num("ds_list_create", {});
  Num("ds_list_create", {});
  Num("ds_stack_create", {});
  Call("ds_list_destroy", {R(1)});
  Call("ds_stack_destroy", {R(0)});
  Reports().clear();
  struct Case {
    const char* name;
    std::vector<RValue> args;
    const char* report;  // "" for none
  } cases[] = {
      {"ds_list_destroy", {R(1)}, ""},  // an empty slot inside the table is silent
      {"ds_list_destroy", {R(5)}, kMissing},
      {"ds_stack_destroy", {R(0)}, kMissing},
      {"ds_stack_pop", {R(0)}, kMissing},
      {"ds_queue_size", {R(0)}, kMissing},
      {"ds_map_find_value", {R(0), T("k")}, kMissing},
      {"ds_grid_get", {R(0), R(0), R(0)}, kMissing},
      {"ds_priority_find_min", {R(0)}, kMissing},
      {"ds_list_copy", {R(0), R(9)}, kMissing},
      {"ds_map_destroy", {R(0)}, kMissing},
      {"ds_exists", {R(99), R(2)}, ""},
  };
  for (const Case& c : cases) {
    Reports().clear();
    RValue& r = Call(c.name, c.args);
    if (c.name != std::string("ds_exists")) {
      EXPECT_EQ(r.val, -777) << c.name;  // left as it was
    }
    if (c.report[0]) {
      ASSERT_EQ(Reports().size(), 1u) << c.name;
      EXPECT_EQ(Reports()[0], c.report) << c.name;
    } else {
      EXPECT_TRUE(Reports().empty()) << c.name;
    }
  }
}

TEST_F(DSBuiltins, EmptyReadsGiveZeroAndIndicesRound) {
  double s = Num("ds_stack_create", {});
  EXPECT_EQ(Num("ds_stack_pop", {R(s)}), 0);
  EXPECT_EQ(Num("ds_stack_top", {R(s)}), 0);
  Num("ds_list_create", {});
  Num("ds_list_create", {});
  Num("ds_list_create", {});
  Call("ds_list_add", {R(1.5), T("two")});  // 1.5 names list 2
  Call("ds_list_add", {R(2.5), T("two again")});  // 2.5 names list 2 as well
  EXPECT_EQ(Num("ds_list_size", {R(2)}), 2);
  Call("ds_list_add", {R(1), T("one")});
  EXPECT_EQ(Num("ds_list_find_index", {R(1.9), T("one")}), 0);  // truncated: list 1
  EXPECT_EQ(Num("ds_list_find_index", {R(1), T("none")}), -1);
  EXPECT_EQ(Str("ds_list_find_value", {R(2), R(0.5)}), "two");  // 0.5 rounds to 0
  EXPECT_EQ(Num("ds_list_find_value", {R(2), R(9)}), 0);
  // Positions at and beyond both ends of the list, rounded halves to even.
  double l = Num("ds_list_create", {});
  for (double v : {10.0, 11.0, 12.0}) Call("ds_list_add", {R(l), R(v)});
  struct Case {
    double position;
    double value;
  } cases[] = {{0, 10}, {2, 12}, {3, 0}, {-1, 0}, {-0.5, 10}, {1.5, 12}, {2.5, 12}, {0.5, 10},
               {2.6, 0}, {3e9, 0}, {-3e9, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (const Case& c : cases) EXPECT_EQ(Num("ds_list_find_value", {R(l), R(c.position)}), c.value) << c.position;
}

TEST_F(DSBuiltins, ListSetPrePostAndMarks) {
  double l = Num("ds_list_create", {});
  double child = Num("ds_map_create", {});
  EXPECT_EQ(Num("ds_list_set_pre", {R(l), R(2), R(7)}), 7);
  EXPECT_EQ(Num("ds_list_set_post", {R(l), R(2), R(8)}), 7);
  EXPECT_EQ(Num("ds_list_size", {R(l)}), 3);
  Call("ds_list_set", {R(l), R(0), R(child)});
  RValue& marked = Call("ds_list_mark_as_map", {R(l), R(0)});
  EXPECT_EQ(marked.kind, 0u);  // the returned copy carries no mark
  EXPECT_EQ(g_DSLists.Get(static_cast<int>(l))->Get(0)->kind, KIND_MAP_MARK);
  EXPECT_EQ(Num("ds_list_mark_as_list", {R(l), R(40)}), 0);
  std::string text = Str("ds_list_write", {R(l)});
  EXPECT_EQ(text.substr(0, 16), "2D01000003000000");
  Call("ds_list_clear", {R(l)});
  EXPECT_EQ(Num("ds_exists", {R(child), R(1)}), 0);
  Call("ds_list_read", {R(l), T(text.c_str())});
  EXPECT_EQ(Num("ds_list_size", {R(l)}), 3);
  Call("ds_list_read", {R(l), T("6500000000000000")});  // another kind's text: ignored
  Call("ds_list_read", {R(l), R(3)});
  EXPECT_EQ(Num("ds_list_size", {R(l)}), 3);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(DSBuiltins, CopyFromAMapTheDestinationOwns) {
  double a = Num("ds_map_create", {});
  double b = Num("ds_map_create", {});
  Call("ds_map_add", {R(b), T("k"), R(5)});
  Call("ds_map_add_map", {R(a), T("child"), R(b)});
  Call("ds_map_copy", {R(a), R(b)});  // clearing a destroys b: its entries were taken first
  EXPECT_EQ(Num("ds_map_find_value", {R(a), T("k")}), 5);
  EXPECT_EQ(Num("ds_exists", {R(b), R(1)}), 0);
}

TEST_F(DSBuiltins, HugeSizesAreRefusedWithoutHarm) {
  double l = Num("ds_list_create", {});
  Call("ds_list_set", {R(l), R(300000000), R(1)});
  Call("ds_list_set", {R(l), R(2147483647.0), R(1)});
  Call("ds_list_insert", {R(l), R(1e10), R(1)});
  EXPECT_EQ(Num("ds_list_size", {R(l)}), 0);
  double m = Num("ds_map_create", {R(1e12)});  // the bucket count is capped
  EXPECT_EQ(Num("ds_map_size", {R(m)}), 0);
  EXPECT_TRUE(Reports().empty());
}

// A grid larger than a grid may be (its cells and columns past the bound of memory) is refused
// as a non-fatal error that names the call and the size: a create gives -1 and takes no slot, a
// resize leaves the grid as it was.
// A dimension of 0 in a resize stays the fatal error it is, whatever the other one.
TEST_F(DSBuiltins, GridsTooLargeAreRefusedAsErrors) {
  const double g = Num("ds_grid_create", {R(3), R(2)});
  Call("ds_grid_set", {R(g), R(2), R(1), R(7)});
  const double kUnchanged = -777;  // the result as the call found it
  struct Case {
    const char* name;
    std::vector<RValue> args;
    double result;
    const char* report;
  } cases[] = {
      {"ds_grid_create", {R(100000), R(100000)}, -1,
       "ds_grid_create: a grid of 100000 x 100000 cells is too large"},
      {"ds_grid_create", {R(1e6), R(1e6)}, -1,
       "ds_grid_create: a grid of 1000000 x 1000000 cells is too large"},
      {"ds_grid_create", {R(3e9), R(1)}, -1,
       "ds_grid_create: a grid of 3000000000 x 1 cells is too large"},
      {"ds_grid_create", {R(1), R(INFINITY)}, -1,
       "ds_grid_create: a grid of 1 x inf cells is too large"},
      {"ds_grid_resize", {R(g), R(65536), R(65536)}, kUnchanged,
       "ds_grid_resize: a grid of 65536 x 65536 cells is too large"},
      {"ds_grid_resize", {R(g), R(2.5e9), R(2)}, kUnchanged,
       "ds_grid_resize: a grid of 2500000000 x 2 cells is too large"},
      {"ds_grid_resize", {R(g), R(0), R(3e9)}, kUnchanged,
       "FATAL:Error: Can not resize a grid with a dimension of 0\n"},
      // Every column is a block of its own: the bound counts the columns beside the cells, 16
      // bytes a cell and 48 a column, 256 MiB in all.
      {"ds_grid_create", {R(4194305), R(1)}, -1,
       "ds_grid_create: a grid of 4194305 x 1 cells is too large"},
      {"ds_grid_create", {R(1), R(16777214)}, -1,
       "ds_grid_create: a grid of 1 x 16777214 cells is too large"},
      {"ds_grid_create", {R(1), R(134217728)}, -1,
       "ds_grid_create: a grid of 1 x 134217728 cells is too large"},
      {"ds_grid_resize", {R(g), R(2), R(8388607)}, kUnchanged,
       "ds_grid_resize: a grid of 2 x 8388607 cells is too large"},
      {"ds_grid_create", {R(134217728), R(1)}, -1,
       "ds_grid_create: a grid of 134217728 x 1 cells is too large"},
  };
  for (const Case& c : cases) {
    Reports().clear();
    EXPECT_EQ(Num(c.name, c.args), c.result) << c.report;
    ASSERT_EQ(Reports().size(), 1u) << c.report;
    EXPECT_EQ(Reports()[0], c.report);
    EXPECT_EQ(Num("ds_grid_width", {R(g)}), 3) << c.report;
    EXPECT_EQ(Num("ds_grid_height", {R(g)}), 2) << c.report;
    EXPECT_EQ(Num("ds_grid_get", {R(g), R(2), R(1)}), 7) << c.report;
  }
  Reports().clear();
  EXPECT_EQ(Num("ds_grid_create", {R(1), R(1)}), g + 1);  // no refused create took a slot
  // A negative size still makes an empty dimension, and the largest grid is made.
  const double empty = Num("ds_grid_create", {R(-5), R(3)});
  EXPECT_EQ(Num("ds_grid_width", {R(empty)}), 0);
  EXPECT_EQ(Num("ds_grid_height", {R(empty)}), 3);
  // The grids at the bound of memory: the most columns, and the tallest column.
  for (const auto& [width, height] : {std::pair{4194304.0, 1.0}, std::pair{1.0, 16777213.0}}) {
    const double at = Num("ds_grid_create", {R(width), R(height)});
    ASSERT_GE(at, 0) << width << " x " << height;
    Call("ds_grid_set", {R(at), R(width - 1), R(height - 1), R(9)});
    EXPECT_EQ(Num("ds_grid_get", {R(at), R(width - 1), R(height - 1)}), 9);
    Call("ds_grid_destroy", {R(at)});
  }
  Call("ds_grid_resize", {R(g), R(134217728), R(0.4)});
  EXPECT_EQ(Num("ds_grid_width", {R(g)}), 134217728);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(DSBuiltins, MapResultsAndChildChecks) {
  double m = Num("ds_map_create", {});
  double list = Num("ds_list_create", {});
  EXPECT_EQ(Num("ds_map_add", {R(m), T("k"), R(1)}), 1);
  EXPECT_EQ(Num("ds_map_add", {R(m), T("k"), R(2)}), 0);
  EXPECT_EQ(Num("ds_map_replace", {R(m), T("k"), R(3)}), 1);
  EXPECT_EQ(Num("ds_map_replace", {R(m), T("j"), R(4)}), 0);
  EXPECT_EQ(Num("ds_map_set_post", {R(m), T("k"), R(5)}), 3);
  EXPECT_EQ(Num("ds_map_set_post", {R(m), T("new"), R(6)}), 6);
  EXPECT_EQ(Num("ds_map_set_pre", {R(99), T("k"), R(5)}), 5);  // even for a missing map
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0], kMissing);
  Reports().clear();

  struct Case {
    const char* name;
    RValue value;
    const char* report;
  } cases[] = {
      {"ds_map_add_map", R(list + 5), "Invalid map index for value"},
      {"ds_map_add_list", R(list + 5), "Invalid list index for value"},
      {"ds_map_add_list", T("0"), "Invalid list index for value"},
      {"ds_map_add_list", R(list), ""},
      {"ds_map_replace_map", R(m), ""},
  };
  for (const Case& c : cases) {
    Reports().clear();
    Call(c.name, {R(m), T("child"), c.value});
    if (c.report[0]) {
      ASSERT_EQ(Reports().size(), 1u) << c.name;
      EXPECT_EQ(Reports()[0], c.report);
    } else {
      EXPECT_TRUE(Reports().empty()) << c.name;
    }
  }
  // The replace marked the value as a map (the map holds itself); reads clear the mark.
  RValue& v = Call("ds_map_find_value", {R(m), T("child")});
  EXPECT_EQ(v.kind, 0u);
  EXPECT_EQ(v.val, m);
  Call("ds_map_clear", {R(m)});
  EXPECT_EQ(Num("ds_exists", {R(m), R(1)}), 1);
  EXPECT_EQ(Num("ds_map_size", {R(m)}), 0);
  EXPECT_EQ(Num("ds_map_find_first", {R(m)}), 0);
}

TEST_F(DSBuiltins, GridChecksResizeAndSort) {
  double g = Num("ds_grid_create", {R(4), R(4)});
  Call("ds_grid_set", {R(g), R(-1), R(0), R(5)});
  EXPECT_EQ(Num("ds_grid_get", {R(g), R(9), R(0)}), 0);
  std::string console;
  for (const std::string& s : ConsoleLines()) console += s;
  EXPECT_NE(console.find("index out of bounds writing [-1,0]"), std::string::npos);
  EXPECT_NE(console.find("index out of bounds reading [9,0]"), std::string::npos);

  EXPECT_EQ(Num("ds_grid_set_pre", {R(g), R(1), R(1), R(3)}), 3);
  EXPECT_EQ(Num("ds_grid_set_post", {R(g), R(1), R(1), R(4)}), 3);
  Call("ds_grid_add", {R(g), R(1), R(1), R(1)});
  Call("ds_grid_multiply", {R(g), R(1), R(1), R(2)});
  EXPECT_EQ(Num("ds_grid_get", {R(g), R(1), R(1)}), 10);

  Call("ds_grid_resize", {R(g), R(0), R(5)});
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0], "FATAL:Error: Can not resize a grid with a dimension of 0\n");
  Reports().clear();
  // A string has no number of its own: as a dimension it reads 0, never its text's address.
  Call("ds_grid_resize", {R(g), T("wide"), R(5)});
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0], "FATAL:Error: Can not resize a grid with a dimension of 0\n");
  Reports().clear();
  Call("ds_grid_resize", {R(g), R(0.4), R(5)});
  EXPECT_TRUE(Reports().empty());
  EXPECT_EQ(Num("ds_grid_width", {R(g)}), 0);
  EXPECT_EQ(Num("ds_grid_height", {R(g)}), 5);

  double h = Num("ds_grid_create", {R(1), R(3)});
  Call("ds_grid_set", {R(h), R(0), R(0), R(3)});
  Call("ds_grid_set", {R(h), R(0), R(1), R(1)});
  Call("ds_grid_set", {R(h), R(0), R(2), R(2)});
  Call("ds_grid_sort", {T("x"), R(0), R(1)});  // a string argument: nothing at all
  EXPECT_EQ(Num("ds_grid_get", {R(h), R(0), R(0)}), 3);
  Call("ds_grid_sort", {R(h), R(0), R(1)});
  EXPECT_EQ(Num("ds_grid_get", {R(h), R(0), R(0)}), 1);
  EXPECT_EQ(Num("ds_grid_get_max", {R(h), R(0), R(0), R(0), R(2)}), 3);
  EXPECT_EQ(Num("ds_grid_value_y", {R(h), R(0), R(0), R(0), R(2), R(3)}), 2);
  EXPECT_EQ(Num("ds_grid_get_disk_sum", {R(h), R(0), R(1), R(1)}), 6);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(DSBuiltins, ReleaseGridAccessorsStillRefuseOutsideCells) {
  double g = Num("ds_grid_create", {R(2), R(2)});
  DS_RegisterGridAccessors(false);
  Call("ds_grid_set", {R(g), R(5), R(5), R(1)});
  Call("ds_grid_set", {R(g), R(1), R(1), R(7)});
  EXPECT_EQ(Num("ds_grid_get", {R(g), R(-3), R(0)}), 0);
  EXPECT_EQ(Num("ds_grid_get", {R(g), R(1), R(1)}), 7);
  EXPECT_EQ(Num("ds_grid_get", {R(g + 3), R(0), R(0)}), 0);
  DS_RegisterGridAccessors(true);
  EXPECT_TRUE(Reports().empty());
  EXPECT_TRUE(ConsoleLines().empty());
}

TEST_F(DSBuiltins, EngineServicesBuildFilledStructures) {
  int m = DS_Map_Create(2, "status", 200.0, static_cast<const char*>(nullptr), "url", 0.0, "x");
  EXPECT_EQ(Num("ds_map_find_value", {R(m), T("status")}), 200);
  EXPECT_EQ(Str("ds_map_find_value", {R(m), T("url")}), "x");
  EXPECT_TRUE(DS_Map_AddReal(m, "id", 3));
  EXPECT_FALSE(DS_Map_AddString(m, "id", "again"));
  int q = DS_Queue_Create();
  DS_Queue_Enqueue(q, 2, 1.0, static_cast<const char*>(nullptr), 0.0, "two");
  EXPECT_EQ(DS_Queue_Size(q), 2);
  RValue out{};
  DS_Queue_Dequeue(q, &out);
  EXPECT_EQ(out.val, 1);
  DS_Queue_Dequeue(q, &out);
  EXPECT_STREQ(out.str, "two");
  RValue_Free(&out);
  EXPECT_EQ(DS_Queue_Size(-1), 0);
}

}  // namespace

TEST_F(DSBuiltins, ListStoresAndReadsKeepEachTextReferenceOnce) {
  RValue shared = RValue_MakeTextN("abc", 3);
  const SharedTextHeader* header = SharedText_Header(shared.str);
  double l = Num("ds_list_create", {});
  // Each step stores the text or the real 7; the text's references afterwards.
  struct Step {
    const char* call;
    int position;  // -1: ds_list_add
    bool text;
    uint32_t refs;
  } steps[] = {
      {"ds_list_add", -1, true, 2},      {"ds_list_add", -1, false, 2},
      {"ds_list_replace", 1, true, 3},   // a real replaced by the text
      {"ds_list_replace", 0, false, 2},  // the text replaced by a real
      {"ds_list_replace", 1, true, 2},   // the text over itself
      {"ds_list_replace", 2, true, 2},   // beyond the end: nothing
      {"ds_list_replace", -1, true, 2},  {"ds_list_add", -1, true, 3},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.call) + " " + std::to_string(s.position));
    RValue value = s.text ? shared : R(7);
    if (s.position < 0 && std::string(s.call) == "ds_list_add") Call(s.call, {R(l), value});
    else Call(s.call, {R(l), R(s.position), value});
    EXPECT_EQ(header->refCount, s.refs);
  }
  EXPECT_EQ(Num("ds_list_size", {R(l)}), 3);
  EXPECT_EQ(Num("ds_list_find_value", {R(l), R(0)}), 7);
  EXPECT_EQ(Str("ds_list_find_value", {R(l), R(1)}), "abc");
  EXPECT_EQ(header->refCount, 4u);  // the result holds one
  // A result that already holds a text: released before the element's copy takes its place.
  int id = -1;
  ASSERT_TRUE(Function_Find("ds_list_find_value", &id));
  RValue args[] = {R(l), R(0)};
  RValue_Free(&m_Result);
  RValue_Copy(&m_Result, &shared);
  EXPECT_EQ(header->refCount, 4u);
  Function_Record(id)->function(m_Result, nullptr, nullptr, 2, args);
  EXPECT_EQ(m_Result.kind, static_cast<uint32_t>(VALUE_REAL));
  EXPECT_EQ(m_Result.val, 7);
  EXPECT_EQ(header->refCount, 3u);
  Call("ds_list_destroy", {R(l)});
  EXPECT_EQ(header->refCount, 1u);
  RValue_Free(&shared);
  EXPECT_TRUE(Reports().empty());
}
