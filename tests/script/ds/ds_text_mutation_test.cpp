// Damaged texts: every prefix and single-character change of valid texts is either read whole
// or refused with the structure left exactly as it was.
#include <string>

#include "script/ds/ds_containers.h"
#include "script/ds/ds_grid.h"
#include "script/ds/ds_map_class.h"
#include "script/ds/ds_values.h"
#include "ds_test_util.h"

using namespace dstest;

namespace {

// All damaged forms of a text: each prefix, and each position replaced by a few characters.
std::vector<std::string> Damaged(const std::string& text) {
  std::vector<std::string> out;
  for (size_t n = 0; n < text.size(); ++n) out.push_back(text.substr(0, n));
  const char replacements[] = {'F', '0', '7', ',', ':', 'z', '3'};
  for (size_t i = 0; i < text.size(); ++i) {
    for (char c : replacements) {
      if (text[i] == c) continue;
      std::string t = text;
      t[i] = c;
      out.push_back(t);
    }
  }
  return out;
}

template <typename T>
void CheckDamage(T& target, const std::string& good) {
  std::string before = Take(target.WriteToString());
  for (const std::string& text : Damaged(good)) {
    bool ok = target.ReadFromString(text.c_str());
    std::string after = Take(target.WriteToString());
    if (!ok) {
      ASSERT_EQ(after, before) << "refused text changed the structure: " << text;
    } else {
      before = after;  // a text that reads whole is the new contents
    }
  }
}

TEST(DSTextDamage, RecordsAreReadWholeOrNotAtAll) {
  RValue values[] = {R(1.25), T("ab"), T(nullptr), R(-3)};
  CDS_List source;
  for (RValue& v : values) source.Add(&v);
  CDS_List list;
  CheckDamage(list, Take(source.WriteToString()));

  CDS_Queue qsource;
  for (RValue& v : values) qsource.Enqueue(&v);
  qsource.Dequeue();
  CDS_Queue queue;
  CheckDamage(queue, Take(qsource.WriteToString()));

  CDS_Priority psource;
  for (RValue& v : values) psource.Add(&v, &values[0]);
  CDS_Priority priority;
  CheckDamage(priority, Take(psource.WriteToString()));

  CDS_Grid gsource(2, 2);
  for (int i = 0; i < 4; ++i) DS_StoreCopy(gsource.Cell(i / 2, i % 2), &values[i]);
  CDS_Grid grid(1, 1);
  CheckDamage(grid, Take(gsource.WriteToString()));
}

TEST(DSTextDamage, MapTextsAreReadWholeOrNotAtAll) {
  CDS_Map source(8);
  RValue k1 = T("key"), v1 = R(2.5), k2 = R(7), v2 = T("val");
  source.Add(&k1, &v1);
  source.Add(&k2, &v2);
  CDS_Map map;
  CheckDamage(map, Take(source.WriteToString()));
}

}  // namespace
