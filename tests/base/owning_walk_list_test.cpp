// The owning walk list: slots, what a walk reaches when objects come and go inside it, when the
// objects that leave are freed, nested walks, and the list destroyed under its own walks.
#include "base/owning_walk_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_log;

struct Item {
  explicit Item(std::string n, std::function<void(Item*)> s = nullptr)
      : name(std::move(n)), step(std::move(s)) {}
  ~Item() {
    g_log.push_back(name + ".free");
    if (on_free) on_free();
  }
  // The step may free this item: it runs from a copy and nothing is touched afterwards.
  void Visit() {
    g_log.push_back(name);
    if (std::function<void(Item*)> s = step) s(this);
  }
  std::string name;
  std::function<void(Item*)> step;
  std::function<void()> on_free;
};

using List = OwningWalkList<Item>;

class OwningWalkListTest : public testing::Test {
 protected:
  void SetUp() override { g_log.clear(); }
  size_t Add(const std::string& name, std::function<void(Item*)> step = nullptr) {
    return list_->Add(std::make_unique<Item>(name, std::move(step)));
  }
  bool Walk() {
    return list_->Walk([](Item* i) { i->Visit(); });
  }
  std::unique_ptr<List> list_ = std::make_unique<List>();
};

TEST_F(OwningWalkListTest, SlotsAreHandedOutInOrderAndRenumberedByCompact) {
  EXPECT_EQ(Add("a"), 0u);
  EXPECT_EQ(Add("b"), 1u);
  EXPECT_EQ(Add("c"), 2u);
  list_->Remove(0);
  list_->FreeRemoved();
  EXPECT_EQ(list_->size(), 3u);
  EXPECT_EQ(list_->Count(), 2u);
  EXPECT_EQ((*list_)[0], nullptr);
  std::vector<std::string> renumbered;
  list_->Compact([&](Item* i, size_t slot) {
    renumbered.push_back(i->name + "@" + std::to_string(slot));
  });
  EXPECT_EQ(renumbered, (std::vector<std::string>{"b@0", "c@1"}));
  EXPECT_EQ(list_->Find((*list_)[1]), 1u);
  EXPECT_EQ(Add("d"), 2u);

  // A list of fixed slots: filled by Place, walked in slot order.
  List fixed(4);
  fixed.Place(2, std::make_unique<Item>("two"));
  fixed.Place(0, std::make_unique<Item>("zero"));
  g_log.clear();
  EXPECT_TRUE(fixed.Walk([](Item* i) { i->Visit(); }));
  EXPECT_EQ(g_log, (std::vector<std::string>{"zero", "two"}));
}

// Inside a walk: an append is reached in the same walk, a placement only when it lies ahead;
// what Remove keeps (the walking object itself too, with its slot already empty) is freed when
// asked, and when asked inside a walk, once the walk has ended.
TEST_F(OwningWalkListTest, ChangesInsideAWalk) {
  List* list = list_.get();
  Add("a", [list](Item* self) {
    self->on_free = [list] { g_log.push_back((*list)[0] == nullptr ? "a.slot-empty" : "?"); };
    list->Remove(0);
    g_log.push_back(self->name + ".still-whole");
  });
  Add("b");
  Add("c", [list](Item*) { list->Remove(1); });
  Add("d", [this, list](Item*) {
    list->Remove(3);  // itself: still whole while its step runs
    Add("e", [list](Item*) {
      list->Remove(2);
      list->FreeRemoved();
    });
  });
  EXPECT_TRUE(Walk());
  EXPECT_EQ(g_log, (std::vector<std::string>{"a", "a.still-whole", "b", "c", "d", "e", "a.free",
                                             "a.slot-empty", "b.free", "d.free", "c.free"}));
  g_log.clear();
  list->Compact();
  EXPECT_EQ(list->size(), 1u);
  EXPECT_TRUE(Walk());
  EXPECT_EQ(g_log, (std::vector<std::string>{"e"}));

  // Placed behind the walk: not reached; ahead of it: reached.
  List fixed(3);
  fixed.Place(1, std::make_unique<Item>("mid", [&fixed](Item*) {
    fixed.Place(0, std::make_unique<Item>("behind"));
    fixed.Place(2, std::make_unique<Item>("ahead"));
  }));
  g_log.clear();
  fixed.Walk([](Item* i) { i->Visit(); });
  EXPECT_EQ(g_log, (std::vector<std::string>{"mid", "ahead"}));
}

// Removed objects asked to be freed wait for the outermost walk; Compact waits for no walk at
// all; nothing removed is freed before it is asked for.
TEST_F(OwningWalkListTest, NestedWalks) {
  List* list = list_.get();
  std::vector<std::string> inner;
  Add("outer", [&, list](Item*) {
    list->Walk([&, list](Item* i) {
      inner.push_back(i->name);
      if (i->name == "victim") {
        list->Remove(1);
        list->FreeRemoved();
        list->Add(std::make_unique<Item>("late"));
        list->Compact();  // inside a walk: nothing happens
      }
    });
    g_log.push_back(list->size() == 4 ? "inner-done" : "compacted?");
  });
  Add("victim");
  Add("third");
  EXPECT_TRUE(Walk());
  EXPECT_EQ(inner, (std::vector<std::string>{"outer", "victim", "third", "late"}));
  EXPECT_EQ(g_log,
            (std::vector<std::string>{"outer", "inner-done", "third", "late", "victim.free"}));

  g_log.clear();
  list->Remove(0);
  EXPECT_TRUE(g_log.empty());
  list->FreeRemoved();
  EXPECT_EQ(g_log, (std::vector<std::string>{"outer.free"}));

  g_log.clear();
  list->Walk([list](Item* i) {
    if (i->name == "third") list->Remove(list->Find(i));
  });
  EXPECT_TRUE(g_log.empty());
  list->FreeRemoved();
  EXPECT_EQ(g_log, (std::vector<std::string>{"third.free"}));
}

// The list destroyed from inside a walk two deep: both walks stop at once and report it, and
// the objects (the running one too, and one removed before) are freed after the outermost walk
// has returned. ASan watches that nothing freed is touched.
TEST_F(OwningWalkListTest, DestroyedUnderItsOwnWalks) {
  bool inner_result = true;
  Add("a");
  Add("killer", [&](Item*) {
    inner_result = list_->Walk([&](Item* i) {
      g_log.push_back("inner " + i->name);
      if (i->name == "killer") {
        list_->Remove(0);
        list_.reset();
      }
    });
    g_log.push_back("inner returned");
  });
  Add("never");
  List* raw = list_.get();
  const bool outer_result = raw->Walk([](Item* i) { i->Visit(); });
  g_log.push_back("outer returned");
  EXPECT_FALSE(inner_result);
  EXPECT_FALSE(outer_result);
  EXPECT_EQ(g_log, (std::vector<std::string>{"a", "killer", "inner a", "inner killer",
                                             "inner returned", "a.free", "killer.free",
                                             "never.free", "outer returned"}));
}

// Outside walks the list's end destroys what it still holds in slot order, each slot emptied
// before its object goes.
TEST_F(OwningWalkListTest, DestroyedOutsideWalksFreesInSlotOrder) {
  Add("a");
  Add("b");
  List* list = list_.get();
  (*list)[1]->on_free = [list] { g_log.push_back((*list)[1] == nullptr ? "b.slot-empty" : "?"); };
  list_->Remove(0);
  list_.reset();
  EXPECT_EQ(g_log, (std::vector<std::string>{"b.free", "b.slot-empty", "a.free"}));
}

}  // namespace
